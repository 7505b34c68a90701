#!/usr/bin/python3
"""The published page in headless Chromium: its size, the time from opening it to its first
complete screen, and from a key to the next screen. Prints a Markdown table; it reports and
never fails a build (targets: under 1 MB, 300 ms and 16 ms).

Usage: bench/web_page.py [--page build-web/quimbrel.html] [--tool build/quimbrel-kb]
                         [--opens 10] [--keys 60]
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..'))
sys.path.insert(0, os.path.join(ROOT, 'tools'))
import chromium  # noqa: E402

# Set before the page's own scripts run: the moment the screen first waits for a key, as
# the page's time (from the start of the navigation).
FIRST_SCREEN = """
new MutationObserver((changes, observer) => {
  for (const c of changes) {
    if (c.target.id === 'screen' && c.target.dataset.state === 'waiting') {
      window.firstScreenMs = performance.now();
      observer.disconnect();
      return;
    }
  }
}).observe(document, {attributes: true, subtree: true, attributeFilter: ['data-state']});
"""

# One key, as the browser delivers it, to the screen waiting again with its cells drawn;
# and on to the next frame painted.
KEY_TO_SCREEN = """
const [key, done] = arguments;
const screen = document.getElementById('screen');
const start = performance.now();
new MutationObserver((changes, observer) => {
  if (screen.dataset.state !== 'waiting') return;
  observer.disconnect();
  const drawn = performance.now() - start;
  requestAnimationFrame(() => done([drawn, performance.now() - start]));
}).observe(screen, {attributes: true, attributeFilter: ['data-state']});
document.dispatchEvent(new KeyboardEvent('keydown', {key: key, bubbles: true}));
"""


def wait_for(driver, script, timeout=30):
    deadline = time.monotonic() + timeout
    while True:
        value = driver.execute_script(script)
        if value:
            return value
        if time.monotonic() > deadline:
            raise RuntimeError('timed out: ' + script)
        time.sleep(0.005)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--page', default=os.path.join(ROOT, 'build-web', 'quimbrel.html'))
    ap.add_argument('--tool', default=os.path.join(ROOT, 'build', 'quimbrel-kb'))
    ap.add_argument('--opens', type=int, default=10)
    ap.add_argument('--keys', type=int, default=60)
    args = ap.parse_args()

    folder = tempfile.mkdtemp(prefix='quimbrel-bench-')
    published = os.path.join(folder, 'car.html')
    subprocess.run([args.tool, 'publish', '--template', args.page, os.path.join(ROOT, 'examples', 'car.rules'),
                    '-o', published], check=True)

    chain = os.path.join(folder, 'chain.rules')
    with open(chain, 'w') as f:
        f.write('goal (a0)\n')
        for i in range(100000):
            f.write('if a%d = yes then a%d = yes.\n' % (i + 1, i))
    chain_page = os.path.join(folder, 'chain.html')
    subprocess.run([args.tool, 'publish', '--template', args.page, chain, '-o', chain_page], check=True)
    driver = chromium.start()
    try:
        driver.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument', {'source': FIRST_SCREEN})
        opens = []
        for _ in range(args.opens):
            driver.get('file://' + published)
            opens.append(wait_for(driver, 'return window.firstScreenMs'))
        chain_opens = []
        for _ in range(3):
            driver.get('file://' + chain_page)
            chain_opens.append(wait_for(driver, 'return window.firstScreenMs', timeout=120))
        driver.get('file://' + published)
        wait_for(driver, 'return window.firstScreenMs')
        drawn, painted = [], []
        for i in range(args.keys):
            d, p = driver.execute_async_script(KEY_TO_SCREEN, 'ArrowDown' if i % 2 == 0 else 'ArrowUp')
            drawn.append(d)
            painted.append(p)
    finally:
        driver.quit()

    def ms(values):
        return '%.1f ms (median), %.1f ms (best), %.1f ms (worst)' % (
            statistics.median(values), min(values), max(values))

    print('| measure | figure | target |')
    print('|---|---:|---:|')
    print('| general page (build-web/quimbrel.html) | %d bytes | |' % os.path.getsize(args.page))
    print('| published page of car.rules | %d bytes | under 1 MB |' % os.path.getsize(published))
    print('| opening the published page to its first complete screen (%d opens) | %s | under 300 ms |' % (
        len(opens), ms(opens)))
    print('| published page of a chain of 100,000 rules | %d bytes | |' % os.path.getsize(chain_page))
    print('| opening it to its first question (%d opens) | %s | |' % (len(chain_opens), ms(chain_opens)))
    print('| a key to the next screen drawn (%d keys) | %s | under 16 ms |' % (len(drawn), ms(drawn)))
    print('| a key to the next frame painted | %s | |' % ms(painted))


if __name__ == '__main__':
    main()
