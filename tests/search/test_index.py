"""tolvane-search index with Sphinx's own indexer, indextool and searchd: configurations written by sphinx-conf
built whole and in parts, each index holding the records of its part; the IDF of a database's parts; progress on
a terminal and on a pipe; indexes that fail (a database gone, a setting indexer refuses, a converter that gives
less than it is given, indextool failing) reported with what was said, the others built and the failed ones left
as they were; searchd rotating rebuilt indexes in, and never a failed one; the command line.

Run by CTest (TOLVANE_COMMAND and TOLVANE_SEARCH_COMMAND name the built programs). Where indexer, indextool or
searchd are missing, the test fails if they could be installed (root: tools/run-tests installs them) and is
skipped otherwise.
"""
import fcntl
import hashlib
import os
import pty
import re
import select
import shlex
import shutil
import signal
import stat
import struct
import subprocess
import tempfile
import termios
import time
import unittest

from searchserver import run_server, server_command
from searchd import ENV, Searchd, connect, free_port, run_batch
import servers  # tests/sphinx, on the path through searchserver
from servers import require
import sharedb
from tolvane_run import command, environment

RECORD = sharedb.RECORD_SIZE


def append_records(path, first, count):
    """Records first to first + count - 1 at the end of the database, each named by its number."""
    with open(path, "ab") as f:
        for n in range(first, first + count):
            f.write(sharedb.record(b"nick", sharedb.encode(f"T{n:038d}", 1252), sharedb.encode(f"file {n}.txt", 1252)))


def read(path, mode="rb"):
    with open(path, mode) as f:
        return f.read()


def sha(path):
    return hashlib.sha256(read(path)).hexdigest()


def executable(path, text):
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)
    return path


class Folder:
    """A folder of databases, configurations written by sphinx-conf for them, and their indexes, removed with the
    test; the folder for temporary files of the runs inside it, so that what a run leaves there shows."""

    def __init__(self, test):
        self.path = tempfile.mkdtemp(prefix="tolvane-index-")
        test.addCleanup(shutil.rmtree, self.path, True)
        self.temporary = self.file("tmp")
        os.mkdir(self.temporary)

    def file(self, name):
        return os.path.join(self.path, name)

    def database(self, name, count):
        path = self.file(f"{name}.dat")
        open(path, "wb").close()
        append_records(path, 1, count)
        return path

    def configuration(self, parts, names, converter=None, name="sphinx.conf", edit=None):
        """sphinx-conf's configuration of the databases named (each NAME.dat of the folder), changed by edit (a
        function of its text)."""
        converter = converter or command()[-1]
        status, text, err = run_server("sphinx-conf", "--parts", str(parts), "--data", self.path, "--listen",
                                       f"127.0.0.1:{free_port()}", "--converter", converter,
                                       *[f"{n}=en_US.CP1252:{self.file(n + '.dat')}" for n in names])
        if status != 0:
            raise AssertionError(f"sphinx-conf: {err}")
        path = self.file(name)
        with open(path, "w", encoding="utf-8") as f:
            f.write(edit(text) if edit else text)
        return path

    def index(self, *args, timeout=180, temporary=None):
        """(status, standard error) of tolvane-search index with the arguments; its standard output is empty."""
        proc = subprocess.run(server_command() + ["index", *args], stdin=subprocess.DEVNULL, capture_output=True,
                              env=environment(TMPDIR=temporary or self.temporary), cwd=self.path, timeout=timeout)
        if proc.stdout:
            raise AssertionError(f"standard output: {proc.stdout!r}")
        return proc.returncode, proc.stderr.decode(errors="replace")

    def index_on_terminal(self, *args, columns=60, rows=24, timeout=180):
        """(status, what the terminal of its standard error received) of tolvane-search index."""
        master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
        proc = subprocess.Popen(server_command() + ["index", *args], stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=slave, env=environment(TMPDIR=self.temporary),
                                cwd=self.path)
        os.close(slave)
        received, deadline = b"", time.monotonic() + timeout
        while time.monotonic() < deadline:
            if not select.select([master], [], [], 1)[0]:
                if proc.poll() is not None:
                    break
                continue
            try:
                chunk = os.read(master, 65536)
            except OSError:  # EIO: the program has closed the terminal
                break
            if not chunk:
                break
            received += chunk
        os.close(master)
        return proc.wait(timeout=60), received.decode(errors="replace")

    def leftovers(self):
        """Files of a build that a run leaves behind: staged files, rotations waiting, dictionary dumps, temporary
        files."""
        staged = re.compile(r"\.(building|new)(\.|$)|\.dict$")
        return sorted(name for name in os.listdir(self.path) if staged.search(name)) + os.listdir(self.temporary)


def documents(conf, index_path):
    """The documents of an index by its header (indextool --dumpheader)."""
    proc = subprocess.run(["indextool", "--config", conf, "--dumpheader", index_path + ".sph"], capture_output=True,
                          env=ENV, timeout=60)
    found = re.search(rb"^total-documents: (\d+)$", proc.stdout, re.M)
    if not found:
        raise AssertionError(f"indextool --dumpheader {index_path}: {proc.stdout[-500:]!r}")
    return int(found.group(1))


def idf_terms(data):
    """An IDF file of indextool --buildidf (Sphinx 2.2) as {hash of a term: its documents}, and its documents: an
    int64 of the documents, then for each term the 64-bit FNV-1a hash of its text and its documents (uint32)."""
    terms = {}
    for at in range(8, len(data), 12):
        term, docs = struct.unpack("<QI", data[at:at + 12])
        terms[term] = docs
    return terms, struct.unpack("<q", data[:8])[0]


def fnv1a(text):
    """The hash by which searchd looks a term up in an IDF file."""
    value = 0xcbf29ce484222325
    for byte in text.encode():
        value = ((value ^ byte) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return value


def shared_words(conf, paths):
    """The words of the index files given that more than one of them holds, from their dictionaries (indextool
    --dumpdict), as {hash of the word: its documents summed}: those that their IDF needs, a word of one part being
    weighed by that part's own count."""
    parts = {}
    for path in paths:
        proc = subprocess.run(["indextool", "--config", conf, "--dumpdict", path + ".spi"], capture_output=True,
                              env=ENV, check=True, timeout=60)
        for word, docs in re.findall(rb"(?m)^([^,\n]+),(\d+),\d+,\d+$", proc.stdout):
            parts.setdefault(word.decode(), []).append(int(docs))
    return {fnv1a(word): sum(docs) for word, docs in parts.items() if len(docs) > 1}


def part_records(records, parts):
    """The records of each part of a database of so many records, as sphinx-conf cuts it."""
    return [records * k // parts - records * (k - 1) // parts for k in range(1, parts + 1)]


class IndexTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        require("indexer", "indextool", "searchd")

    def test_parts_hold_their_records_and_share_one_idf(self):
        folder = Folder(self)
        folder.database("office", 1000)
        with open(folder.file("office.dat"), "ab") as f:
            f.write(b"x" * 100)  # a tail short of a record, which is none
        folder.database("tiny", 2)  # fewer records than parts: a part of none
        conf = folder.configuration(3, ["office", "tiny"])
        status, err = folder.index("--config", conf)
        self.assertEqual(status, 0, err)
        # The IDF: the documents of all parts; the words of the parts' dictionaries found in several parts, and
        # the terms of queries that are starts of words found in several parts, their documents summed over them
        # ("100*": record 100 in the first part, 1000 in the last); no word of one part ("t...01", a hash text).
        for name, records, starts in (("office", 1000, {"fil*": 1000, "file*": 1000, "100*": 2}),
                                      ("tiny", 2, {"fil*": 2, "txt*": 2})):
            with self.subTest(name):
                paths = [folder.file(f"{name}_part{k}") for k in (1, 2, 3)]
                self.assertEqual([documents(conf, p) for p in paths], part_records(records, 3))
                terms, total = idf_terms(read(folder.file(f"{name}.idf")))
                words = shared_words(conf, paths)
                self.assertEqual(total, records)
                self.assertEqual({term: docs for term, docs in terms.items() if term in words}, words)
                self.assertEqual({term: terms.get(fnv1a(term)) for term in starts}, starts)
                self.assertNotIn(fnv1a(f"t{1:038d}"), terms)
                self.assertGreater(len(words), 1)
        idf = read(folder.file("office.idf"))
        self.assertEqual(folder.leftovers(), [])

        # Parts that find parts of words are sent every word as it is: their IDF is that of their words alone.
        infix = folder.configuration(3, ["office"], name="infix.conf", edit=lambda text: text.replace(
            "\tmin_prefix_len\t\t= 3\n\texpand_keywords\t\t= 1\n", "\tmin_infix_len\t\t= 3\n", 1))
        status, err = folder.index("--config", infix)
        self.assertEqual(status, 0, err)
        paths = [folder.file(f"office_part{k}") for k in (1, 2, 3)]
        self.assertEqual(idf_terms(read(folder.file("office.idf"))), (shared_words(infix, paths), 1000))
        status, err = folder.index("--config", conf)
        self.assertEqual(status, 0, err)
        # On a pipe: plain lines, a line as each part is built, one when a database is, and the summary; nothing of
        # indexer's own.
        self.assertNotIn("\r", err)
        self.assertNotIn("\x1b", err)
        self.assertRegex(err, r"(?m)^office  [\d,]+ of 1,000 records  \d+%  1 of 3 parts  \d:\d\d")
        self.assertRegex(err, r"(?m)^office  built: 1,000 records in 3 parts, \d:\d\d$")
        self.assertRegex(err, r"(?m)^tiny    built: 2 records in 3 parts, \d:\d\d$")
        self.assertRegex(err, r"built 2 databases in \d:\d\d\n  office  1,000 records  3 parts  \d:\d\d\n"
                              r"  tiny        2 records  3 parts  \d:\d\d\n$")
        self.assertNotIn("using config file", err)
        self.assertNotIn("collected", err)

        # One part built again: its IDF is still that of all three, the other parts as they were.
        before = {k: os.stat(folder.file(f"office_part{k}.sph")).st_mtime_ns for k in (1, 3)}
        status, err = folder.index("--config", conf, "office_part2", "--jobs", "1")
        self.assertEqual(status, 0, err)
        self.assertIn("built 1 database in", err)
        self.assertEqual(before, {k: os.stat(folder.file(f"office_part{k}.sph")).st_mtime_ns for k in (1, 3)})
        self.assertEqual(read(folder.file("office.idf")), idf)
        self.assertEqual(folder.leftovers(), [])

    def test_a_database_whole(self):
        folder = Folder(self)
        folder.database("home", 50)
        conf = folder.configuration(1, ["home"])
        status, err = folder.index("--config", conf, "home")
        self.assertEqual(status, 0, err)
        self.assertEqual(documents(conf, folder.file("home")), 50)
        self.assertFalse(os.path.exists(folder.file("home.idf")))  # one index: no IDF
        self.assertRegex(err, r"^home  built: 50 records, \d:\d\d\nbuilt 1 database in \d:\d\d\n"
                              r"  home  50 records  1 part  \d:\d\d\n$")

    def test_an_index_of_another_source_is_built_uncounted(self):
        # A feed that the converter wrote before, read by cat; the index's path relative, from the folder the
        # command runs in, as indexer takes it.
        folder = Folder(self)
        folder.database("home", 20)
        feed = folder.file("feed.xml")
        with open(feed, "wb") as f:
            subprocess.run(command() + [folder.file("home.dat")], stdout=f, env=environment(LC_ALL="en_US.CP1252"),
                           check=True, timeout=60)
        conf = folder.configuration(1, ["home"], edit=lambda text: text + (
            f"\nsource feed\n{{\n\ttype = xmlpipe2\n\txmlpipe_command = cat {feed}\n}}\n"
            "\nindex feed : tolvane_shares\n{\n\ttype = plain\n\tsource = feed\n\tpath = feed\n}\n"))
        status, err = folder.index("--config", conf, "feed")
        self.assertEqual(status, 0, err)
        self.assertEqual(documents(conf, folder.file("feed")), 20)
        self.assertRegex(err, r"^feed  built: 20 records, \d:\d\d\nbuilt 1 database in \d:\d\d\n")
        self.assertEqual(folder.leftovers(), [])

    def test_progress_on_a_terminal(self):
        folder = Folder(self)
        folder.database("big", 150000)
        folder.database("small", 10)
        conf = folder.configuration(3, ["big", "small"])
        status, shown = folder.index_on_terminal("--config", conf, "--jobs", "1", columns=60)
        self.assertEqual(status, 0, shown)
        # the lines of the databases at work rewritten in place, again and again
        self.assertGreater(len(re.findall(r"\r\x1b\[2A\x1b\[J", shown)), 2, shown)
        self.assertRegex(shown, r"big    [\d,]+ of 150,000 records  \d+%")
        self.assertIn("small  waiting", shown)
        self.assertIn("big    built: 150,000 records in 3 parts", shown)
        # every line within the terminal's 60 columns, less one so that the cursor stays on it
        for line in re.split(r"\r\n|\r\x1b\[\d+A\x1b\[J|\r\x1b\[J", shown):
            self.assertLessEqual(len(line), 59, line)
        self.assertRegex(shown, r"\r\x1b\[Jbuilt 2 databases in \d:\d\d\r\n")
        self.assertNotIn("using config file", shown)
        self.assertEqual(folder.leftovers(), [])

    def test_failed_indexes_are_reported_the_others_built_and_theirs_left_as_they_were(self):
        folder = Folder(self)
        for name in ("good", "gone", "bad", "nowhere"):
            folder.database(name, 300)
        conf = folder.configuration(3, ["good", "gone", "bad", "nowhere"])
        status, err = folder.index("--config", conf)
        self.assertEqual(status, 0, err)
        kept = {name: sha(folder.file(name)) for name in os.listdir(folder.path) if re.match(r"(gone|bad)_part", name)}
        # gone's file removed; a setting that indexer refuses in a part of bad; the folder of nowhere's index gone;
        # good grown
        os.remove(folder.file("gone.dat"))
        with open(conf, encoding="utf-8") as f:
            text = f.read()
        with open(conf, "w", encoding="utf-8") as f:
            f.write(text.replace("index bad_part2 : tolvane_shares\n{\n",
                                 "index bad_part2 : tolvane_shares\n{\n\tcharset_table = zzz\n")
                    .replace(f"path\t\t\t= {folder.file('nowhere_part')}", f"path\t\t\t= {folder.file('gone/nowhere_part')}"))
        append_records(folder.file("good.dat"), 301, 30)
        status, err = folder.index("--config", conf)
        self.assertEqual(status, 1, err)
        self.assertIn(f'tolvane-search: index gone_part1: its database "{folder.file("gone.dat")}" cannot be read '
                      f"(No such file or directory); indexer stored 0 documents:\n"
                      f"  tail: cannot open '{folder.file('gone.dat')}' for reading: No such file or directory\n", err)
        self.assertIn("tolvane-search: index bad_part2: indexer failed (status 1):\n"
                      "  FATAL: index 'bad_part2': 'charset_table': syntax error near 'zz'\n", err)
        self.assertIn("tolvane-search: index nowhere_part1: indexer failed (status 1):\n  FATAL: ", err)
        for name in ("gone", "bad", "nowhere"):
            self.assertIn(f"tolvane-search: {name}: not built; its indexes are left as they were\n", err)
        self.assertRegex(err, r"built 1 of 4 databases in \d:\d\d\n  good     330 records  3 parts  \d:\d\d\n"
                              r"  gone     failed\n  bad      failed\n  nowhere  failed\n$")
        self.assertEqual(sum(documents(conf, folder.file(f"good_part{k}")) for k in (1, 2, 3)), 330)
        self.assertEqual({name: sha(folder.file(name)) for name in kept}, kept)
        self.assertEqual(folder.leftovers(), [])
        # the failing part alone: its database's other parts, not built, are left as they were too
        status, err = folder.index("--config", conf, "bad_part2")
        self.assertEqual(status, 1, err)
        self.assertIn("tolvane-search: bad: not built; its indexes are left as they were\n", err)
        self.assertEqual({name: sha(folder.file(name)) for name in kept}, kept)
        self.assertEqual(folder.leftovers(), [])

    def test_a_source_that_gives_other_than_its_records_fails_its_count(self):
        # Converters whose status is 0 (and so indexer's) that give less or more than they are given, or a
        # database that grows while it is indexed.
        folder = Folder(self)
        real = shlex.quote(command()[-1])
        append_records(folder.file("five.dat"), 1, 5)

        def fake(name, script):
            path = os.path.join(folder.file(name), "Tolvane")
            os.mkdir(os.path.dirname(path))
            return executable(path, "#!/bin/sh\n" + script + "\n")

        less = fake("less", f'head -c {10 * RECORD} "$1" | exec {real} /dev/stdin')
        folder.database("short", 300)
        status, err = folder.index("--config", folder.configuration(3, ["short"], converter=less))
        self.assertEqual(status, 1, err)
        database = folder.file("short.dat")
        for part, first in ((1, 1), (2, 101), (3, 201)):
            self.assertIn(f'tolvane-search: index short_part{part}: indexer stored 10 documents, where its part of '
                          f'"{database}" holds 100 records (from record {first}):\n', err)
        self.assertNotIn("Broken pipe", err)  # the commands of the pipeline ended quietly when head had enough
        self.assertEqual(folder.leftovers(), [])
        more = fake("more", f"exec {real} {database}")  # the whole file, for each part
        # one at a time: each reads the file itself, which the converter opens for itself alone
        status, err = folder.index("--config", folder.configuration(3, ["short"], converter=more, name="more.conf"),
                                   "--jobs", "1")
        self.assertEqual(status, 1, err)
        self.assertIn(f'tolvane-search: index short_part2: indexer stored 300 documents, where its part of '
                      f'"{database}" holds 100 records (from record 101):\n', err)
        for records, converter, said in (
                (30, less, "stored 10 documents, where \"{}\" holds 30 records:"),
                (1, fake("none", f'head -c 0 "$1" | exec {real} /dev/stdin'),
                 "stored 0 documents, where \"{}\" holds 1 record:"),
                # grown by 5 records as it is read: from the 30 records when it started to the 35 at the end
                (30, fake("grows", f'cat {folder.file("five.dat")} >> "$1"; exec {real} "$1"'), ""),
                (30, fake("grows-less", f'cat {folder.file("five.dat")} >> "$1"; head -c {10 * RECORD} "$1" | '
                                        f'exec {real} /dev/stdin'),
                 "stored 10 documents, where \"{}\" holds 30 to 35 records:")):
            with self.subTest(converter=converter, records=records):
                path = folder.database("whole", records)
                for name in os.listdir(folder.path):
                    if name.startswith("whole.sp"):
                        os.remove(folder.file(name))
                conf = folder.configuration(1, ["whole"], converter=converter, name="whole.conf")
                status, err = folder.index("--config", conf)
                self.assertEqual(status, 1 if said else 0, err)
                if said:
                    self.assertIn(f"tolvane-search: index whole: indexer {said.format(path)}\n", err)
                self.assertEqual(os.path.exists(folder.file("whole.sph")), not said)

    def test_rotation_by_searchd(self):
        folder = Folder(self)
        folder.database("office", 300)
        folder.database("home", 300)
        conf = folder.configuration(3, ["office", "home"])
        status, err = folder.index("--config", conf)
        self.assertEqual(status, 0, err)
        port = int(re.search(r"listen\s*= 127\.0\.0\.1:(\d+):mysql41", read(conf, "r")).group(1))
        searchd = Searchd(conf, folder.path, port)
        self.addCleanup(searchd.stop)
        connection = connect(port)
        self.addCleanup(connection.close)

        def found(name):
            # each part on its own: its documents are numbered from 1, as the other parts' are
            total = 0
            for k in (1, 2, 3):
                meta = run_batch(connection, f"SELECT id FROM {name}_part{k} WHERE MATCH('file') LIMIT 1; SHOW META")
                total += int(dict(meta[1])["total_found"])
            return total

        def soon(name, count):
            """What searchd finds of a database once it holds count records and has rotated every part in (the
            parts rotate one by one), or after 20 seconds."""
            deadline = time.monotonic() + 20
            while (found(name) != count or folder.leftovers()) and time.monotonic() < deadline:
                time.sleep(0.1)
            return found(name)

        self.assertEqual((found("office"), found("home")), (300, 300))
        pid = read(folder.file("searchd.pid"), "r").strip()

        # Grown, built again and rotated in.
        append_records(folder.file("office.dat"), 301, 30)
        status, err = folder.index("--config", conf, "--rotate")
        self.assertEqual(status, 0, err)
        self.assertIn(f"searchd (pid {pid}) told to rotate in office, home\n", err)
        self.assertEqual(soon("office", 330), 330)

        # A part of office that fails: office stays as it is served, home is rotated in.
        append_records(folder.file("office.dat"), 331, 30)
        append_records(folder.file("home.dat"), 301, 30)
        with open(conf, encoding="utf-8") as f:
            text = f.read()
        part2 = f"tail -c +{100 * RECORD + 1} "
        with open(conf, "w", encoding="utf-8") as f:
            f.write(text.replace(part2 + folder.file("office.dat"), part2 + folder.file("missing.dat")))
        status, err = folder.index("--config", conf, "--rotate")
        self.assertEqual(status, 1, err)
        self.assertIn("tolvane-search: index office_part2: its database", err)
        self.assertIn(f"searchd (pid {pid}) told to rotate in home\n", err)
        self.assertEqual(soon("home", 330), 330)
        self.assertEqual(found("office"), 330)
        self.assertEqual(folder.leftovers(), [])
        # nothing built: searchd is not told
        status, err = folder.index("--config", conf, "--rotate", "office")
        self.assertEqual(status, 1, err)
        self.assertNotIn("told to rotate", err)

        # searchd gone: the new files wait for it, and it takes them when it starts.
        searchd.stop()
        append_records(folder.file("home.dat"), 331, 30)
        status, err = folder.index("--config", conf, "--rotate", "home")
        self.assertEqual(status, 1, err)
        self.assertIn(f'tolvane-search: searchd cannot be told to rotate the new indexes in: its pid_file '
                      f'"{folder.file("searchd.pid")}" names no process: is it running?\n', err)
        self.assertTrue(os.path.exists(folder.file("home_part3.new.sph")))
        searchd = Searchd(conf, folder.path, port)
        self.addCleanup(searchd.stop)
        connection = connect(port)
        self.addCleanup(connection.close)
        self.assertEqual(found("home"), 360)

    def test_jobs_and_the_programs_run(self):
        folder = Folder(self)
        folder.database("office", 90)
        conf = folder.configuration(3, ["office"])
        lock, log = folder.file("running"), folder.file("overlaps")
        # an indexer that notes when another runs beside it
        indexer = executable(folder.file("indexer"), f"#!/bin/sh\nmkdir {lock} 2>/dev/null || echo overlap >> {log}\n"
                                                     f"sleep 0.3\nrmdir {lock} 2>/dev/null\nexec indexer \"$@\"\n")
        for jobs, overlaps in (("1", False), ("3", True)):
            with self.subTest(jobs=jobs):
                if os.path.exists(log):
                    os.remove(log)
                status, err = folder.index("--config", conf, "--jobs", jobs, "--indexer", indexer)
                self.assertEqual(status, 0, err)
                self.assertEqual(os.path.exists(log), overlaps)
        kept = {name: sha(folder.file(name)) for name in os.listdir(folder.path) if name.startswith("office")}
        # indextool failing: the database is not built, its files and IDF as they were
        for fails, said in (
                ("*--dumpdict*) echo 'FATAL: no dictionary here'; exit 1;;",  # into the dump, as indextool writes it
                 "tolvane-search: office: its IDF cannot be built: indextool --dumpdict failed (status 1):\n"
                 "  FATAL: no dictionary here\n"),
                ("*--buildidf*) echo 'FATAL: ERROR: no IDF here' >&2; exit 2;;",
                 "tolvane-search: office: its IDF cannot be built: indextool --buildidf failed (status 2):\n"
                 "  FATAL: ERROR: no IDF here\n"),
                ("*--buildidf*) echo 'FATAL: ERROR: no IDF, status 0' >&2; exit 0;;",
                 "tolvane-search: office: its IDF cannot be built: indextool --buildidf failed:\n"
                 "  FATAL: ERROR: no IDF, status 0\n"),
                # dictionaries out of order, or not saying their documents: the IDF cannot be written from them
                ("*--dumpdict*) printf 'total-documents: 30\\nkeyword,docs,hits,offset\\nb,1,1,1\\na,1,1,1\\n'; exit 0;;",
                 "tolvane-search: office: its IDF cannot be built: the dictionary of part 1 is not in order at "
                 "\"a\"\n"),
                ("*--dumpdict*) printf 'keyword,docs,hits,offset\\na,1,1,1\\n'; exit 0;;",
                 "tolvane-search: office: its IDF cannot be built: the dictionary of part 1 does not say its "
                 "documents (total-documents)\n")):
            with self.subTest(said=said):
                indextool = executable(folder.file("indextool"),
                                       f'#!/bin/sh\ncase "$*" in {fails} esac\nexec indextool "$@"\n')
                status, err = folder.index("--config", conf, "--indextool", indextool)
                self.assertEqual(status, 1, err)
                self.assertIn(said, err)
                self.assertIn("tolvane-search: office: not built; its indexes are left as they were\n", err)
                self.assertEqual({name: sha(folder.file(name)) for name in kept}, kept)
                self.assertEqual(folder.leftovers(), [])
        # an indexer whose status is 0 that fails all the same
        for output, said in (("echo 'FATAL: no room'", "indexer failed:\n  FATAL: no room\n"),
                             ("echo 'using config file x.conf'", "indexer failed, saying nothing of the documents it "
                                                                 "stored:\n")):
            with self.subTest(said=said):
                status, err = folder.index("--config", conf, "--indexer",
                                           executable(folder.file("indexer"), f"#!/bin/sh\n{output}\n"))
                self.assertEqual(status, 1, err)
                self.assertIn(f"tolvane-search: index office_part1: {said}", err)
                self.assertEqual({name: sha(folder.file(name)) for name in kept}, kept)
        # the files of an index alone take their places: not its lock, nor others indexer might leave
        status, err = folder.index("--config", conf, "--indexer", executable(folder.file("indexer"), (
            '#!/bin/sh\nindexer "$@" || exit\n'
            f'touch {folder.path}/$(echo "$3" | sed "s/_building$//").building.spl '
            f'{folder.path}/$(echo "$3" | sed "s/_building$//").building.xyz\n')))
        self.assertEqual(status, 0, err)
        self.assertEqual([name for name in os.listdir(folder.path) if re.search(r"\.(spl|xyz)$", name)], [])
        self.assertEqual(folder.leftovers(), [])
        kept = {name: sha(folder.file(name)) for name in os.listdir(folder.path) if name.startswith("office")}
        # programs that cannot be run
        status, err = folder.index("--config", conf, "--indexer", folder.file("no-indexer"))
        self.assertEqual(status, 1, err)
        self.assertIn(f"tolvane-search: index office_part1: indexer could not be run:\n"
                      f"  cannot run {folder.file('no-indexer')}: No such file or directory\n", err)
        status, err = folder.index("--config", conf, "--indextool", folder.file("no-indextool"))
        self.assertEqual(status, 1, err)
        self.assertIn("indextool --dumpdict could not be run:\n", err)
        self.assertEqual({name: sha(folder.file(name)) for name in kept}, kept)

    def test_a_stop_ends_the_indexers_and_removes_what_they_wrote(self):
        folder = Folder(self)
        for name in ("home", "bad", "office", "later"):
            folder.database(name, 30)
        conf = folder.configuration(3, ["home", "bad", "office", "later"])
        os.remove(folder.file("bad.dat"))
        # an indexer that builds the parts of home and bad, and of office's writes the first file and then takes its
        # time, its pid noted: with 3 jobs, home is built, bad fails, office's parts take every job and later waits
        indexer = executable(folder.file("indexer"), (
            f'#!/bin/sh\ncase "$3" in office*) ;; *) exec indexer "$@";; esac\necho $$ >> {folder.file("pids")}\n'
            f'touch {folder.path}/$(echo "$3" | sed "s/_building$//").building.sph\nexec sleep 60\n'))
        # SIGTERM after 10 seconds, home built to be rotated in: a line of office every 10 seconds on a pipe
        for stop, name, rotate, after in ((signal.SIGTERM, "SIGTERM", ["--rotate"], 10.5),
                                          (signal.SIGINT, "SIGINT", [], 0)):
            with self.subTest(name):
                if os.path.exists(folder.file("pids")):
                    os.remove(folder.file("pids"))
                proc = subprocess.Popen(server_command() + ["index", "--config", conf, "--indexer", indexer,
                                                            "--jobs", "3", *rotate],
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                        env=environment(TMPDIR=folder.temporary), cwd=folder.path)
                # office's parts started: those of home and bad, before them in the queue, have ended
                deadline = time.monotonic() + 20
                while len([n for n in os.listdir(folder.path) if n.startswith("office_part")]) < 3:
                    self.assertLess(time.monotonic(), deadline, "the indexers did not start")
                    time.sleep(0.05)
                # the configuration indexer reads, in a folder of its own that only its user can enter
                private = [os.path.join(folder.temporary, name) for name in os.listdir(folder.temporary)]
                self.assertEqual(len(private), 1)
                self.assertEqual(stat.S_IMODE(os.stat(private[0]).st_mode), 0o700)
                self.assertEqual(os.listdir(private[0]), ["sphinx.conf"])
                time.sleep(after)
                proc.send_signal(stop)
                err = proc.communicate(timeout=20)[1].decode()
                self.assertEqual(proc.returncode, 1, err)
                self.assertIn(f"tolvane-search: stopped by {name}: the databases not yet built are left as they were\n"
                              + ("  searchd is not told of those built: their files wait as PATH.new.* for its next "
                                 "SIGHUP or start\n" if rotate else ""), err)
                if after:
                    self.assertRegex(err, r"(?m)^office  0 of 30 records  0%  0 of 3 parts  0:1\d$")
                    self.assertNotRegex(err, r"(?m)^later ")  # waiting: no line
                self.assertRegex(err, r"built 1 of 4 databases in \d:\d\d\n  home    30 records  3 parts  \d:\d\d\n"
                                      r"  bad     failed\n  office  stopped\n  later   stopped\n$")
                self.assertTrue(os.path.exists(folder.file("home_part3.new.sph" if rotate else "home_part3.sph")))
                self.assertEqual([name for name in folder.leftovers() if not name.startswith("home_part")], [])
                for pid in read(folder.file("pids"), "r").split():
                    with self.assertRaises(ProcessLookupError):
                        os.kill(int(pid), 0)

    def test_searchd_that_cannot_be_told(self):
        folder = Folder(self)
        folder.database("home", 10)
        conf = folder.configuration(3, ["home"])
        pid_file = folder.file("searchd.pid")
        gone = subprocess.Popen(["true"])
        gone.wait()
        for text, said in ((f"{gone.pid}\n", f'searchd of pid {gone.pid} (its pid_file "{pid_file}"): No such process'),
                           ("none\n", f'its pid_file "{pid_file}" names no process: is it running?'),
                           ("0\n", f'its pid_file "{pid_file}" names no process: is it running?')):
            with self.subTest(text=text):
                with open(pid_file, "w") as f:
                    f.write(text)
                status, err = folder.index("--config", conf, "--rotate")
                self.assertEqual(status, 1, err)
                self.assertIn(f"tolvane-search: searchd cannot be told to rotate the new indexes in: {said}\n", err)
                self.assertTrue(os.path.exists(folder.file("home_part1.new.sph")))

    def test_command_line(self):
        folder = Folder(self)
        folder.database("office", 10)
        conf = folder.configuration(3, ["office"])
        no_pid = folder.configuration(3, ["office"], name="no-pid.conf",
                                      edit=lambda text: re.sub(r"(?m)^\tpid_file.*\n", "", text))
        no_searchd = folder.configuration(3, ["office"], name="no-searchd.conf",
                                          edit=lambda text: text[:text.index("\nsearchd\n")])
        only_rt = folder.file("rt.conf")
        with open(only_rt, "w") as f:
            f.write("index live\n{\n\ttype = rt\n\tpath = x\n\trt_field = name\n}\n")
        broken = folder.file("broken.conf")
        with open(broken, "w") as f:
            f.write("index x\n{\n\tpath = x\n")
        for args, status, said, temporary in [
                (["index", "--config", conf], 1, "no folder for temporary files: ", conf),  # a file
                (["index", "--config", conf], 1, "cannot make a folder in /proc: ", "/proc"),
        ]:
            with self.subTest(temporary=temporary):
                code, err = folder.index(*args[1:], temporary=temporary)
                self.assertEqual(code, status, err)
                self.assertIn(said, err)
        for args, status, said in [
                (["index"], 2, "tolvane-search: --config names the Sphinx configuration whose indexes are built\n"
                               "Try 'tolvane-search index --help'.\n"),
                (["index", "--config", conf, "--jobs", "0"], 2, "--jobs takes a number from 1, not \"0\""),
                (["index", "--config", conf, "--jobs=two"], 2, "--jobs takes a number from 1, not \"two\""),
                (["index", "--config", conf, "--rotate=yes"], 2, "no option --rotate"),
                (["index", "--config", conf, "--frob"], 2, "no option --frob"),
                (["index", "--config", conf, "nosuch", "office_part9"], 1,
                 f'tolvane-search: nothing is built:\n  {conf}: no index or database "nosuch"\n'
                 f'  {conf}: no index or database "office_part9"\n'),
                (["index", "--config", folder.file("none.conf")], 1, "cannot read the configuration"),
                (["index", "--config", folder.path], 1, "cannot read the configuration"),
                (["index", "--config", only_rt], 1, f"{only_rt}: the configuration has no plain index"),
                (["index", "--config", only_rt, "live"], 1, 'index "live" is of type "rt"'),
                (["index", "--config", broken], 1, f"{broken}:1: the section is not closed"),
                (["index", "--config", no_pid, "--rotate"], 1,
                 "--rotate tells searchd by the pid_file of its section, which names none"),
                (["index", "--config", no_searchd, "--rotate"], 1,
                 f"{no_searchd}: --rotate tells searchd by the pid_file of its section, which names none"),
                (["index", "--config", no_pid, "--rotate", "nosuch"], 1,  # every problem told
                 f'  {no_pid}: no index or database "nosuch"\n  {no_pid}:'),
        ]:
            with self.subTest(args=args):
                code, err = folder.index(*args[1:])
                self.assertEqual(code, status, err)
                self.assertIn(said, err)
        self.assertFalse(os.path.exists(folder.file("office_part1.sph")))  # nothing ran
        for args in (["index", "--help"], ["index", "-h"]):
            code, out, _ = run_server(*args)
            self.assertEqual(code, 0)
            self.assertTrue(out.startswith("Usage: tolvane-search index --config SPHINX_CONF"), out)
        code, out, _ = run_server("--help")
        self.assertIn("\n  index        build the indexes", out)


if __name__ == "__main__":
    servers.main(__name__)
