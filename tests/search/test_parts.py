"""Configurations written by tolvane-search sphinx-conf, indexed and served against a real searchd: databases of
every code page whole and in parts, parts at their edges, a database that grew since its configuration was
written, and a database in eight parts that must answer every query as one index over the whole does.

Run by CTest (TOLVANE_COMMAND and TOLVANE_SEARCH_COMMAND name the built programs). Where indexer, indextool or
searchd are missing, the test fails if they could be installed (root: tools/run-tests installs them) and is
skipped otherwise.
"""
import os
import random
import shutil
import subprocess
import tempfile
import unittest

from searchserver import SearchServer, run_server, server_command, unique_hash
from searchd import ENV, Searchd, free_port
import servers  # tests/sphinx, on the path through searchserver
import sharedb
from servers import require
from test_sphinx import NAMES
from tolvane_run import command, environment


def write_database(path, code_page, names, first_hash=0, mode="wb"):
    """A database of the names in the code page, record k shared by "nickK" with a hash text of its own."""
    with open(path, mode) as f:
        for number, text in enumerate(names, first_hash + 1):
            stored = text if isinstance(text, bytes) else sharedb.encode(text, code_page)
            f.write(sharedb.record(b"nick%04d" % number, unique_hash(number), stored))
    return path


class Generated:
    """A configuration that tolvane-search sphinx-conf writes into a folder of its own for the databases
    ({name: (locale, path)}), in parts or whole; build() indexes it and starts its searchd."""

    def __init__(self, folder, databases, parts=1):
        self.folder, self.port = folder, free_port()
        os.makedirs(folder, exist_ok=True)
        converter = command()
        if len(converter) != 1:
            raise unittest.SkipTest("TOLVANE_COMMAND is a command of several words, not a converter's path")
        status, out, err = run_server("sphinx-conf", "--parts", str(parts), "--data", folder, "--listen",
                                      f"127.0.0.1:{self.port}", "--converter", converter[0],
                                      *(f"{name}={locale}:{path}" for name, (locale, path) in databases.items()))
        if status != 0:
            raise AssertionError(f"sphinx-conf: status {status}: {err}")
        self.path = os.path.join(folder, "sphinx.conf")
        with open(self.path, "w", encoding="utf-8") as f:
            f.write(out)
        self.searchd = None

    def build(self):
        """Every index and the shared IDF of each database in parts (tolvane-search index), and searchd, which
        ends with the test."""
        proc = subprocess.run(server_command() + ["index", "--config", self.path], stdin=subprocess.DEVNULL,
                              capture_output=True, env=environment(PATH=ENV["PATH"]), cwd=self.folder, timeout=300)
        if proc.returncode != 0:
            raise AssertionError(f"tolvane-search index: status {proc.returncode}:\n"
                                 f"{proc.stderr.decode(errors='replace')}")
        self.searchd = Searchd(self.path, self.folder, self.port)

    def stop(self):
        if self.searchd:
            self.searchd.stop()
            self.searchd = None


def serve_whole_and_parted(cls, whole, parted, parts):
    """Both configurations written in cls.dir (whole: {name: (locale, path)}, parted: the same in so many
    parts), built, each with its searchd, and one server over both, as cls.whole, cls.parted and cls.server,
    stopped with the class."""
    cls.whole = Generated(os.path.join(cls.dir, "whole"), whole)
    cls.parted = Generated(os.path.join(cls.dir, "parted"), parted, parts=parts)
    for conf in (cls.whole, cls.parted):
        conf.build()
        cls.addClassCleanup(conf.stop)
    cls.server = SearchServer(["--config", cls.whole.path, "--config", cls.parted.path], cls.dir)
    cls.addClassCleanup(cls.server.stop)


def every_page(server, **query):
    """(total, records as (record, name) on every page in their order) of a query through the API."""
    status, answer = server.api(page=1, **query)
    if status != 200 or answer["errors"]:
        raise AssertionError(f"{query}: {status} {answer}")
    found = [(r["record"], r["name"]) for r in answer["results"]]
    for page in range(2, answer["pages"] + 1):
        _, more = server.api(page=page, **query)
        found += [(r["record"], r["name"]) for r in more["results"]]
    return answer["total"], found


class SphinxConfCommandLineTest(unittest.TestCase):
    """What sphinx-conf refuses, each with its argument and before anything is written, and where it finds the
    converter; no searchd needed."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="tolvane-conf-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.db = write_database(os.path.join(self.dir, "a.dat"), 1252, ["one.txt", "two.txt"])

    def test_what_it_refuses(self):
        db, missing = self.db, os.path.join(self.dir, "none.dat")
        usage = [  # the command line itself: status 2 and its usage
            (["--parts", "257", f"a=C:{db}"], "--parts takes a number from 1 to 256"),
            (["--parts", "0", f"a=C:{db}"], "--parts takes a number from 1, not \"0\""),
            (["--listen", "9306", f"a=C:{db}"], '--listen takes HOST:PORT, not "9306"'),
            (["--listen", ":9306", f"a=C:{db}"], '--listen takes HOST:PORT, not ":9306"'),
            (["--listen", "host:65536", f"a=C:{db}"], '--listen takes HOST:PORT, not "host:65536"'),
            (["--listen", "host:x", f"a=C:{db}"], '--listen takes HOST:PORT, not "host:x"'),
            ([], "name the databases: NAME=LOCALE:PATH"),
        ]
        for args, message in usage:
            with self.subTest(args=args):
                status, out, err = run_server("sphinx-conf", "--data", self.dir, *args)
                self.assertEqual((status, out), (2, ""), err)
                self.assertEqual(err, f"tolvane-search: {message}\nTry 'tolvane-search sphinx-conf --help'.\n")
        # the databases and folders: status 1, every problem said at once
        status, out, err = run_server(
            "sphinx-conf", "--data", missing, "--converter", "Tol\nvane", "--parts", "2", f"a=C:{db}", "nothing",
            "b:C=x", f"my-db=C:{db}", f"c=ru RU:{db}", "d=C:a\nb", f"a=C:{db}", f"e=C:{missing}", f"f=C:{self.dir}")
        self.assertEqual((status, out), (1, ""), err)
        self.assertEqual(err.splitlines(), [
            "tolvane-search: no configuration is written:",
            f"  --data {missing}: no such folder; make it first",
            "  --converter: a path of a Sphinx configuration is one line",
            "  nothing: expected NAME=LOCALE:PATH",
            "  b:C=x: expected NAME=LOCALE:PATH",
            f"  my-db=C:{db}: a database's name is its index's: letters, digits and underscores, not a digit first",
            f"  c=ru RU:{db}: a locale's name holds letters, digits and _ - . @ alone",
            "  d=C:a",
            "b: a path of a Sphinx configuration is one line",
            "  d=C:a",
            f"b: {os.getcwd()}/a",
            "b is no database file that can be read",
            f"  a=C:{db}: another database has an index of this name",
            f"  e=C:{missing}: {missing} is no database file that can be read",
            f"  f=C:{self.dir}: {self.dir} is no database file that can be read",
        ])

    def test_the_converter_beside_it_or_on_the_path(self):
        program = server_command()
        if len(program) != 1:
            raise unittest.SkipTest("TOLVANE_SEARCH_COMMAND is a command of several words")
        alone = os.path.join(self.dir, "bin", "tolvane-search")
        os.mkdir(os.path.dirname(alone))
        shutil.copy(program[0], alone)
        for run, options, converter in (
                ([os.path.abspath(program[0])], [], os.path.join(os.path.dirname(os.path.abspath(program[0])),
                                                                 "Tolvane")),
                ([alone], [], "Tolvane"),
                ([alone], ["--converter", "Tolvane-2"], "Tolvane-2"),  # looked for on the PATH
                ([alone], ["--converter", "bin/../Tolvane"], os.path.join(self.dir, "Tolvane"))):  # from here
            with self.subTest(converter=converter):
                proc = subprocess.run(run + ["sphinx-conf", "--data", self.dir, *options, f"a=en_US.CP1252:{self.db}"],
                                      capture_output=True, env=environment(), timeout=30, cwd=self.dir)
                self.assertEqual(proc.returncode, 0, proc.stderr)
                self.assertIn(f"xmlpipe_command\t\t= LC_ALL=en_US.CP1252 {converter} {self.db}\n",
                              proc.stdout.decode())


class EveryCodePageTest(unittest.TestCase):
    """The databases of names in every code page, each configured whole and in three parts of the same file;
    one server over both searchd."""

    @classmethod
    def setUpClass(cls):
        require("indexer", "indextool", "searchd")
        cls.dir = tempfile.mkdtemp(prefix="tolvane-parts-")
        cls.addClassCleanup(shutil.rmtree, cls.dir, True)
        files = {cp: write_database(os.path.join(cls.dir, f"names{cp}.dat"), cp, names)
                 for cp, (names, _) in NAMES.items()}
        serve_whole_and_parted(cls, {f"whole{cp}": (f"en_US.CP{cp}", path) for cp, path in files.items()},
                               {f"parted{cp}": (f"en_US.CP{cp}", path) for cp, path in files.items()}, 3)

    def test_every_record_is_found_by_its_number_in_the_whole_database(self):
        for cp, (names, _) in NAMES.items():
            for db in (f"whole{cp}", f"parted{cp}"):
                for number in range(1, len(names) + 1):
                    with self.subTest(db=db, record=number):
                        _, answer = self.server.api(q=f"nick{number:04d}", field="nick", db=db)
                        self.assertEqual([(r["database"], r["record"], r["nick"]) for r in answer["results"]],
                                         [(db, number, f"nick{number:04d}")])
                        self.assertEqual(answer["total"], 1)

    def test_parts_find_what_the_whole_finds(self):
        for cp, (names, queries) in NAMES.items():
            found = 0
            for typed, _ in queries:
                with self.subTest(cp=cp, typed=typed):
                    whole = every_page(self.server, q=typed, field="name", db=f"whole{cp}")
                    self.assertEqual(every_page(self.server, q=typed, field="name", db=f"parted{cp}"), whole)
                    found += bool(whole[0])
            # most of the queries find names (not those the server's rule sends otherwise: two letters find the
            # word alone)
            self.assertGreater(found, len(queries) // 2, cp)

    def test_all_databases_at_once_are_named_each_as_one(self):
        # record 1 of every database: the same file (hash text), on each page one result with the others beside it
        found = []
        for page in (1, 2):
            _, answer = self.server.api(q="nick0001", field="nick", page=page)
            self.assertEqual((answer["total"], len(answer["results"])), (2 * len(NAMES), 1))
            result = answer["results"][0]
            found += [(result["database"], result["record"])] + [(a["database"], a["record"]) for a in result["also"]]
        self.assertEqual(sorted(found), sorted((f"{kind}{cp}", 1) for kind in ("whole", "parted") for cp in NAMES))


class EdgesTest(unittest.TestCase):
    """Parts at their edges, each database's every record found once by a word that every name holds."""

    CASES = [  # name, records, parts, stray bytes after the last record
        ("uneven", 10, 3, 0),  # not a multiple: the last part takes the rest
        ("fewer", 2, 4, 0),  # fewer records than parts: parts of none
        ("empty", 0, 3, 0),
        ("stray", 10, 3, 100),  # a tail shorter than a record is no record
        ("one", 7, 1, 0),
    ]

    @classmethod
    def setUpClass(cls):
        require("indexer", "indextool", "searchd")
        cls.dir = tempfile.mkdtemp(prefix="tolvane-edges-")
        cls.addClassCleanup(shutil.rmtree, cls.dir, True)
        confs = []
        for name, records, parts, stray in cls.CASES:
            path = write_database(os.path.join(cls.dir, f"{name}.dat"), 1251,
                                  [f"Песня {name} {n:02d}.mp3" for n in range(1, records + 1)])
            with open(path, "ab") as f:
                f.write(b"\xff" * stray)
            confs.append(Generated(os.path.join(cls.dir, name), {name: ("ru_RU.UTF-8", path)}, parts=parts))
        # A database that grows after its configuration is written: its last part takes what was added.
        grown = write_database(os.path.join(cls.dir, "grown.dat"), 1251, [f"Песня grown {n:02d}.mp3"
                                                                         for n in range(1, 7)])
        confs.append(Generated(os.path.join(cls.dir, "grown"), {"grown": ("ru_RU.UTF-8", grown)}, parts=3))
        write_database(grown, 1251, [f"Песня grown {n:02d}.mp3" for n in range(7, 12)], first_hash=6, mode="ab")
        for conf in confs:
            conf.build()
            cls.addClassCleanup(conf.stop)
        cls.server = SearchServer([arg for conf in confs for arg in ("--config", conf.path)], cls.dir)
        cls.addClassCleanup(cls.server.stop)

    def test_every_record_once_by_its_number(self):
        for name, records, parts, _ in self.CASES + [("grown", 11, 3, 0)]:
            with self.subTest(name=name, records=records, parts=parts):
                total, found = every_page(self.server, q="песня", db=name)
                self.assertEqual(total, records)
                self.assertEqual(sorted(found), [(n, f"Песня {name} {n:02d}.mp3") for n in range(1, records + 1)])
                # and one record alone, found in its part
                if records:
                    self.assertEqual(every_page(self.server, q=f"{name} {records:02d}", db=name),
                                     (1, [(records, f"Песня {name} {records:02d}.mp3")]))


# The words of the names of the database in parts. searchd looks a start of a word up as the words it starts, and
# merges those of them with few hits (256 or fewer, or in fewer than 32 names) into one list, counting them as
# one term; each part decides that by its own counts. A start whose words are all rare or all common, in every part
# as in the whole, is weighed by the shared IDF as one index weighs it; one of a word rare in a part but not in the
# whole is weighed otherwise, and only its records and total are those of one index. So: stems with endings, each
# word rare (in about 50 names of 3,000); one word in every name, common in every part; and one in a fifth of the
# names, common in the whole and rare in each part.
STEMS = ("metal metro meter lumen lunar lucid фильм сериал музык альбом песн концерт фото отпуск летн зимн "
         "holid summ wint conc").split()
ENDINGS = ("", "s", "ic", "ing", "ova", "ами", "ы", "ный", "ist", "er")


def names_in_parts(count, seed=20270103):
    rng = random.Random(seed)
    words = [stem + ending for stem in STEMS for ending in ENDINGS]
    names = []
    for number in range(count):
        name = rng.sample(words, rng.randint(1, 4)) + ["track"] + (["mixed"] if number % 5 == 0 else [])
        rng.shuffle(name)
        names.append(rng.choice(["", "Music\\", "Видео\\"]) + rng.choice([" ", "_", ".", " - "]).join(name) +
                     "." + rng.choice(["mp3", "avi", "jpg", "doc"]))
    return names


class AsOneIndexTest(unittest.TestCase):
    """A database of 3,000 names in eight parts with their shared IDF, against the same file as one index: every
    query the same total and the same records; the same first page in the same order but where a word is rare in
    the parts and common in the whole."""

    QUERIES = [  # typed, field, whether the first page is that of one index
        ("track", "any", True),  # in every name: more than searchd keeps of one query's matches (1,000)
        ("metal", "any", True),  # a word and the words it starts
        ("met", "any", True),
        ("фильм", "name", True),
        ("lunar концерт", "any", True),
        ('"track metal"', "any", True),
        ("музыкы песн", "name", True),
        ("avi", "ext", True),
        ("nick2999", "nick", True),
        ("metalic track", "any", True),
        ("nowhere", "any", True),
        ("mixed", "any", False),  # common in the whole, rare in each part
        ("mixed lunar", "any", False),
    ]

    @classmethod
    def setUpClass(cls):
        require("indexer", "indextool", "searchd")
        cls.dir = tempfile.mkdtemp(prefix="tolvane-one-")
        cls.addClassCleanup(shutil.rmtree, cls.dir, True)
        path = write_database(os.path.join(cls.dir, "large.dat"), 1251, names_in_parts(3000))
        serve_whole_and_parted(cls, {"whole": ("ru_RU.UTF-8", path)}, {"parted": ("ru_RU.UTF-8", path)}, 8)

    def test_the_same_answer_as_one_index(self):
        for typed, field, first_page in self.QUERIES:
            with self.subTest(typed=typed, field=field):
                _, whole = self.server.api(q=typed, field=field, db="whole")
                _, parted = self.server.api(q=typed, field=field, db="parted")
                for key in ("total", "shown", "pages", "errors"):
                    self.assertEqual(parted[key], whole[key], key)
                all_whole = every_page(self.server, q=typed, field=field, db="whole")
                all_parted = every_page(self.server, q=typed, field=field, db="parted")
                if first_page:
                    self.assertEqual([(r["record"], r["name"]) for r in parted["results"]],
                                     [(r["record"], r["name"]) for r in whole["results"]])
                    self.assertEqual(all_parted, all_whole)
                elif whole["total"] <= whole["shown"]:
                    self.assertEqual(sorted(all_parted[1]), sorted(all_whole[1]))
        # the queries decide something: the word in every name is over what searchd keeps, and words are found
        _, common = self.server.api(q="track", db="whole")
        self.assertEqual((common["total"], common["shown"]), (3000, 1000))
        self.assertGreater(self.server.api(q="фильм", db="whole")[1]["total"], 100)

    def test_a_query_over_both_databases_merges_them_by_weight(self):
        _, both = self.server.api(q="lunar")
        self.assertEqual(both["total"], 2 * self.server.api(q="lunar", db="whole")[1]["total"])
        # the best records of both, of equal weights, next to one another (ties go by database, then record): on
        # the page, one result each, the same file (hash text) in the other database beside it
        _, whole = self.server.api(q="lunar", db="whole")
        best = both["results"][0]
        self.assertEqual((best["database"], best["record"]), ("whole", whole["results"][0]["record"]))
        self.assertEqual([(a["database"], a["record"]) for a in best["also"]], [("parted", best["record"])])


if __name__ == "__main__":
    servers.main(__name__)
