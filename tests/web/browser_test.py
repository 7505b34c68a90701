#!/usr/bin/python3
"""The page in a real browser: consultations in headless Chromium, driven by keys, clicks
and files as a user drives them, the screen read back from the page's cells.

  tests/web/browser_test.py [unittest options]

Needs the page (scripts/web), quimbrel-kb and quimbrel_key_screens of a native build:
QUIMBREL_WEB_PAGE, QUIMBREL_KB and QUIMBREL_KEY_SCREENS name them (defaults:
build-web/quimbrel.html, build-test/quimbrel-kb, build-test/quimbrel_key_screens). One
browser serves every test.
"""

import os
import subprocess
import sys
import tempfile
import time
import unittest

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))
sys.path.insert(0, os.path.join(ROOT, 'tools'))
import chromium  # noqa: E402

PAGE = os.environ.get('QUIMBREL_WEB_PAGE', os.path.join(ROOT, 'build-web', 'quimbrel.html'))
TOOL = os.environ.get('QUIMBREL_KB', os.path.join(ROOT, 'build-test', 'quimbrel-kb'))
KEY_SCREENS = os.environ.get('QUIMBREL_KEY_SCREENS', os.path.join(ROOT, 'build-test', 'quimbrel_key_screens'))
EXAMPLES = os.path.join(ROOT, 'examples')
FIXTURES = os.path.join(ROOT, 'tests', 'fixtures')

SELENIUM_KEYS = {
    'Enter': Keys.ENTER, 'Escape': Keys.ESCAPE, 'Backspace': Keys.BACKSPACE, 'ArrowUp': Keys.ARROW_UP,
    'ArrowDown': Keys.ARROW_DOWN, 'ArrowLeft': Keys.ARROW_LEFT, 'ArrowRight': Keys.ARROW_RIGHT,
    'Home': Keys.HOME, 'End': Keys.END, 'PageUp': Keys.PAGE_UP, 'PageDown': Keys.PAGE_DOWN,
}
# The clock's cells on the status line (row 24, columns 69 to 76): the browser's clock runs.
CLOCK_ROW, CLOCK_COLUMNS = 24, range(69, 77)

READ_SCREEN = """
const screen = document.getElementById('screen');
const rows = Array.from(screen.querySelectorAll('.row'));
const cursor = document.getElementById('cursor');
return {
  rows: rows.map(r => r.textContent),
  attrs: rows.map(r => Array.from(r.children).map(run => run.className.slice(1).repeat(run.textContent.length)).join('')),
  cursor: [Number(cursor.dataset.column), Number(cursor.dataset.row), cursor.hidden ? 0 : 1],
  state: screen.dataset.state,
  exitCode: screen.dataset.exitCode,
  messages: document.getElementById('messages').textContent,
};
"""

driver = None


def setUpModule():
    global driver
    driver = chromium.start()


def tearDownModule():
    driver.quit()


def publish(rule_file, folder):
    page = os.path.join(folder, os.path.basename(rule_file) + '.html')
    subprocess.run([TOOL, 'publish', '--template', PAGE, rule_file, '-o', page], check=True)
    return page


def read_screen():
    return driver.execute_script(READ_SCREEN)


def settle(states=('waiting', 'ended'), timeout=30):
    """The screen once the program waits for a key with nothing queued, or has ended."""
    deadline = time.monotonic() + timeout
    while True:
        screen = read_screen()
        if screen['state'] in states:
            return screen
        if time.monotonic() > deadline:
            raise AssertionError('the page stayed %s: %s' % (screen['state'], '\n'.join(screen['rows'])))
        time.sleep(0.01)


def open_page(path):
    driver.get('file://' + path)
    return settle()


def press(key):
    element = driver.find_element(By.ID, 'screen')
    if key.startswith('tap:'):
        row = int(key[4:])
        box = driver.execute_script("return document.getElementById('screen').getBoundingClientRect().toJSON()")
        # The middle of the row, a third of the way across.
        ActionChains(driver).move_to_element_with_offset(
            element, int(-box['width'] / 6), int((row + 0.5) * box['height'] / 25 - box['height'] / 2)).click().perform()
    elif key.startswith('Control+'):
        ActionChains(driver).key_down(Keys.CONTROL).send_keys(key[8:]).key_up(Keys.CONTROL).perform()
    else:
        ActionChains(driver).send_keys(SELENIUM_KEYS.get(key, key)).perform()
    return settle()


def text(screen):
    return '\n'.join(screen['rows'])


def headless_screens(rule_file, keys, now):
    """The headless back end's screen at each wait for the same keys, and its exit code."""
    out = subprocess.run([KEY_SCREENS, '--now', now, rule_file] + keys, check=True, capture_output=True,
                         text=True).stdout.split('\n')
    screens, at = [], 0
    while out[at] == 'screen':
        rows, attrs = out[at + 1:at + 26], out[at + 26:at + 51]
        cursor = [int(v) for v in out[at + 51].split()[1:]]
        screens.append({'rows': rows, 'attrs': attrs, 'cursor': cursor})
        at += 52
    return screens, int(out[at].split()[1])


def differences(browser, headless):
    """The cells where two screens differ, but for the characters of the running clock."""
    found = []
    for y in range(25):
        for x in range(80):
            clock = y == CLOCK_ROW and x in CLOCK_COLUMNS
            if not clock and browser['rows'][y][x] != headless['rows'][y][x]:
                found.append('(%d,%d) %r, headless %r' % (x, y, browser['rows'][y][x], headless['rows'][y][x]))
            if browser['attrs'][y][2 * x:2 * x + 2] != headless['attrs'][y][2 * x:2 * x + 2]:
                found.append('(%d,%d) attribute %s, headless %s' % (
                    x, y, browser['attrs'][y][2 * x:2 * x + 2], headless['attrs'][y][2 * x:2 * x + 2]))
    if browser['cursor'][2] != headless['cursor'][2] or (headless['cursor'][2] and browser['cursor'] != headless['cursor']):
        found.append('cursor %s, headless %s' % (browser['cursor'], headless['cursor']))
    return found


# Key scripts for each example: the explanation, going back, the result, the reasoning, and
# another consultation or none; and what must be shown on the way, in order. Each screen of
# each is compared with the headless one.
CONSULTATIONS = [
    ('umbrella: grey sky and rain, with the explanation and the reasoning', 'umbrella.rules',
     ['ArrowDown', 'ArrowUp', 'Enter', 'x', 'ArrowDown', 'Enter', 'Home', 'ArrowDown', 'Enter',
      'y', 'Enter', 'n'],
     ['I am asking you this question in order to solve the rule:', 'Result ==> umbrella = take it',
      'Then umbrella = take it.', 'Do you want another consultation <y/n> ?', 'Goodbye from Quimbrel']),
    ('drinks: without alcohol, two suggestions, then another consultation', 'drinks.rules',
     ['Enter', '2', 'Enter', 'n', 'y', 'Enter', 'Escape', 'Escape', 'Escape', 'n', 'n'],
     ['Result ==> drink = iced tea, sparkling elderflower', 'Do you want another consultation <y/n> ?',
      'Would you like a drink with alcohol?', 'Result ==> drink = a chilled rose', 'Goodbye from Quimbrel']),
    ('car: an empty tank, by digits, End and Backspace', 'car.rules',
     ['2', 'Enter', 'End', 'Backspace', 'ArrowDown', 'Enter', '1', 'Enter', 'y', 'Enter', 'Enter', 'Enter',
      'Enter', 'n'],
     ['How do the dashboard lights look with the key on?', 'What happens when you turn the key?',
      'What does the fuel gauge show?', 'Result ==> advice = fill up the tank', 'Then advice = fill up the tank.',
      'Do you want another consultation <y/n> ?']),
]


def shown_in_order(screens, texts):
    """The texts that the screens do not show in this order, one screen after another."""
    at = 0
    for t in texts:
        while at < len(screens) and t not in text(screens[at]):
            at += 1
        if at == len(screens):
            return texts[texts.index(t):]
    return []


class Consultations(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix='quimbrel-pages-')
        cls.pages = {name: publish(os.path.join(EXAMPLES, name), cls.folder)
                     for name in ('umbrella.rules', 'drinks.rules', 'car.rules')}

    def browser_now(self):
        return driver.execute_script(
            "const d = new Date(); const p = n => String(n).padStart(2, '0');"
            "return d.getFullYear() + '-' + p(d.getMonth() + 1) + '-' + p(d.getDate()) + 'T' +"
            "p(d.getHours()) + ':' + p(d.getMinutes()) + ':' + p(d.getSeconds());")

    def test_every_screen_of_each_example_is_the_headless_screen(self):
        for name, rule_file, keys, texts in CONSULTATIONS:
            with self.subTest(name):
                shown = [open_page(self.pages[rule_file])]
                for key in keys:
                    shown.append(press(key))
                expected, code = headless_screens(os.path.join(EXAMPLES, rule_file), keys, self.browser_now())
                self.assertEqual(len(shown), len(expected))
                for step, (browser, headless) in enumerate(zip(shown, expected)):
                    self.assertEqual(differences(browser, headless), [],
                                     'after %s:\n%s' % (keys[:step] or 'opening', text(browser)))
                self.assertEqual(shown_in_order(shown, texts), [])
                if code >= 0:
                    self.assertEqual(shown[-1]['state'], 'ended')
                    self.assertEqual(int(shown[-1]['exitCode']), code)

    def test_taps_on_menu_rows_choose_them(self):
        # Rows from 0: the menu's first row, "0 - explanation", is row 4; row 1 is no menu row.
        keys = ['tap:4', 'x', 'tap:1', 'tap:7', 'tap:5']
        shown = [open_page(self.pages['car.rules'])]
        for key in keys:
            shown.append(press(key))
        expected, _ = headless_screens(os.path.join(EXAMPLES, 'car.rules'), keys, self.browser_now())
        for step, (browser, headless) in enumerate(zip(shown, expected)):
            self.assertEqual(differences(browser, headless), [], 'after %s' % keys[:step])
        self.assertEqual(len(shown), len(expected))
        self.assertIn('I am asking you this question in order to solve the rule:', text(shown[1]))
        self.assertEqual(text(shown[2]), text(shown[3]), 'a tap outside the menu pressed keys')
        self.assertIn('Result ==> advice = fill up the tank', text(shown[-1]))

    def test_the_page_has_the_focus_and_its_clock_runs_by_the_browsers(self):
        first = open_page(self.pages['car.rules'])
        self.assertEqual(driver.execute_script('return document.activeElement.id'), 'screen')
        time.sleep(1.2)
        later = settle()
        clock = [s['rows'][CLOCK_ROW][69:77] for s in (first, later)]
        self.assertRegex(clock[0], r'^\d\d:\d\d:\d\d$')
        self.assertNotEqual(clock[0], clock[1])
        self.assertEqual(later['rows'][:CLOCK_ROW], first['rows'][:CLOCK_ROW])

    def test_attributes_are_the_pcs_sixteen_colours_and_bit_7_blinks(self):
        open_page(self.pages['car.rules'])
        looks = driver.execute_script("""
            const cell = document.createElement('span');
            document.getElementById('screen').appendChild(cell);
            const look = (attr) => {
              cell.className = 'a' + attr;
              const s = getComputedStyle(cell);
              return [s.color, s.backgroundColor, s.animationName];
            };
            const result = {bar: look('71'), main: look('17'), bright: look('4e'), blinking: look('9f')};
            cell.remove();
            return result;""")
        self.assertEqual(looks['bar'], ['rgb(0, 0, 170)', 'rgb(170, 170, 170)', 'none'])
        self.assertEqual(looks['main'], ['rgb(170, 170, 170)', 'rgb(0, 0, 170)', 'none'])
        self.assertEqual(looks['bright'], ['rgb(255, 255, 85)', 'rgb(170, 0, 0)', 'none'])
        self.assertEqual(looks['blinking'][1:], ['rgb(0, 0, 170)', 'blink-text'])

    def test_the_screen_keeps_its_shape_and_fits_the_window(self):
        shapes = []
        try:
            for width, height in [(1024, 768), (1600, 600), (400, 800)]:
                driver.set_window_size(width, height)
                open_page(self.pages['car.rules'])
                box, viewport = driver.execute_script(
                    "return [document.getElementById('screen').getBoundingClientRect().toJSON(),"
                    "[document.documentElement.clientWidth, document.documentElement.clientHeight]]")
                self.assertLessEqual(box['right'], viewport[0] + 0.5, (width, height))
                self.assertLessEqual(box['bottom'], viewport[1] + 0.5, (width, height))
                self.assertGreater(box['width'], viewport[0] * 0.8 if width < height else 0, (width, height))
                shapes.append(box['width'] / box['height'])
        finally:
            driver.set_window_size(1024, 768)
        for shape in shapes:
            self.assertAlmostEqual(shape, shapes[0], delta=0.05 * shapes[0])

    def test_the_break_key_ends_the_run_with_255_and_the_goodbye_screen(self):
        for name, key in [('Ctrl-C', 'Control+c'), ('Ctrl-Break', 'Control+' + Keys.PAUSE)]:
            with self.subTest(name):
                open_page(self.pages['car.rules'])
                end = press(key)
                self.assertEqual((end['state'], end['exitCode']), ('ended', '255'))
                self.assertIn('Goodbye from Quimbrel', text(end))

    def test_the_page_starts_again_after_the_end(self):
        first = open_page(self.pages['umbrella.rules'])
        for key in ['ArrowDown', 'Enter', 'Escape', 'n', 'n']:
            end = press(key)
        self.assertEqual((end['state'], end['exitCode']), ('ended', '0'))
        self.assertIn('Goodbye from Quimbrel', text(end))
        self.assertTrue(driver.find_element(By.ID, 'start-again').is_displayed())
        again = press('Enter')
        self.assertEqual(differences(again, first), [])

    def test_a_fault_of_the_webassembly_ends_the_run_and_starting_again_loads_the_page_anew(self):
        first = open_page(self.pages['umbrella.rules'])
        driver.execute_script("window.before = true;"
                              "window.dispatchEvent(new ErrorEvent('error', {message: 'RuntimeError: unreachable'}))")
        time.sleep(0.2)  # ticks come and go: the run stays ended
        end = settle()
        self.assertEqual((end['state'], end['exitCode']), ('ended', '70'))
        self.assertIn('quimbrel: internal error: RuntimeError: unreachable', end['messages'])
        press('Enter')
        deadline = time.monotonic() + 10
        while driver.execute_script('return window.before === true'):
            self.assertLess(time.monotonic(), deadline, 'the page was not loaded anew')
            time.sleep(0.01)
        self.assertEqual(differences(settle(), first), [])

    def test_a_published_page_opens_from_file_without_a_network(self):
        driver.set_network_conditions(offline=True, latency=0, download_throughput=0, upload_throughput=0)
        try:
            first = open_page(self.pages['drinks.rules'])
            self.assertIn('drinks', driver.title)
            for key in ['Enter', '2', 'Enter']:
                last = press(key)
            self.assertIn('Result ==> drink = iced tea, sparkling elderflower', text(last))
        finally:
            driver.delete_network_conditions()
        self.assertEqual(first['state'], 'waiting')

    def test_the_touch_keys_stand_below_the_screen_on_a_touch_screen(self):
        driver.execute_cdp_cmd('Emulation.setTouchEmulationEnabled', {'enabled': True, 'maxTouchPoints': 5})
        try:
            open_page(self.pages['umbrella.rules'])
            buttons = driver.find_elements(By.CSS_SELECTOR, '#touch-keys button')
            self.assertEqual([b.text for b in buttons], ['Esc', 'Enter', '\u2191', '\u2193', 'y', 'n', 'abc'])
            for label in ['\u2193', '\u2193', 'Enter']:
                next(b for b in buttons if b.text == label).click()
                shown = settle()
            self.assertIn('Result ==> umbrella = leave it at home', text(shown))
            # A typed answer through the phone's own keyboard, behind "abc".
            folder = tempfile.mkdtemp(prefix='quimbrel-typed-')
            open_page(publish(os.path.join(FIXTURES, 'typed-answer.rules'), folder))
            driver.find_element(By.ID, 'keyboard-key').click()
            typing = driver.find_element(By.ID, 'typing')
            for key in ['r', 'e', 'x', Keys.BACKSPACE, 'd', Keys.ENTER]:
                typing.send_keys(key)
                shown = settle()
            self.assertIn('Result ==> colour = red', text(shown))
        finally:
            driver.execute_cdp_cmd('Emulation.setTouchEmulationEnabled', {'enabled': False})


class RuleFilesOfTheGeneralPage(unittest.TestCase):
    """The general page: the welcome screen's dialog, and a rule file the user picks."""

    def pick(self, path, timeout=30):
        open_page(PAGE)
        driver.find_element(By.ID, 'file-picker').send_keys(path)
        return settle(timeout=timeout)

    def test_a_picked_file_is_found_by_its_name(self):
        welcome = open_page(PAGE)
        self.assertIn('What is the name of the rule file?', text(welcome))
        shown = self.pick(os.path.join(EXAMPLES, 'umbrella.rules'))
        self.assertIn('What does the sky look like?', text(shown))

    def test_a_dropped_file_is_found_by_its_name(self):
        open_page(PAGE)
        with open(os.path.join(EXAMPLES, 'drinks.rules'), 'rb') as f:
            content = list(f.read())
        driver.execute_script("""
            const files = new DataTransfer();
            files.items.add(new File([new Uint8Array(arguments[0])], 'my drinks.rules'));
            document.getElementById('screen').dispatchEvent(
                new DragEvent('drop', {dataTransfer: files, bubbles: true, cancelable: true}));""", content)
        shown = settle()
        self.assertIn('Good evening!', text(shown))  # the drinks' introduction

    def test_a_rule_file_that_fails_to_load_tells_why_on_the_page(self):
        cases = [
            ('no goal statement', os.path.join(FIXTURES, 'no-goal.rul'),
             'quimbrel: no-goal.rul: no goal statement found'),
            ('a parsing error', os.path.join(FIXTURES, 'drink-line10.rul'), 'quimbrel: drink-line10.rul:'),
        ]
        for name, path, reason in cases:
            with self.subTest(name):
                shown = self.pick(path)
                if shown['state'] == 'waiting':  # the program's own message waits for a key
                    shown = press('Enter')
                self.assertEqual((shown['state'], shown['exitCode']), ('ended', '1'))
                self.assertIn(reason, shown['messages'])

    def test_invalid_bytes_end_with_a_defined_code_and_a_message(self):
        folder = tempfile.mkdtemp(prefix='quimbrel-bytes-')
        path = os.path.join(folder, 'bytes.rules')
        with open(path, 'wb') as f:
            f.write(bytes(range(256)) * 64 + b'\xff\xfe\x00goal (\x80\x81')
        shown = self.pick(path)
        self.assertEqual((shown['state'], shown['exitCode']), ('ended', '1'))
        self.assertIn('quimbrel: bytes.rules: no goal statement found', shown['messages'])

    def test_a_file_of_100000_rules_loads_while_the_tab_answers_and_the_break_key_ends_it(self):
        folder = tempfile.mkdtemp(prefix='quimbrel-chain-')
        path = os.path.join(folder, 'chain.rules')
        with open(path, 'w') as f:
            f.write('goal (a0)\n')
            for i in range(100000):
                f.write('if a%d = yes then a%d = yes.\n' % (i + 1, i))
        open_page(PAGE)
        driver.find_element(By.ID, 'file-picker').send_keys(path)
        # While it loads, the page answers and the break key is heard.
        deadline = time.monotonic() + 60
        while True:
            loading = read_screen()
            if 'Loading file chain.rules' in text(loading) and loading['state'] == 'running':
                break
            self.assertNotIn('What is the value of a100000?', text(loading), 'it loaded before the page was seen')
            self.assertLess(time.monotonic(), deadline, 'the page never showed the file loading')
            time.sleep(0.005)
        end = press('Control+c')
        self.assertEqual((end['state'], end['exitCode']), ('ended', '255'), end['messages'])
        self.assertIn('Goodbye from Quimbrel', text(end))
        # Loaded to its end, it asks the question at the bottom of the chain.
        shown = self.pick(path, timeout=120)
        self.assertIn('What is the value of a100000?', text(shown))


if __name__ == '__main__':
    unittest.main(verbosity=2)
