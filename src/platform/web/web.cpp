/*
 * Connects a Machine to the page: queued events become keys and break requests, elapsed time
 * becomes timer ticks, and video memory becomes packed cells to draw. AwaitKey repeats this until
 * a key or break is pending; Working does one round when the last yield is long enough ago. Both
 * give way to the browser through PageWait and then renew LastYield, from which Working measures.
 */
#include "platform/web/web.h"

#include <emscripten.h>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/web/browser_keys.h"
#include "platform/web/menu_taps.h"

// The page's side (page.js), reached through the module's "page" object.
EM_JS(void, PagePresent, (const std::uint32_t* cells, int count, int column, int row, int visible, int start, int end), {
  Module.page.present(HEAPU32.subarray(cells >> 2, (cells >> 2) + count), column, row, visible, start, end);
});
EM_JS(int, PageNextInput, (char* key, int size), {
  var input = Module.page.nextInput();
  if (!input) return -1;
  if (input.key) stringToUTF8(input.key, key, size);
  return input.code;
});
// Suspends the C++ caller until the page's promise settles, which lets the browser handle events
// meanwhile.
EM_ASYNC_JS(void, PageWait, (double ms, int forKey), { await Module.page.wait(ms, forKey); });

namespace {

// The PC timer: 1193182 Hz divided by 65536.
constexpr double TickMs = 65536.0 * 1000.0 / 1193182.0;
// More ticks than this missed (a tab in the background) are dropped, not run in a burst.
constexpr std::uint64_t MostTicksAtOnce = 18 * 60 * 60;
// How long a read may keep the browser waiting.
constexpr double LongestWorkMs = 30;

// What PageNextInput gives: the kind in the high byte, then modifiers or the tapped row.
constexpr int NoInput = -1, KeyInput = 1, TapInput = 2, BreakInput = 3;
constexpr int CtrlBit = 1, AltBit = 2, ShiftBit = 4;

void Deliver(Machine& m, const BrowserInput& input) {
  if (input.What == BrowserInput::Break) m.BreakPending = true;
  if (input.What == BrowserInput::Press) m.Keyboard.push_back(input.K);
}

}  // namespace

// LastYield can copy Start because Start is declared before it in the class.
WebBackend::WebBackend() : Start(emscripten_get_now()), LastYield(Start) {}

void WebBackend::TakeInput(Machine& m) {
  char key[64];
  for (int input; (input = PageNextInput(key, sizeof key)) != NoInput;) {
    // For example, 0x105 is a key with Ctrl and Shift (1 + 4), and 0x20C is a tap on row 12.
    const int kind = input >> 8, detail = input & 0xFF;
    if (kind == KeyInput) {
      // The modifiers go in as Shift, Ctrl, Alt, which is not the order of their bits.
      Deliver(m, BrowserKey(key, {(detail & ShiftBit) != 0, (detail & CtrlBit) != 0, (detail & AltBit) != 0}));
    } else if (kind == TapInput) {
      for (const Key& k : MenuTapKeys(m.Video, detail)) m.Keyboard.push_back(k);
    } else if (kind == BreakInput) {
      m.BreakPending = true;
    }
  }
}

void WebBackend::RunDueTicks(Machine& m) {
  // Ticks are counted from Start, so rounding does not add up: a tick lasts about 54.9 ms, and at
  // 120 ms 2 are due.
  const auto due = static_cast<std::uint64_t>((emscripten_get_now() - Start) / TickMs);
  // The backlog counts as run, except for one tick that the loop still gives.
  if (due - TicksRun > MostTicksAtOnce) TicksRun = due - 1;
  for (; TicksRun < due; ++TicksRun) m.Tick();
}

// Zero or negative when the next tick is already due.
double WebBackend::MsToNextTick() const { return Start + static_cast<double>(TicksRun + 1) * TickMs - emscripten_get_now(); }

void WebBackend::Present(const Machine& m) {
  // Each cell packs the Unicode character above its attribute byte: 'A' with attribute 07h becomes
  // 0x4107.
  for (int i = 0; i < Machine::Columns * Machine::Rows; ++i)
    Cells[i] = static_cast<std::uint32_t>(Cp437ToUnicode(m.Video[i * 2])) << 8 | m.Video[i * 2 + 1];
  PagePresent(Cells, Machine::Columns * Machine::Rows, m.CursorColumn, m.CursorRow, (m.CursorStart & 0x20) == 0, m.CursorStart & 0x1F, m.CursorEnd & 0x1F);
}

void WebBackend::AwaitKey(Machine& m) {
  for (;;) {
    TakeInput(m);
    RunDueTicks(m);
    // Tested after input and ticks and before the wait, so a key already queued is returned
    // without a yield.
    if (!m.Keyboard.empty() || m.BreakPending) return;
    Present(m);
    PageWait(MsToNextTick(), 1);
    LastYield = emscripten_get_now();
  }
}

// Hands over a frame but does not yield.
void WebBackend::Busy(Machine& m) { Present(m); }

void WebBackend::Working(Machine& m) {
  if (emscripten_get_now() - LastYield < LongestWorkMs) return;
  Present(m);
  // Even a wait of 0 ms gives the page a turn, in which new input can be queued for TakeInput.
  PageWait(0, 0);
  TakeInput(m);
  RunDueTicks(m);
  LastYield = emscripten_get_now();
}

void WebBackend::ProgramEnded(Machine& m) { Present(m); }

int RunInBrowser(const char* ruleFile, std::size_t heapLimit, void (*entry)()) {
  WebBackend web;
  Machine m(web);
  // A null or empty name adds no argument.
  if (ruleFile && *ruleFile) m.Arguments.push_back(ruleFile);
  m.ProgramHeap.Limit = heapLimit;
  // Exceptions stop here and become an exit code, so none passes into the caller.
  try {
    return RunProgram(m, entry);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quimbrel: internal error: %s\n", e.what());
  } catch (...) {
    std::fputs("quimbrel: internal error\n", stderr);
  }
  return WebInternalErrorExitCode;
}
