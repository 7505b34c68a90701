// The page around the program. It draws the frames the web back end hands it as 80 x 25
// text cells and queues the browser's keys, taps and files as input for it; what a key or
// a tap means is the back end's to say (browser_keys, menu_taps). It knows nothing of the
// program. The screen's data-state tells a reader where the run is: "waiting" for a key
// with nothing queued, "running", or "ended".
(function () {
  'use strict';
  const Columns = 80, Rows = 25;
  const Palette = ['#000000', '#0000aa', '#00aa00', '#00aaaa', '#aa0000', '#aa00aa', '#aa5500', '#aaaaaa',
                   '#555555', '#5555ff', '#55ff55', '#55ffff', '#ff5555', '#ff55ff', '#ffff55', '#ffffff'];
  const MostQueued = 4096;
  const InternalErrorExitCode = 70;
  // What the back end's PageNextInput reads: the kind in the high byte.
  const KeyInput = 1 << 8, TapInput = 2 << 8, BreakInput = 3 << 8;
  const CtrlBit = 1, AltBit = 2, ShiftBit = 4;
  const NamedKeys = new Set(['Enter', 'Escape', 'Backspace', 'Tab', 'ArrowUp', 'ArrowDown', 'ArrowLeft',
                             'ArrowRight', 'Home', 'End', 'PageUp', 'PageDown', 'Insert', 'Delete']);

  const screen = document.getElementById('screen');
  const messages = document.getElementById('messages');
  const again = document.getElementById('again');
  const embedded = document.getElementById('quimbrel-rule-file');

  const hex = (n) => (n < 16 ? '0' : '') + n.toString(16);

  // The rows, each drawn as runs of cells of one attribute (a run is a span of the class
  // of its attribute byte: colours, and bit 7 blinks), so that a run's colour is seamless.
  screen.innerHTML = ('<div class="row"><span class="a07">' + ' '.repeat(Columns) + '</span></div>').repeat(Rows);
  const rows = Array.from(screen.children);
  const cursor = document.createElement('div');
  cursor.id = 'cursor';
  screen.appendChild(cursor);
  let css = '';
  for (let a = 0; a < 256; ++a) {
    css += '.a' + hex(a) + '{color:' + Palette[a & 15] + ';background:' + Palette[(a >> 4) & 7] +
           (a & 0x80 ? ';animation:blink-text 1.07s step-end infinite' : '') + '}';
  }
  const colours = document.createElement('style');
  colours.textContent = css;
  document.head.appendChild(colours);

  let state = 'starting';
  function setState(s) {
    state = s;
    screen.dataset.state = s;
  }

  // ---- Frames ----------------------------------------------------------------------

  const shown = new Uint32Array(Columns * Rows).fill(0xFFFFFFFF);
  // Frame: for each cell its glyph's code point above its attribute byte.
  function drawRow(frame, r) {
    const runs = document.createDocumentFragment();
    for (let c = 0; c < Columns;) {
      const attr = frame[r * Columns + c] & 255;
      let text = '';
      for (; c < Columns && (frame[r * Columns + c] & 255) === attr; ++c) text += String.fromCharCode(frame[r * Columns + c] >>> 8);
      const run = document.createElement('span');
      run.className = 'a' + hex(attr);
      run.textContent = text;
      runs.appendChild(run);
    }
    rows[r].replaceChildren(runs);
  }
  function present(frame, column, row, visible, start, end) {
    for (let r = 0; r < Rows; ++r) {
      let changed = false;
      for (let i = r * Columns; i < (r + 1) * Columns; ++i) {
        if (frame[i] !== shown[i]) {
          shown[i] = frame[i];
          changed = true;
        }
      }
      if (changed) drawRow(frame, r);
    }
    // The shape is in scan lines 0 to 7 of the cell, as on a colour adapter.
    const top = Math.min(start, 7), bottom = Math.max(top, Math.min(end, 7));
    cursor.hidden = !visible || column >= Columns || row >= Rows;
    cursor.dataset.column = column;
    cursor.dataset.row = row;
    cursor.style.left = (column * 100 / Columns) + '%';
    cursor.style.top = ((row + top / 8) * 100 / Rows) + '%';
    cursor.style.height = ((bottom - top + 1) * 100 / 8 / Rows) + '%';
    if (!cursor.hidden) cursor.style.background = Palette[shown[row * Columns + column] & 15];
  }

  // The 80 x 25 shape, as large as the window lets it be beside the rest of the page.
  // A cell is as wide as the font's characters and 1.17 of its size high, in whole pixels.
  const LineHeight = 1.17;
  const probe = document.createElement('span');
  probe.style.cssText = 'position:absolute;visibility:hidden;font-size:100px;width:' + Columns + 'ch';
  function fit() {
    screen.appendChild(probe);
    const columnsWide = probe.getBoundingClientRect().width / 100;  // 80 cells at 1px
    probe.remove();
    let besides = 0;
    for (const element of screen.parentElement.children) {
      if (element !== screen) besides += element.getBoundingClientRect().height;
    }
    const rowsHigh = Rows * LineHeight;
    // The layout viewport's size: on a phone the window grows with whatever overflows it.
    const width = document.documentElement.clientWidth, height = document.documentElement.clientHeight;
    const size = Math.min(width / columnsWide, Math.max(1, height - besides - 8) / rowsHigh);
    const rowPixels = Math.max(2, Math.floor(size * LineHeight));
    screen.style.fontSize = (rowPixels / LineHeight) + 'px';
    screen.style.setProperty('--row', rowPixels + 'px');
  }
  window.addEventListener('resize', fit);

  // ---- Input -----------------------------------------------------------------------

  const queue = [];
  let wake = null;  // ends the back end's wait

  function queueInput(item) {
    if (state === 'ended' || state === 'starting' || queue.length >= MostQueued) return;
    queue.push(item);
    if (state === 'waiting') setState('running');
    if (wake) wake();
  }
  function queueKey(key, mods) { queueInput({code: KeyInput | (mods || 0), key: key}); }

  function nextInput() { return queue.shift() || null; }

  // Resolves once input comes or Ms have passed. ForKey: the program waits for a key.
  function wait(ms, forKey) {
    return new Promise((resolve) => {
      if (queue.length) {
        resolve();
        return;
      }
      if (forKey && !filesComing && state === 'running') setState('waiting');
      const done = () => {
        clearTimeout(timer);
        wake = null;
        resolve();
      };
      const timer = setTimeout(done, Math.max(0, ms));
      wake = done;
    });
  }

  const isBreak = (e) => e.key === 'Cancel' || (e.ctrlKey && (e.key === 'c' || e.key === 'C' || e.key === 'Pause'));
  document.addEventListener('keydown', (e) => {
    if (e.metaKey || e.isComposing) return;
    // The page's own controls keep their keys (Enter on a focused button clicks it); in
    // the typing field characters and Backspace come as its input.
    const typed = e.target.id === 'typing';
    if ((e.target instanceof HTMLInputElement || e.target instanceof HTMLButtonElement) && !typed) return;
    if (typed && state !== 'ended' && !isBreak(e) && (!NamedKeys.has(e.key) || e.key === 'Backspace')) return;
    if (state === 'ended') {
      if (e.key === 'Enter') {
        e.preventDefault();
        startAgain();
      }
      return;
    }
    const ctrl = e.ctrlKey, alt = e.altKey;
    const mods = (ctrl ? CtrlBit : 0) | (alt ? AltBit : 0) | (e.shiftKey ? ShiftBit : 0);
    const breakKey = isBreak(e);
    if (breakKey) {
      queueInput({code: BreakInput});
    } else {
      queueKey(e.key, mods);
    }
    // The browser keeps its own shortcuts; the keys the program reads are the page's.
    if (breakKey || NamedKeys.has(e.key) || (e.key.length <= 2 && !ctrl && !alt)) e.preventDefault();
  });

  screen.addEventListener('click', (e) => {
    screen.focus();
    const box = screen.getBoundingClientRect();
    const row = Math.floor((e.clientY - box.top) * Rows / box.height);
    if (row >= 0 && row < Rows) queueInput({code: TapInput | row});
  });

  const touchKeys = document.getElementById('touch-keys');
  for (const button of touchKeys.querySelectorAll('button[data-key]')) {
    button.addEventListener('pointerdown', (e) => {
      e.preventDefault();  // the screen keeps the focus
      queueKey(button.dataset.key, 0);
    });
  }
  if (navigator.maxTouchPoints > 0 || window.matchMedia('(pointer: coarse)').matches) touchKeys.hidden = false;

  // The phone's own keyboard, for typed answers and names, behind the "abc" key: what it
  // types reaches the program key by key. The field always holds one blank, so that the
  // keyboard's Backspace has something to delete, and gives it back at once.
  const typing = document.getElementById('typing');
  const Blank = ' ';
  const resetTyping = () => {
    typing.value = Blank;
    typing.setSelectionRange(1, 1);
  };
  document.getElementById('keyboard-key').addEventListener('pointerdown', (e) => {
    e.preventDefault();
    typing.focus();
    resetTyping();
  });
  const typeText = (data) => {
    for (const ch of data || '') queueKey(ch, 0);
  };
  typing.addEventListener('input', (e) => {
    if (e.isComposing) return;  // a word being composed comes whole at its end
    if (e.inputType.startsWith('delete')) queueKey('Backspace', 0);
    else if (e.inputType === 'insertLineBreak') queueKey('Enter', 0);
    else typeText(e.data);
    resetTyping();
  });
  typing.addEventListener('compositionend', (e) => {
    typeText(e.data);
    resetTyping();
  });

  // ---- Rule files ------------------------------------------------------------------

  let module = null;
  let ruleFile = '';

  // A dropped or picked file goes into the program's folder by a name its dialog can be
  // typed (printable ASCII), and the name is typed, as a user would type it.
  let filesComing = 0;  // being read: their names are input to come
  function takeFile(file) {
    if (!module) return;
    const name = (file.name.replace(/[^ -~]|[/\\]/g, '_').slice(-100)) || 'rules';
    ++filesComing;
    if (state === 'waiting') setState('running');
    file.arrayBuffer().then((bytes) => {
      --filesComing;
      module.FS.writeFile(name, new Uint8Array(bytes));
      if (state === 'ended') {
        ruleFile = name;
        startAgain();
        return;
      }
      for (const ch of name) queueKey(ch, 0);
      queueKey('Enter', 0);
      screen.focus();
    }, (error) => {
      --filesComing;
      say('quimbrel: ' + name + ': the browser cannot read it: ' + error);
    });
  }
  document.getElementById('file-picker').addEventListener('change', (e) => {
    if (e.target.files.length) takeFile(e.target.files[0]);
    e.target.value = '';
  });
  document.addEventListener('dragover', (e) => {
    e.preventDefault();
    document.body.classList.add('dragging');
  });
  document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
  document.addEventListener('drop', (e) => {
    e.preventDefault();
    document.body.classList.remove('dragging');
    if (e.dataTransfer.files.length) takeFile(e.dataTransfer.files[0]);
  });

  // The rule file a published page holds: base64 of its bytes.
  function embeddedFile() {
    const name = embedded.dataset.name;
    if (!name) return null;
    const text = atob(embedded.textContent.replace(/\s+/g, ''));
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
    return {name: name, bytes: bytes};
  }

  // ---- Runs ------------------------------------------------------------------------

  function say(line) { messages.textContent += line + '\n'; }

  function start(file) {
    ruleFile = file || '';
    messages.textContent = '';
    again.hidden = true;
    queue.length = 0;
    setState('running');
    screen.focus();
    module.ccall('RunQuimbrel', 'number', ['string'], [ruleFile], {async: true}).then(ended, fault);
  }

  function ended(code) {
    setState('ended');
    screen.dataset.exitCode = code;
    document.getElementById('ended').textContent = 'Quimbrel ended with exit code ' + code + '.';
    again.hidden = false;
    fit();
  }

  // A fault of the WebAssembly itself (a trap, an abort) leaves the module unusable: the
  // run ends with the internal error's code, and starting again loads the page anew.
  let broken = false;
  function fault(what) {
    if (broken || state === 'ended') return;
    broken = true;
    say('quimbrel: internal error: ' + what);
    ended(InternalErrorExitCode);
  }
  window.addEventListener('error', (e) => fault(e.message));
  window.addEventListener('unhandledrejection', (e) => fault(e.reason));

  function startAgain() {
    if (state !== 'ended') return;  // one run at a time
    if (broken) {
      location.reload();
    } else {
      start(ruleFile);
    }
  }
  document.getElementById('start-again').addEventListener('click', startAgain);

  const page = {
    present: present,
    nextInput: nextInput,
    wait: wait,
  };

  // The WebAssembly compiles while the page is laid out.
  const instantiated = Quimbrel({page: page, printErr: say, print: (line) => console.log(line), onAbort: fault});
  fit();
  screen.focus();
  instantiated.then((instance) => {
    module = instance;
    const file = embeddedFile();
    if (file) {
      module.FS.writeFile(file.name, file.bytes);
      document.title = 'Quimbrel: ' + file.name;
    } else {
      document.getElementById('file-row').hidden = false;
      fit();
    }
    start(file ? file.name : '');
  });
})();
