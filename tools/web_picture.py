#!/usr/bin/python3
"""The picture of the page in the README: examples/car.rules published, opened in headless
Chromium and taken to its first question with the bar moved down, saved as doc/browser.png.

Usage: tools/web_picture.py [--page build-web/quimbrel.html] [--tool build/quimbrel-kb]
"""
import argparse
import os
import subprocess
import sys
import tempfile
import time

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..'))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import chromium  # noqa: E402


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--page', default=os.path.join(ROOT, 'build-web', 'quimbrel.html'))
    ap.add_argument('--tool', default=os.path.join(ROOT, 'build', 'quimbrel-kb'))
    args = ap.parse_args()
    folder = tempfile.mkdtemp(prefix='quimbrel-picture-')
    page = os.path.join(folder, 'car.html')
    subprocess.run([args.tool, 'publish', '--template', args.page, os.path.join(ROOT, 'examples', 'car.rules'),
                    '-o', page], check=True)
    driver = chromium.start(window='900,560', extra=['--hide-scrollbars'])
    try:
        driver.get('file://' + page)
        state = "return document.getElementById('screen').dataset.state"
        while driver.execute_script(state) != 'waiting':
            time.sleep(0.01)
        ActionChains(driver).send_keys(Keys.ARROW_DOWN, Keys.ARROW_DOWN).perform()
        time.sleep(0.2)
        driver.save_screenshot(os.path.join(ROOT, 'doc', 'browser.png'))
    finally:
        driver.quit()
    print(os.path.join('doc', 'browser.png'))


if __name__ == '__main__':
    main()
