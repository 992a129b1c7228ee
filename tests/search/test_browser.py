"""The search page in a real browser: headless Chromium driven through its WebDriver (chromedriver, Selenium) over
tolvane-search and a searchd of the sample database (Cyrillic names), a database of Japanese names stored in code
page 932, one with more names than a page shows, and one holding a hostile name. What a user types, submits,
follows and sees: the names found with their words marked, their magnet links, the next page, search as one
types, and a name made to run script shown as text.

With TOLVANE_SCREENSHOT=1 the test also writes the page of a search of the sample, as a browser of 1100 by 750
shows it, to doc/images/search-page.png, the picture of the page for the documents; without it, it writes nothing
in the tree:
    TOLVANE_SCREENSHOT=1 ctest --test-dir build -R search.browser

Run by CTest (TOLVANE_COMMAND and TOLVANE_SEARCH_COMMAND name the built programs). Where indexer, searchd,
chromium, chromedriver or Selenium are missing, the test fails if they could be installed (root:
tools/run-tests installs them) and is skipped otherwise.
"""
import os
import shutil
import sys
import tempfile
import unittest
import urllib.parse

from searchserver import ROOT, Configuration, SearchServer, unique_hash
from searchd import end_with_parent  # tools, on the path through searchserver
import servers  # tests/sphinx, on the path through searchserver
from servers import require

sys.path.insert(0, os.path.join(ROOT, "examples"))
from make_shares import SHARES, TTH  # noqa: E402  the sample database's names and hash texts

try:
    from selenium import webdriver
    from selenium.common.exceptions import NoAlertPresentException, TimeoutException
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    from selenium.webdriver.support.wait import WebDriverWait
except ImportError:  # the test is skipped, or fails, in require_browser
    webdriver = None

SCREENSHOT = os.path.join(ROOT, "doc", "images", "search-page.png")
WINDOW = (1100, 750)
WAIT = 15  # seconds that any one thing the page must show may take
MAGNET = "magnet:?xt=urn:tree:tiger:"

# The databases added to the sample: (name, code page, names, their nickname, the number of the first one's hash
# text).
LECTURES = [f"Лекции\\Лекция {n:02d}.mp3" for n in range(1, 26)]  # more than the 20 results of a page
JAPANESE = ["旅行写真\\京都の紅葉.jpg", "カメラ日記.txt", "ｶﾒﾗ ﾚﾋﾞｭｰ.txt", "アニメ\\第１話.avi", "音楽\\夏の歌.mp3"]
HOSTILE = "<img src=x onerror=alert(1)>.jpg"
HOSTILE_NICK = "<b>nick</b>"
DATABASES = [("lectures", 1251, LECTURES, b"Lektor", 100), ("japanese", 932, JAPANESE, b"Sensei", 200),
             ("hostile", 65001, [HOSTILE], HOSTILE_NICK.encode(), 300)]

# What is typed, and the results of each page it has: (name, the words marked in it).
SEARCHES = [
    ("кино", [[("Кино\\Брат 2.avi", ["Кино"]), ("Кино\\Ирония судьбы.mkv", ["Кино"]),
               ("Музыка\\Кино - Группа крови.mp3", ["Кино"])]]),
    ("лекция", [[(name, ["Лекция"]) for name in LECTURES[:20]], [(name, ["Лекция"]) for name in LECTURES[20:]]]),
    # half-width katakana found and marked by the full-width word
    ("カメラ", [[("カメラ日記.txt", ["カメラ"]), ("ｶﾒﾗ ﾚﾋﾞｭｰ.txt", ["ｶﾒﾗ"])]]),
]

# Each result shown, in a single look at the page, so that results replaced meanwhile are never read half old:
# its name's text, the texts of its marks, its magnet link as written.
READ_RESULTS = """
return Array.from(document.querySelectorAll("#results ol.results > li"), function (item) {
  const name = item.querySelector(":scope > .name"), link = item.querySelector(":scope > .about a.magnet");
  return [name ? name.textContent : null, name ? Array.from(name.querySelectorAll("mark"), m => m.textContent) : [],
          link ? link.getAttribute("href") : null];
});
"""


def require_browser():
    """chromium, chromedriver and Selenium, or the test skipped or failed as require does for Sphinx's tools."""
    missing = [t for t in ("chromium", "chromedriver") if not shutil.which(t)] + (["selenium"] if not webdriver else [])
    if missing:
        reason = (f"{', '.join(missing)} not installed (Debian packages chromium, chromium-driver and "
                  "python3-selenium; tools/install-packages tests installs them)")
        if os.geteuid() != 0:
            raise unittest.SkipTest(reason + "; not root, so they cannot be installed here")
        raise AssertionError(reason)


def start_browser(folder):
    """Headless Chromium with a profile of its own in folder, that fetches nothing but the pages it is sent to."""
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium")
    for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", f"--window-size={WINDOW[0]},{WINDOW[1]}",
                 "--user-data-dir=" + tempfile.mkdtemp(prefix="profile-", dir=folder)):
        options.add_argument(flag)
    # Chromium's sandbox refuses to run as root.
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    service = Service(shutil.which("chromedriver"), log_path=os.path.join(folder, "chromedriver.log"),
                      popen_kw={"preexec_fn": end_with_parent})
    browser = webdriver.Chrome(service=service, options=options)
    browser.set_page_load_timeout(30)
    browser.set_script_timeout(10)
    # The page's own area of WINDOW, whatever the window keeps around it.
    outer = browser.get_window_size()
    inner = browser.execute_script("return [window.innerWidth, window.innerHeight];")
    browser.set_window_size(outer["width"] + WINDOW[0] - inner[0], outer["height"] + WINDOW[1] - inner[1])
    return browser


def page_links(number, pages):
    """The text of the links between pages, as the page of that number shows them."""
    if pages == 1:
        return []
    return [" ".join(["Previous"] * (number > 1) + [f"Page {number} of {pages}"] + ["Next"] * (number < pages))]


def expected_link(name, tth):
    """What a result's magnet link must carry: the hash text, and the file's name without its folders."""
    return {"xt": ["urn:tree:tiger:" + tth], "dn": [name.rsplit("\\", 1)[-1]]}


class BrowserTest(unittest.TestCase):
    """One searchd, one server and one browser for every case; each case opens the page afresh."""

    @classmethod
    def setUpClass(cls):
        require("indexer", "searchd")
        require_browser()
        cls.dir = tempfile.mkdtemp(prefix="tolvane-browser-")
        cls.addClassCleanup(shutil.rmtree, cls.dir, True)
        conf = Configuration(cls.dir)
        cls.hashes = {name: TTH[number % len(TTH)].decode() for number, (_, name) in enumerate(SHARES)}
        for name, code_page, names, nick, first in DATABASES:
            conf.database(name, code_page, names, nick=nick, tth=lambda number, first=first: unique_hash(first + number))
            conf.index(name, name)
            cls.hashes.update((text, unique_hash(first + number).decode()) for number, text in enumerate(names, 1))
        conf.build()
        cls.addClassCleanup(conf.stop)
        cls.server = SearchServer(["--config", conf.path, "shares", *(name for name, *_ in DATABASES)], cls.dir)
        cls.addClassCleanup(cls.server.stop)
        cls.browser = start_browser(cls.dir)
        cls.addClassCleanup(cls.browser.quit)

    def setUp(self):
        self.scripts(True)

    def scripts(self, enabled):
        """Lets the page run its script, or not, as a browser with JavaScript turned off."""
        self.browser.execute_cdp_cmd("Emulation.setScriptExecutionDisabled", {"value": not enabled})

    def open(self, target="/"):
        self.browser.get(f"http://127.0.0.1:{self.server.port}{target}")

    def box(self):
        return self.browser.find_element(By.CSS_SELECTOR, "form.search input[name=q]")

    def text_of(self, selector):
        """The text of each element the selector finds, as shown."""
        return [element.text for element in self.browser.find_elements(By.CSS_SELECTOR, selector)]

    def wait_for(self, read, expected):
        """Waits until read() gives expected; fails with what it gave last."""
        last = [None]

        def shown(_):
            last[0] = read()
            return last[0] == expected

        try:
            WebDriverWait(self.browser, WAIT, poll_frequency=0.05).until(shown)
        except TimeoutException:
            self.assertEqual(last[0], expected, f"not shown within {WAIT} s")

    def results(self):
        """(name, marks, magnet link's parts) of each result shown; a link that is no magnet link of a Tiger Tree
        Hash as it is."""
        shown = []
        for name, marks, link in self.browser.execute_script(READ_RESULTS):
            if link and link.startswith(MAGNET):
                link = urllib.parse.parse_qs(urllib.parse.urlsplit(link).query)
            shown.append((name, marks, link))
        return shown

    def expected(self, results):
        return [(name, marks, expected_link(name, self.hashes[name])) for name, marks in results]

    def assert_no_alert(self):
        try:
            text = self.browser.switch_to.alert.text
        except NoAlertPresentException:
            return
        self.fail(f"the page opened an alert: {text!r}")

    def test_a_submitted_search_shows_its_names_links_and_pages_without_javascript(self):
        # The page rendered by the server is all there is: the form, the results, the links to other pages.
        self.scripts(False)
        for typed, pages in SEARCHES:
            with self.subTest(typed=typed):
                self.open()
                self.box().send_keys(typed)
                self.browser.find_element(By.CSS_SELECTOR, "form.search button[type=submit]").click()
                for number, page in enumerate(pages, 1):
                    if number > 1:
                        self.browser.find_element(By.CSS_SELECTOR, "nav.pages a[rel=next]").click()
                    self.wait_for(self.results, self.expected(page))
                    total = sum(len(p) for p in pages)
                    self.assertEqual(self.text_of("#results p.summary"), [f"{total} files found."])
                    self.assertEqual(self.text_of("nav.pages"), page_links(number, len(pages)))
                    self.assertEqual(self.box().get_attribute("value"), typed)

    def test_the_results_follow_what_is_typed_without_submitting(self):
        self.open()
        # A mark of this page: gone if the browser loads another.
        self.browser.execute_script("window.samePage = true;")
        box = self.box()
        kino = ["Кино\\Брат 2.avi", "Кино\\Ирония судьбы.mkv", "Музыка\\Кино - Группа крови.mp3"]
        camera = ["カメラ日記.txt", "ｶﾒﾗ ﾚﾋﾞｭｰ.txt"]
        for keys, typed, names in [("кино", "кино", kino), (" ирония", "кино ирония", ["Кино\\Ирония судьбы.mkv"]),
                                   (Keys.BACKSPACE * len("кино ирония"), "", []), ("カメラ", "カメラ", camera)]:
            with self.subTest(typed=typed):
                box.send_keys(keys)
                self.wait_for(lambda: [name for name, _, _ in self.results()], names)
                self.assertIs(self.browser.execute_script("return window.samePage;"), True)
                # the address is that of the page of what is typed, to keep or to send on
                self.wait_for(lambda: urllib.parse.parse_qs(urllib.parse.urlsplit(self.browser.current_url).query)
                              .get("q", [""])[0], typed)
        # and that page, loaded, shows the same results
        self.browser.get(self.browser.current_url)
        self.assertEqual([name for name, _, _ in self.results()], camera)

    def test_a_hostile_name_is_shown_as_text_and_runs_nothing(self):
        for how in ("submitted", "typed"):
            with self.subTest(how=how):
                self.open()
                self.box().send_keys("onerror")
                if how == "submitted":
                    self.browser.find_element(By.CSS_SELECTOR, "form.search button[type=submit]").click()
                self.wait_for(lambda: [name for name, _, _ in self.results()], [HOSTILE])
                name = self.browser.find_element(By.CSS_SELECTOR, "#results ol.results > li > .name")
                self.assertTrue(name.is_displayed())
                self.assertEqual(name.text, HOSTILE)
                self.assertEqual(self.text_of("#results .nick"), [HOSTILE_NICK])
                # No element made of the name or the nickname: the page's policy would stop the handler from
                # running, but the markup must not be there to stop.
                self.assertEqual(self.browser.find_elements(By.CSS_SELECTOR, "#results img, #results b"), [])
                self.assert_no_alert()

    def test_the_page_as_documented(self):
        self.open("/?q=" + urllib.parse.quote("кино"))
        self.wait_for(self.results, self.expected(SEARCHES[0][1][0]))
        # Its style is served as what it is, and taken under the page's policy (a browser refuses the rules of a
        # style sheet of another type).
        self.assertTrue(self.browser.execute_script("""
            const sheets = document.styleSheets;
            try { return sheets.length === 1 && sheets[0].cssRules.length > 0; } catch (refused) { return false; }
        """))
        # Nothing wider than the window.
        self.assertLessEqual(*self.browser.execute_script(
            "return [document.documentElement.scrollWidth, document.documentElement.clientWidth];"))
        if os.environ.get("TOLVANE_SCREENSHOT") == "1":
            # The page as one sees it after a search: no caret blinking in the box.
            self.browser.execute_script("document.activeElement.blur();")
            os.makedirs(os.path.dirname(SCREENSHOT), exist_ok=True)
            self.assertTrue(self.browser.save_screenshot(SCREENSHOT))


if __name__ == "__main__":
    servers.main(__name__)
