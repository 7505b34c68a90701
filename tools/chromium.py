"""Headless Chromium for the page's tests, benchmark and picture: Debian's chromium and
chromedriver, a profile of its own in a new empty folder, and nothing that reaches a network
by itself."""
import atexit
import os
import shutil
import tempfile

from selenium import webdriver
from selenium.webdriver.chrome.service import Service


def start(window='1024,768', extra=()):
    profile = tempfile.mkdtemp(prefix='quimbrel-chromium-')
    atexit.register(shutil.rmtree, profile, True)
    options = webdriver.ChromeOptions()
    for argument in ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
                     '--disable-component-update', '--disable-sync', '--disable-dev-shm-usage',
                     '--window-size=' + window,
                     '--user-data-dir=' + profile, *extra]:
        options.add_argument(argument)
    if os.geteuid() == 0:  # the sandbox needs a user of its own
        options.add_argument('--no-sandbox')
    return webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=options)
