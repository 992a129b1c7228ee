"""The search server against a real searchd: databases of every code page indexed with the shipped settings,
queries typed as users type them and as attackers do, through HTTP, with what each kind of index must find,
several databases, databases and servers that fail, and paging.

Run by CTest (TOLVANE_COMMAND and TOLVANE_SEARCH_COMMAND name the built programs). Where indexer or searchd are
missing, the test fails if they could be installed (root: tools/run-tests installs them) and is skipped
otherwise.
"""
import os
import http.client
import re
import shutil
import signal
import socket
import struct
import tempfile
import threading
import time
import unittest

from searchserver import Configuration, SearchServer, run_server
from searchd import Searchd, free_port
import servers  # tests/sphinx, on the path through searchserver
from servers import require
from test_sphinx import NAMES, SEVERAL
from tolvane_run import run as run_converter, environment

# Names that show what each kind of index finds of a word, and of a word typed against a character indexed one
# by one (UTF-8, code page 65001).
RULE_NAMES = ["лу.txt", "Лучшее.txt", "me.txt", "Metallica.mp3", "ab写cd.txt", "get lucky.mp3", "get luckyx.mp3",
              "ᚠлу.ogg", "写真.jpg", "真写.jpg", "写 真.txt", "Мультфильмы.avi"]
# typed, and the names found in shares, shares_cjk and shares_parts (by their number in RULE_NAMES, from 1)
RULE = [
    ("лу", [1, 8], [1, 8], [1, 2, 8]),  # two letters: the word alone, not the words it starts (but parts)
    ("луч", [2], [2], [2]),
    ("me", [3], [3], [3, 4]),
    ("met", [4], [4], [4]),
    ("ab", [5], [5], [5]),
    ("cd", [5], [5], [5]),
    ("写", [5, 9, 10, 11], [5, 9, 10, 11], [5, 9, 10, 11]),
    ('"写真"', [9, 11], [9, 11], [9, 11]),
    ("get lucky", [6, 7], [6, 7], [6, 7]),
    ('"get lucky"', [6, 7], [6], [6, 7]),
    ("ᚠлу", [1, 8], [1, 8], [1, 2, 8]),
    ("фильм", [], [], [12]),
    ("MAYBE лу", [], [], []),
    ("ЛУЧШЕЕ", [2], [2], [2]),
]

# Names a hostile database holds, as the page must show them, as text; and a word that finds each (the feed
# removes angle brackets, and the index ignores U+202E).
HOSTILE = [("<script>alert(1)</script>.mp3", "scriptalert"), ('"><img src=x onerror=alert(1)>.jpg', "onerror"),
           ("&amp; &lt;b&gt;.txt", "lt"), ("photo\u202egpj.exe", "photogpj"), ("Don't Stop.mp3", "stop"),
           ("it's \"quoted\".txt", "quoted")]

# What an attacker or a careless user types, each answered 200 with results or a message, or 400: never 500,
# never searchd's syntax error, never another statement. (query string as sent, status)
HOSTILE_QUERIES = [
    ("q=it%27s", 200), ("q=%5C", 200), ("q=a%5C%27b", 200), ("q=%27%3B%20DROP%20TABLE%20shares%3B%20--", 200),
    ("q=MAYBE%20TOMORROW", 200), ("q=love%20MAYBE%20rung", 200), ("q=SENTENCE", 200), ("q=PARAGRAPH%20x", 200),
    ("q=a%20NEAR%2F3%20b", 200), ("q=ZONE%3A(h1)%20x", 200), ("q=%40fname%20x", 200), ("q=%22odd", 200),
    ("q=%22%22%22", 200), ("q=-x%20!y%20~z%20%5Ea%24%20%3Db%20c*%20%3C%3Cd%20%7Ce%20%22f%22%2F3", 200),
    ("q=%00", 200), ("q=a%00b", 200), ("q=%1a", 200), ("q=%01%02%03", 200), ("q=%E3%80%80", 200),
    ("q=%zz", 200), ("q=%", 200), ("q=%e", 200), ("q=%ED%A0%80", 400), ("q=%FF", 400), ("q=%C0%AF", 400),
    ("q=" + "a" * 10240, 400), ("q=" + "%E5%86%99" * 3500, 400), ("q=" + "%E5%86%99" * 256, 200),
    ("q=x&page=99999999999999999999", 400), ("q=x&page=-5", 400), ("q=x&page=0", 400), ("q=x&page=1.5", 400),
    ("q=x&field=%27", 400), ("q=x&db=%27%3B", 400), ("q=x&unknown=1&another=%27", 200), ("q=", 200), ("", 200),
    ("q=x&q=y", 200), ("q=%2B%2B%2B", 200), ("q=x+y", 200), ("q", 200), ("q=x&db", 200), ("q=x&field", 200),
]


def found(names, numbers):
    return [names[n - 1] for n in numbers]


class SearchServerTest(unittest.TestCase):
    """One searchd over databases of every code page and the databases of the tests below; one server over
    them."""

    @classmethod
    def setUpClass(cls):
        require("indexer", "searchd")
        cls.dir = tempfile.mkdtemp(prefix="tolvane-search-")
        cls.addClassCleanup(shutil.rmtree, cls.dir, True)
        conf = cls.conf = Configuration(cls.dir)
        cls.databases = {}
        for cp, (names, _) in NAMES.items():
            cls.databases[f"names{cp}"] = conf.database(f"names{cp}", cp, names, nick=lambda n: b"nick%03d" % n)
            conf.index(f"names{cp}", f"names{cp}")
        conf.database("rule", 65001, RULE_NAMES)
        for kind, parent in (("", "shares"), ("_cjk", "shares_cjk"), ("_parts", "shares_parts")):
            conf.index(f"rule{kind}", "rule", parent)
        for name, names in SEVERAL.items():
            conf.database(name, 1252, names)
            conf.index(name, name)
        conf.database("hostile", 65001, [name for name, _ in HOSTILE], nick=b"<b>nick</b>")
        conf.index("hostile", "hostile")
        # 1,100 names that one word finds, to page through; the same hash text every fifth name
        conf.database("many", 1252, [f"common {n:04d}.txt" for n in range(1, 1101)],
                      tth=lambda n: (b"%039d" % (n // 5)).replace(b"0", b"A"))
        conf.index("many", "many")
        # A database that the test changes after it is indexed.
        cls.databases["changing"] = conf.database("changing", 1252, ["Paris.txt"])
        conf.index("changing", "changing")
        # An index that is never built: searchd does not serve it.
        conf.index("missing", "office", build=False)
        conf.build()
        cls.addClassCleanup(conf.stop)
        served = [f"names{cp}" for cp in NAMES] + ["rule", "rule_cjk", "rule_parts", "office", "home", "hostile",
                                                   "many", "changing"]
        cls.server = SearchServer(["--config", conf.path, *served], cls.dir)
        cls.addClassCleanup(cls.server.stop)

    def test_names_are_read_and_decoded_as_the_feed_has_them(self):
        for cp in NAMES:
            with self.subTest(cp=cp):
                status, feed, _ = run_converter(self.databases[f"names{cp}"], env=environment(LC_ALL=f"en_US.CP{cp}"))
                self.assertEqual(status, 0)
                texts = {}
                for field in ("nic", "fname", "tth"):
                    texts[field] = [t.decode().replace("&lt;", "<").replace("&gt;", ">").replace("&amp;", "&")
                                    for t in re.findall(rb"<%s>(.*?)</%s>" % (field.encode(), field.encode()), feed)]
                names = NAMES[cp][0]
                for number in range(1, len(names) + 1):
                    _, answer = self.server.api(q=f"nick{number:03d}", field="nick", db=f"names{cp}")
                    self.assertEqual(len(answer["results"]), 1, answer)
                    result = answer["results"][0]
                    self.assertEqual(result["record"], number)
                    self.assertEqual(result["database"], f"names{cp}")
                    self.assertEqual(result["name"], texts["fname"][number - 1])
                    self.assertEqual(result["nick"], texts["nic"][number - 1])
                    self.assertEqual(result["tth"], texts["tth"][number - 1])

    def test_each_kind_of_index_finds_what_the_rule_promises(self):
        for typed, *expected in RULE:
            for index, numbers in zip(("rule", "rule_cjk", "rule_parts"), expected):
                with self.subTest(index=index, typed=typed):
                    self.assertEqual(sorted(self.server.names(q=typed, db=index, field="name")),
                                     sorted(found(RULE_NAMES, numbers)))

    def test_the_words_found_are_marked_in_the_name(self):
        for db, typed, name, marked in [
                ("rule", "луч", "Лучшее.txt", "<mark>Лучшее</mark>.txt"),
                ("rule", "лу", "лу.txt", "<mark>лу</mark>.txt"),
                ("rule_cjk", "ab", "ab写cd.txt", "<mark>ab</mark>写cd.txt"),
                ("rule_parts", "льтф", "Мультфильмы.avi", "<mark>Мультфильмы</mark>.avi"),
                ("hostile", "stop", "Don't Stop.mp3", "Don&#39;t <mark>Stop</mark>.mp3"),
                ("hostile", "scriptalert", "<script>alert(1)</script>.mp3",
                 "&lt;<mark>script</mark>&gt;<mark>alert</mark>(1)&lt;/script&gt;.mp3"),
                ("hostile", "photogpj", "photo\u202egpj.exe",
                 '<mark>photo<span class="char">U+202E</span>gpj</mark>.exe')]:
            with self.subTest(db=db, typed=typed):
                _, answer = self.server.api(q=typed, db=db)
                results = {r["name"]: r["marked"] for r in answer["results"]}
                self.assertEqual(results.get(name), marked, answer)

    def test_one_query_searches_every_database(self):
        _, answer = self.server.api(q="budget")
        self.assertEqual(sorted((r["database"], r["record"], r["name"]) for r in answer["results"]),
                         [("home", 1, "Holiday budget.xls"), ("office", 1, "Budget 2024.xls"),
                          ("office", 3, "Budget draft.doc")])
        self.assertEqual(answer["total"], 3)
        self.assertEqual(answer["errors"], [])
        self.assertEqual(self.server.names(q="budget", db="home"), ["Holiday budget.xls"])

    def test_a_database_that_fails_is_named_and_the_others_answered(self):
        with SearchServer(["--config", self.conf.path, "office", "missing", "home"], self.dir) as server:
            status, answer = server.api(q="budget")
            self.assertEqual(status, 200)
            self.assertEqual(sorted(r["database"] for r in answer["results"]), ["home", "office", "office"])
            self.assertEqual(answer["errors"], [{"database": "missing", "message": "its index is not served"}])
            _, _, page = server.get("/", q="budget")
            self.assertIn(b"missing could not be searched: its index is not served.", page)
            self.assertNotIn(b"unknown local index", page)

    def test_paging_to_the_last_page_and_past_the_matches_kept(self):
        _, first = self.server.api(q="common", db="many")
        self.assertEqual((first["total"], first["shown"], first["pages"]), (1100, 1000, 50))
        _, last = self.server.api(q="common", db="many", page=50)
        self.assertEqual(len(last["results"]) + sum(len(r["also"]) for r in last["results"]), 20)
        self.assertEqual(self.server.api(q="common", db="many", page=51)[0], 400)
        # the same file shared several times on a page is shown once, with the others
        self.assertTrue(any(r["also"] for r in first["results"]))
        records = [r["record"] for r in first["results"]] + [a["record"] for r in first["results"] for a in r["also"]]
        self.assertEqual(len(set(records)), 20)
        _, _, page = self.server.get("/", q="common", db="many", page=2)
        for said in (b"1,100 files found, showing the first 1,000.", b"Page 2 of 50", b'rel="next"', b'rel="prev"'):
            self.assertIn(said, page)
        # Past the first thousand, where the server is told to page that far: searchd is asked to keep more.
        with SearchServer(["--config", self.conf.path, "--max-results", "2000", "many"], self.dir) as server:
            _, deep = server.api(q="common", page=55)
            self.assertEqual((deep["shown"], deep["pages"]), (1100, 55))
            self.assertEqual(len(deep["results"]) + sum(len(r["also"]) for r in deep["results"]), 20)
            self.assertEqual(server.api(q="common", page=56)[1]["results"], [])

    def test_hostile_names_are_text_on_the_page_and_exact_in_the_json(self):
        _, answer = self.server.api(q="txt mp3 jpg exe", db="hostile")
        self.assertEqual(answer["results"], [])
        for name, word in HOSTILE:
            with self.subTest(name=name):
                status, answer = self.server.api(q=word, db="hostile")
                self.assertIn(name, [r["name"] for r in answer["results"]])
                self.assertEqual({r["nick"] for r in answer["results"]}, {"<b>nick</b>"})
        for word in ("scriptalert", "onerror", "lt", "alert"):
            with self.subTest(page=word):
                _, _, body = self.server.get("/", q=word, db="hostile")
                self.assertIn(b"1 file found.", body)
                self.assertNotIn(b"<script>", body)
                self.assertNotIn(b"<img", body)
                self.assertNotIn(b"<b>", body)
                self.assertIn(b"&lt;b&gt;nick&lt;/b&gt;", body)
        _, _, body = self.server.get("/", q="scriptalert", db="hostile")
        self.assertIn(b"&lt;<mark>script</mark>", body)
        _, _, photo = self.server.get("/", q="photogpj", db="hostile")
        self.assertIn(b'<span class="char">U+202E</span>', photo)
        self.assertNotIn("\u202e".encode(), photo)

    def test_hostile_input_is_answered_and_never_reaches_searchd_as_syntax(self):
        for query, expected in HOSTILE_QUERIES:
            for path in ("/api/search", "/"):
                with self.subTest(query=query[:60], path=path):
                    status, headers, body = self.server.request(path + "?" + query)
                    self.assertEqual(status, expected, body[:300])
                    for said in (b"syntax error", b"sphinxql", b"unexpected", b"Internal"):
                        self.assertNotIn(said, body)
                    if path == "/api/search":
                        self.assertEqual(headers["content-type"], "application/json")
        # and every index is still there, with all its documents
        self.assertEqual(self.server.names(q="budget", db="office"), ["Budget 2024.xls", "Budget draft.doc"])

    def test_a_database_newer_than_its_index_is_said(self):
        path = self.databases["changing"]
        status, answer = self.server.api(q="paris", db="changing")
        self.assertEqual(answer["stale"], [])
        later = time.time() + 3600
        os.utime(path, (later, later))
        try:
            _, answer = self.server.api(q="paris", db="changing")
            self.assertEqual(answer["stale"], ["changing"])
            _, _, page = self.server.get("/", q="paris", db="changing")
            self.assertIn(b"The database changing has changed since its index was built", page)
        finally:
            os.utime(path, None)
        # a record past the end of the file is gone
        with open(path, "r+b") as f:
            f.truncate(0)
        _, answer = self.server.api(q="paris", db="changing")
        self.assertEqual([(r["record"], r["gone"], r["name"]) for r in answer["results"]], [(1, True, "")])
        _, _, page = self.server.get("/", q="paris", db="changing")
        self.assertIn(b"Record 1 of changing is no longer in its database.", page)

    def test_what_every_answer_carries(self):
        for target in ("/", "/?q=budget", "/api/search?q=budget", "/health", "/style.css", "/search.js", "/nothing"):
            with self.subTest(target=target):
                status, headers, _ = self.server.request(target)
                self.assertEqual(headers["content-security-policy"], "default-src 'self'")
                self.assertEqual(headers["x-content-type-options"], "nosniff")
        self.assertEqual(self.server.request("/nothing")[0], 404)
        self.assertEqual(self.server.request("/api/search?q=x", method="POST")[0], 405)
        connection = http.client.HTTPConnection("127.0.0.1", self.server.port, timeout=10)
        connection.request("POST", "/api/search", body=b"q=x" * 1000)
        self.assertEqual(connection.getresponse().status, 405)
        connection.close()
        # a request its client gave up before it was whole
        with socket.create_connection(("127.0.0.1", self.server.port)) as raw:
            raw.sendall(b"GET /health?mark=unfinished HTTP/1.1\r\nHost: x\r\n")
            time.sleep(0.2)  # read by the server, which waits for the rest
        self.assertEqual(self.server.request("/health")[0], 200)
        # one line a request in the log, written when it has ended
        self.server.request("/health?mark=logged")
        log = self.server.log_holding('"/health?mark=unfinished" closed')
        self.assertRegex(log, r'\n\S+Z 127\.0\.0\.1 "/health\?mark=logged" 200 [0-9.]+ ms\n')
        self.assertRegex(log, r'\n\S+Z 127\.0\.0\.1 "/health\?mark=unfinished" closed [0-9.]+ ms\n')
        # and the HTTP library's own word of it, as a line of the log
        self.assertRegex(log, r'\n\S+Z http: Connection was closed by remote side with incomplete request\.\n')

    def test_searchd_on_a_unix_socket(self):
        folder = tempfile.mkdtemp(prefix="tolvane-search-socket-", dir=self.dir)
        conf = Configuration(folder)
        conf.text = conf.text.replace(f"127.0.0.1:{conf.port}:mysql41", f"{folder}/searchd.sock:mysql41")
        conf.build()
        try:
            with SearchServer(["--config", conf.path], folder) as server:
                self.assertEqual(server.names(q="брат"), ["Кино\\Брат 2.avi"])
        finally:
            conf.stop()

    def test_a_stopped_searchd_is_503_and_a_started_one_is_found(self):
        folder = tempfile.mkdtemp(prefix="tolvane-search-down-", dir=self.dir)
        conf = Configuration(folder)
        conf.build()
        # one worker, whose connection to searchd is the one broken by the restart
        with SearchServer(["--config", conf.path, "--threads", "1"], folder) as server:
            self.assertEqual(server.names(q="брат"), ["Кино\\Брат 2.avi"])
            conf.stop()
            for target in ("/api/search?q=брат", "/?q=брат", "/health"):
                status, _, body = server.request(target.replace("брат", "%D0%B1%D1%80%D0%B0%D1%82"))
                self.assertEqual(status, 503, target)
                self.assertNotIn(b"Can't connect", body)
            conf.start()
            self.assertEqual(server.names(q="брат"), ["Кино\\Брат 2.avi"])
            self.assertEqual(server.request("/health")[0], 200)
        # and the server started while searchd was down finds it once it is up
        conf.stop()
        with SearchServer(["--config", conf.path], folder) as server:
            self.assertEqual(server.request("/health")[0], 503)
            conf.start()
            self.assertEqual(server.names(q="брат"), ["Кино\\Брат 2.avi"])
        conf.stop()


class BoundsTest(unittest.TestCase):
    """What the server holds for how long: a searchd that never answers costs one worker for a bounded time,
    requests beyond the workers and the queue are answered 503 at once, and idle connections hold no worker."""

    def test_the_pool_is_bounded_and_idle_connections_hold_no_worker(self):
        folder = tempfile.mkdtemp(prefix="tolvane-search-bounds-")
        self.addCleanup(shutil.rmtree, folder, True)
        conf = Configuration(folder)
        conf.write()
        # searchd's port taken by a listener that accepts and never says a word
        silent = socket.socket()
        silent.bind(("127.0.0.1", 0))
        silent.listen(64)
        self.addCleanup(silent.close)
        stuck = os.path.join(folder, "stuck.conf")
        with open(stuck, "w", encoding="utf-8") as f:
            f.write(conf.text.replace(f"127.0.0.1:{conf.port}:mysql41", f"127.0.0.1:{silent.getsockname()[1]}:mysql41"))
        with SearchServer(["--config", stuck, "--threads", "1", "--queue", "1"], folder) as server:
            # connections that sent a request and wait, kept alive, hold no worker
            idle = [http.client.HTTPConnection("127.0.0.1", server.port, timeout=10) for _ in range(8)]
            for connection in idle:
                connection.request("GET", "/style.css")
                connection.getresponse().read()
            answers = []

            def ask():
                start = time.monotonic()
                status = server.request("/api/search?q=x")[0]
                answers.append((status, time.monotonic() - start))

            threads = [threading.Thread(target=ask) for _ in range(6)]
            for thread in threads:
                thread.start()
                time.sleep(0.05)
            for thread in threads:
                thread.join()
            statuses = sorted(status for status, _ in answers)
            # one searching, one waiting: each 503 when searchd's greeting does not come in time; the rest at once
            self.assertEqual(statuses, [503] * 6)
            quick = [seconds for _, seconds in answers if seconds < 1]
            self.assertGreaterEqual(len(quick), 4, answers)
            self.assertTrue(all(seconds < 8 for _, seconds in answers), answers)
            for connection in idle:
                connection.request("GET", "/style.css")
                self.assertEqual(connection.getresponse().status, 200)
                connection.close()
            # a client gone while its search waits on searchd, its connection reset
            with socket.create_connection(("127.0.0.1", server.port)) as raw:
                raw.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                raw.sendall(b"GET /api/search?q=gone HTTP/1.1\r\nHost: x\r\n\r\n")
                time.sleep(0.2)
            self.assertIn('"/api/search?q=gone" closed', server.log_holding('"/api/search?q=gone" closed'))
            # stopped while a search waits on searchd: that search is answered, then the server ends
            thread = threading.Thread(target=ask)
            thread.start()
            time.sleep(0.3)
            server.process.terminate()
            thread.join()
            self.assertEqual(answers[-1][0], 503)
            self.assertEqual(server.process.wait(timeout=20), 0)


class MirrorTest(unittest.TestCase):
    """A master over two agents that mirror one database: with one stopped under load, every page is answered."""

    def test_stopping_a_mirror_under_load_fails_no_page(self):
        require("indexer", "searchd")
        folder = tempfile.mkdtemp(prefix="tolvane-search-mirror-")
        self.addCleanup(shutil.rmtree, folder, True)
        agents = []
        for name in ("m1", "m2"):
            sub = os.path.join(folder, name)
            os.mkdir(sub)
            conf = Configuration(sub)
            conf.listen_api()
            conf.build()
            self.addCleanup(conf.stop)
            agents.append(conf)
        master = os.path.join(folder, "master.conf")
        port = free_port()
        with open(master, "w", encoding="utf-8") as f:
            f.write(f"index mirrored\n{{\n\ttype = distributed\n\tagent = 127.0.0.1:{agents[0].api}|"
                    f"127.0.0.1:{agents[1].api}:shares\n\tha_strategy = nodeads\n}}\n"
                    f"searchd\n{{\n\tlisten = 127.0.0.1:{port}:mysql41\n\tha_ping_interval = 500\n"
                    f"\tlog = {folder}/master.log\n\tquery_log = {folder}/master-query.log\n"
                    f"\tpid_file = {folder}/master.pid\n\tbinlog_path =\n}}\n")
        master_searchd = Searchd(master, folder, port)
        self.addCleanup(master_searchd.stop)
        sample = os.path.join(agents[0].folder, "sample-shares.dat")
        with SearchServer(["--config", master, "--database", f"mirrored=ru_RU.UTF-8:{sample}",
                           "--settings", f"mirrored={agents[0].path}:shares"], folder) as server:
            self.assertEqual(server.names(q="брат"), ["Кино\\Брат 2.avi"])
            # searchd makes no snippets of an index served by agents: the words are marked all the same
            self.assertEqual(server.api(q="брат")[1]["results"][0]["marked"], "Кино\\<mark>Брат</mark> 2.avi")
            failures, answered, stop = [], [0], threading.Event()

            def load():
                while not stop.is_set():
                    status, answer = server.api(q="брат")
                    if status != 200 or answer["errors"] or len(answer["results"]) != 1:
                        failures.append((status, answer))
                    answered[0] += 1

            threads = [threading.Thread(target=load) for _ in range(4)]
            for thread in threads:
                thread.start()
            time.sleep(0.5)
            agents[0].stop()
            time.sleep(3)
            stop.set()
            for thread in threads:
                thread.join()
            self.assertGreater(answered[0], 50)
            self.assertEqual(failures, [], [f[1].get("errors") for f in failures[:3]] + [l for l in open(server.log).read().splitlines() if "database mirrored" in l][:5])


class CommandLineTest(unittest.TestCase):
    """What the server says when it cannot start, and its statuses."""

    def test_statuses_and_reports(self):
        folder = tempfile.mkdtemp(prefix="tolvane-search-cli-")
        self.addCleanup(shutil.rmtree, folder, True)
        good = Configuration(folder)
        good.write()
        no_listener = os.path.join(folder, "no-listener.conf")
        with open(no_listener, "w") as f:
            f.write(good.text.replace(f"127.0.0.1:{good.port}:mysql41", "127.0.0.1:9312"))
        bad_charset = os.path.join(folder, "bad-charset.conf")
        with open(bad_charset, "w") as f:
            f.write("index x\n{\n\tcharset_table = a..\n}\n")
        for args, status, said in [
                ([], 2, "a command is needed"),
                (["-h"], 0, "Usage: tolvane-search COMMAND"),
                (["--help"], 0, "Usage: tolvane-search COMMAND"),
                (["serve", "-h"], 0, "Usage: tolvane-search serve"),
                (["serve", "--config"], 2, "--config needs a value"),
                (["serve", f"--config={no_listener}"], 1, "searchd has no SphinxQL listener"),
                (["serve", "--config", good.path, "--threads", "x"], 2, "--threads takes a number from 1, not \"x\""),
                (["serve", "--config", good.path, "--threads=3x"], 2, "--threads takes a number from 1, not \"3x\""),
                (["serve", "--config", good.path, "--database", "x"], 2, "--database takes INDEX=LOCALE:PATH"),
                (["serve", "--config", good.path, "--settings", "=x"], 2, "--settings takes INDEX=CONFIG:NAME"),
                (["serve", "--config", good.path, "--listen", "127.0.0.1:70000"], 2, "--listen takes HOST:PORT"),
                (["serve", "--config", good.path, "--listen", "nosuchhost.invalid:8080"], 1,
                 "cannot resolve nosuchhost.invalid"),
                (["serve", "--config", good.path, "--"], 1, 'no configuration has an index "--"'),
                (["serve", "--config", good.path, "--listen", ":8080"], 1, "cannot resolve"),
                (["serve", "--config", good.path, "--listen", "[::1:8080"], 1, "cannot resolve [::1"),
                (["query", "--config", good.path, "shares"], 2, "expected --config SPHINX_CONF INDEX TEXT"),
                (["query"], 2, "expected --config SPHINX_CONF INDEX TEXT"),
                (["query", "--marking=1"], 2, "no option --marking"),
                (["query", "--config", os.path.join(folder, "none.conf"), "shares", "x"], 1, "cannot read"),
                (["query", "--config", good.path, "nosuch", "x"], 1, 'no index "nosuch"'),
                (["query", "--config", bad_charset, "x", "y"], 1, "charset_table: cannot read the entry"),
                (["query", "--config", good.path, "--field", "title", "shares", "x"], 2, "--field is any, name"),
                (["query", "--config", good.path, "shares", b"\xff"], 1, "the text is not valid UTF-8"),
                (["query", "--config", good.path, "shares", "x" * 257], 1, "longer than 256 characters"),
                (["frobnicate"], 2, "no command frobnicate"),
                (["serve"], 2, "--config names the Sphinx configuration"),
                (["serve", "--config", good.path, "--threads", "0"], 2, "--threads takes a number from 1"),
                (["serve", "--config", good.path, "--listen", "nowhere"], 2, "--listen takes HOST:PORT"),
                (["serve", "--config", good.path, "--frob"], 2, "no option --frob"),
                (["serve", "--config", no_listener], 1, "searchd has no SphinxQL listener"),
                (["serve", "--config", os.path.join(folder, "none.conf")], 1, "cannot read the configuration"),
                (["serve", "--config", good.path, "nosuchindex"], 1, 'no configuration has an index "nosuchindex"'),
                (["query", "--config", good.path, "shares_cjk", "Metall 写真"], 0, "(metall | metall*) 写 真"),
                (["query", "--config", good.path, "--marking", "shares", "луч ме"], 0, "луч* ме"),
                (["query", "--config", good.path, "shares", "!!"], 0, ""),
                (["serve", "--help"], 0, "Usage: tolvane-search serve"),
                (["--version"], 0, "tolvane-search "),
        ]:
            with self.subTest(args=args):
                code, out, err = run_server(*args)
                self.assertEqual(code, status, out + err)
                self.assertIn(said, out + err)
        # the listening port taken: one report, status 1
        with SearchServer(["--config", good.path], folder) as server:
            code, _, err = run_server("serve", "--config", good.path, "--listen", f"127.0.0.1:{server.port}")
            self.assertEqual(code, 1)
            self.assertIn("cannot listen on 127.0.0.1", err)
        # on IPv6 too
        port = free_port()
        server = SearchServer(["--config", good.path, "--listen", f"[::1]:{port}"], folder, probe=("::1", port))
        self.assertEqual(server.stop(), 0)
        # SIGTERM and SIGINT stop it cleanly
        for stop in (signal.SIGTERM, signal.SIGINT):
            server = SearchServer(["--config", good.path], folder)
            server.process.send_signal(stop)
            self.assertEqual(server.process.wait(timeout=20), 0)


if __name__ == "__main__":
    servers.main(__name__)
