"""End-to-end runs of the built converter: whole output bytes, standard error and exit status."""
import os
import re
import resource
import shutil
import signal
import socket
import struct
import subprocess
import tempfile
import threading
import time
import unittest

from tolvane_run import command, environment, report_head, run, sample_copy
import sharedb  # noqa: E402  (tools/, on the path that tolvane_run sets)

rec, doc, feed = sharedb.record, sharedb.document, sharedb.feed
TTH = b"T" * 39
GOLDEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "golden")


class TempDirTest(unittest.TestCase):
    """A temporary folder for databases, and runs of the converter in the environment of the build tested.
    The Windows build's tests (tests/windows/test_wine.py) reuse these classes with another environment, their
    module name in the report, and the codes Wine gives."""

    MODULE = b"Tolvane"          # the module the report names
    PIPE_CLOSED = rb"232"        # the I/O result of a write to a pipe whose reader has gone (a pattern)

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="tolvane-e2e-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def environment(self, **variables):
        """The environment of a run: a minimal one, with the given variables."""
        return environment(**variables)

    def run_converter(self, *args, env=None, **kw):
        """(status, stdout, stderr) of a run; the environment is self.environment() unless given."""
        return run(*args, env=env if env is not None else self.environment(), **kw)

    def assertReport(self, err, kind, message):
        """err is exactly one report of an error of this kind, whose message (a pattern) ends in a dot."""
        self.assertRegex(err, b"^" + report_head(kind, self.MODULE) + message + rb"\.\r\n\r\n$")

    def db(self, data, name="db.dat"):
        path = os.path.join(self.dir, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def big_db(self, records):
        return self.db(b"".join(rec(b"nick%d" % i, TTH, b"file%d.txt" % i) for i in range(records)))


class OutputCases(TempDirTest):
    """Runs that end with status 0: exact standard output, nothing on standard error."""

    def test_cases(self):
        one = rec(b"Bob", TTH, b"song.mp3")
        bob = doc(1, b"Bob", b"song.mp3", TTH, b"mp3")
        cases = [
            # name, database bytes (None: no file), arguments (DB stands for the database path), env, stdout
            ("no argument", None, [], {}, sharedb.USAGE),
            ("only empty arguments", None, ["", ""], {}, sharedb.USAGE),
            ("missing path", None, ["DB"], {}, b""),
            ("directory", None, [self.dir], {}, b""),
            ("empty database", b"", ["DB"], {}, feed()),
            ("shorter than a record", b"x" * 334, ["DB"], {}, feed()),
            ("one record", one, ["DB"], {}, feed(bob)),
            ("empty argument before the path", one, ["", "DB"], {}, feed(bob)),
            ("second argument ignored", one, ["DB", "/nonexistent"], {}, feed(bob)),
            ("partial record at the end", one + rec(b"Al", b"", b"a.b")[:300], ["DB"], {}, feed(bob)),
            ("ids in file order",
             rec(b"a", b"", b"1.x") + rec(b"b", b"", b"2.y") + rec(b"c", b"", b"3"), ["DB"], {},
             feed(doc(1, b"a", b"1.x", b"", b"x"), doc(2, b"b", b"2.y", b"", b"y"), doc(3, b"c", b"3", b"", b""))),
            ("markup characters",
             rec(b'"Q"', b"<h>", b"Tom & Jerry\r\n's.avi"), ["DB"], {},
             feed(doc(1, b" Q ", b"Tom &amp; Jerry s.avi", b"h", b"avi"))),
            ("control bytes dropped, tab kept",
             rec(b"a\x00b\x1fc", b"", b"x\ty.t\x01xt"), ["DB"], {},
             feed(doc(1, b"abc", b"x\ty.txt", b"", b"txt"))),
            ("extension after a backslash", rec(b"n", b"", b"dir.old\\file"), ["DB"], {},
             feed(doc(1, b"n", b"dir.old\\file", b"", b""))),
            ("Windows-1252 by default", rec(b"Jos\xe9", b"", b"\x80.txt"), ["DB"], {},
             feed(doc(1, "José".encode(), "€.txt".encode(), b"", b"txt"))),
            # The locale variables, in their order: test_locale_variables_in_order.
            ("Windows-1251 from LC_ALL", rec("Олег".encode("cp1251"), b"", "Фильм.avi".encode("cp1251")), ["DB"],
             {"LC_ALL": "ru_RU.UTF-8"},
             feed(doc(1, "Олег".encode(), "Фильм.avi".encode(), b"", b"avi"))),
            ("Shift-JIS from LANG", rec("太郎".encode("cp932"), b"", "表\\写真.jpg".encode("cp932")), ["DB"],
             {"LANG": "ja_JP.UTF-8"}, feed(doc(1, "太郎".encode(), "表\\写真.jpg".encode(), b"", b"jpg"))),
            # UTF-8 (65001, the code page of a system whose script no ANSI code page holds): a name cut inside
            # its last character by the field's 255 bytes ends in U+FFFD; U+FFFF is no XML character.
            ("UTF-8 cut by the field's end", rec("Zoë\uffff".encode(), b"", ("\u00e9" * 128).encode()[:255]), ["DB"],
             {"LC_ALL": "hi_IN.UTF-8"}, feed(doc(1, "Zoë".encode(), ("\u00e9" * 127 + "\ufffd").encode(), b"", b""))),
            # Two bytes that make no character of 949 give one U+FFFD, and nothing after them is lost.
            ("a broken pair in Korean", rec(b"\xa2\xe8", b"", b"\xa2\xe8file.txt"), ["DB"], {"LC_ALL": "ko_KR.UTF-8"},
             feed(doc(1, "\ufffd".encode(), "\ufffdfile.txt".encode(), b"", b"txt"))),
        ]
        for name, data, args, env, expected in cases:
            with self.subTest(name):
                path = self.db(data) if data is not None else os.path.join(self.dir, "absent.dat")
                status, out, err = self.run_converter(*[path if a == "DB" else a for a in args],
                                                      env=self.environment(**env))
                self.assertEqual(out, expected)
                self.assertEqual(err, b"")
                self.assertEqual(status, 0)

    def test_locale_variables_in_order(self):
        # LC_ALL before LC_CTYPE before LANG, an empty one skipped: for each pair, the first wins when both are
        # set, and the second counts when the first is empty. Byte C0 tells the code page apart.
        ru, el, pl = "ru_RU.UTF-8", "el_GR.UTF-8", "pl_PL.UTF-8"
        letter = {ru: "А", el: "ΐ", pl: "Ŕ", None: "À"}  # 1251, 1253, 1250; 1252 without a locale
        cases = [
            # variables, the locale whose code page reads the byte
            ({"LC_ALL": ru, "LC_CTYPE": el}, ru),
            ({"LC_ALL": "", "LC_CTYPE": el}, el),
            ({"LC_ALL": el, "LANG": ru}, el),
            ({"LC_ALL": "", "LANG": ru}, ru),
            ({"LC_CTYPE": pl, "LANG": el}, pl),
            ({"LC_CTYPE": "", "LANG": el}, el),
            ({"LC_ALL": pl, "LC_CTYPE": ru, "LANG": el}, pl),
            ({"LC_ALL": "", "LC_CTYPE": "", "LANG": pl}, pl),
            ({"LC_ALL": "", "LC_CTYPE": "", "LANG": ""}, None),
        ]
        path = self.db(rec(b"\xc0", b"", b""))
        for variables, locale in cases:
            with self.subTest(**variables):
                self.assertEqual(self.run_converter(path, env=self.environment(**variables)),
                                 (0, feed(doc(1, letter[locale].encode(), b"", b"", b"")), b""))

    def test_sample_database_matches_its_golden_feed(self):
        # tools/make-goldens writes the golden feed; its diff is the review.
        with open(os.path.join(GOLDEN, "shares.feed"), "rb") as f:
            golden = f.read()
        self.assertEqual(self.run_converter(sample_copy(self.dir), env=self.environment(LC_ALL="ru_RU.UTF-8")),
                         (0, golden, b""))


class FailureCases(TempDirTest):
    """Runs that fail, on every build: the output handed over before the failure, one report, status 1."""

    def test_full_disk(self):
        with open("/dev/full", "wb") as full:
            status, _, err = self.run_converter(self.big_db(3), stdout=full)
        self.assertReport(err, b"EInOutError", rb"I/O error 112")
        self.assertEqual(status, 1)

    def test_final_block_to_a_full_disk_fails_the_run(self):
        # A feed shorter than one block leaves only at the end; that write is checked too.
        with open("/dev/full", "wb") as full:
            status, _, err = self.run_converter(self.db(b""), stdout=full)
        self.assertReport(err, b"EInOutError", rb"I/O error 112")
        self.assertEqual(status, 1)

    def test_reader_closes_the_pipe_midway(self):
        with subprocess.Popen(command() + [self.big_db(2000)], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, env=self.environment()) as proc:
            got = proc.stdout.read(1000)
            proc.stdout.close()
            err = proc.stderr.read()
            status = proc.wait(timeout=60)
        self.assertEqual(len(got), 1000)
        self.assertTrue(got.startswith(sharedb.FEED_HEADER))
        self.assertReport(err, b"EInOutError", rb"I/O error " + self.PIPE_CLOSED)
        self.assertEqual(status, 1)

    def test_database_shrinks_while_read(self):
        # The converter takes the size at open and then blocks on the full pipe, long before it needs more than
        # its first read-ahead; the file of 3000 records is then cut to 1500.5. Where holding the file does not
        # stop another program from cutting it (POSIX advisory locks; Wine's share modes, which bind Windows
        # programs only), the cut shows as a short read.
        path = self.big_db(3000)
        with subprocess.Popen(command() + [path], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, env=self.environment()) as proc:
            head = proc.stdout.read(len(sharedb.FEED_HEADER))
            os.truncate(path, 1500 * 335 + 100)
            out = head + proc.stdout.read()
            err = proc.stderr.read()
            status = proc.wait(timeout=60)
        self.assertEqual(out, sharedb.FEED_HEADER + b"".join(doc(i + 1, b"nick%d" % i, b"file%d.txt" % i, TTH, b"txt")
                                                             for i in range(1500)))
        self.assertReport(err, b"EInOutError", rb"Read beyond end of file")
        self.assertEqual(status, 1)


def image_functions(program):
    """The functions of program's symbol table, as (start, end, name) with start and end relative to the start of
    its image, the address where the system maps the file's first byte, and the name as the compiler writes it;
    empty for a file that is no ELF file of 64 bits or has no symbol table."""
    with open(program, "rb") as f:
        image = f.read()
    if image[:5] != b"\x7fELF\x02":
        return []
    order = "<" if image[5] == 1 else ">"
    phoff, shoff = struct.unpack_from(order + "QQ", image, 0x20)
    phentsize, phnum, shentsize, shnum = struct.unpack_from(order + "HHHH", image, 0x36)
    loads = [struct.unpack_from(order + "IIQQ", image, phoff + i * phentsize) for i in range(phnum)]
    base = min(vaddr - file_offset for kind, _, file_offset, vaddr in loads if kind == 1)  # PT_LOAD
    sections = [struct.unpack_from(order + "IIQQQQII", image, shoff + i * shentsize) for i in range(shnum)]
    functions = []
    for _, kind, _, _, start, size, link, _ in sections:
        if kind != 2:  # SHT_SYMTAB
            continue
        names = sections[link][4]
        for at in range(start, start + size, 24):
            name, info, _, _, value, length = struct.unpack_from(order + "IBBHQQ", image, at)
            if info & 0xF == 2 and length > 0:  # STT_FUNC
                functions.append((value - base, value - base + length,
                                  image[names + name:image.index(b"\0", names + name)].decode()))
    return functions


class PosixFailureCases(TempDirTest):
    """Failures of the POSIX build alone: what POSIX systems do to a process (closed descriptors, advisory locks,
    resource limits)."""

    def test_standard_output_closed(self):
        proc = subprocess.run(command() + [self.big_db(1)], stdin=subprocess.DEVNULL, stderr=subprocess.PIPE,
                              env=self.environment(), pass_fds=(), close_fds=True, preexec_fn=lambda: os.close(1))
        self.assertReport(proc.stderr, b"EInOutError", rb"I/O error 105")
        self.assertEqual(proc.returncode, 1)

    def hold(self, path):
        """Have another process hold a lock on path until the test ends."""
        # The holder and its sleep form a process group of their own, with no handle on our output.
        holder = subprocess.Popen(["flock", "-x", path, "sleep", "30"], stdin=subprocess.DEVNULL,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        self.addCleanup(holder.wait)
        self.addCleanup(os.killpg, holder.pid, signal.SIGKILL)
        deadline = time.monotonic() + 10
        while subprocess.run(["flock", "-n", path, "true"]).returncode == 0:  # until the holder has its lock
            self.assertLess(time.monotonic(), deadline)
            time.sleep(0.05)

    def test_database_held_by_another_process(self):
        path = self.big_db(1)
        self.hold(path)
        status, out, err = self.run_converter("db.dat", cwd=self.dir)
        self.assertEqual(out, b"")
        self.assertReport(err, b"EFOpenError", re.escape(b'Cannot open file "' + os.path.realpath(path).encode() +
                                                         b'". ') + rb"[^\r\n]*[^.\r\n]")
        self.assertEqual(status, 1)

    def test_address_is_where_the_program_raised_the_error(self):
        # The address of a report is relative to the program's image: the same in two runs, wherever the system
        # loads the program, and in the function that raised the error. It is the return address of the call
        # that raised it, the byte after that call: the function is the one that holds the byte before.
        program, path = command()[-1], self.big_db(3)
        functions = image_functions(program)
        if not functions:
            self.skipTest("the program is no ELF file with a symbol table")
        with open("/dev/full", "wb") as full:
            cases = [
                # what fails, the run, the error's kind, a part of the name of the function that raises it
                ("a write to a full disk", lambda: self.run_converter(path, stdout=full), b"EInOutError",
                 "N7tolvane15TBufferedOutput12RaiseFailure"),
                ("an open refused", lambda: self.run_converter("db.dat", cwd=self.dir), b"EFOpenError",
                 "N7tolvane3sys17FileOpenExclusive"),
            ]
            for what, failing, kind, function in cases:
                with self.subTest(what):
                    if kind == b"EFOpenError":
                        self.hold(path)
                    addresses = set()
                    for _ in range(2):
                        status, _, err = failing()
                        self.assertEqual(status, 1)
                        addresses.add(int(re.match(report_head(kind), err).group(1), 16))
                    self.assertEqual(len(addresses), 1, addresses)
                    address = addresses.pop()
                    held = [name for start, end, name in functions if start <= address - 1 < end]
                    self.assertTrue(any(function in name for name in held), f"{address:08X}: {held}")

    def test_file_size_limit(self):
        # Beyond the limit a write fails with EFBIG, instead of the signal that would end the run unreported.
        limit, path = 20 * 1024, self.big_db(2000)
        output = os.path.join(self.dir, "out.feed")
        with open(output, "wb") as out:
            proc = subprocess.run(command() + [path], stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.PIPE,
                                  env=self.environment(), timeout=60,
                                  preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit)))
        self.assertReport(proc.stderr, b"EInOutError", rb"I/O error 223")
        self.assertEqual(proc.returncode, 1)
        with open(output, "rb") as out:
            self.assertEqual(out.read(), self.run_converter(path)[1][:limit])  # every byte written before it kept

    def under_limits(self, *args, memory=None, files=None, env=None, stdin=subprocess.DEVNULL):
        """(status, stdout, stderr) of a run with its address space and its open files limited."""
        def limit():
            if memory is not None:
                resource.setrlimit(resource.RLIMIT_AS, (memory, memory))
            if files is not None:
                resource.setrlimit(resource.RLIMIT_NOFILE, (files, files))
        proc = subprocess.run(command() + list(args), stdin=stdin, capture_output=True,
                              env=env or self.environment(), timeout=60, preexec_fn=limit)
        return proc.returncode, proc.stdout, proc.stderr

    def test_out_of_memory_at_every_limit(self):
        # From the least address space in which the program starts to well past the least in which it converts
        # a database whole, in steps of 4 KiB: each run gives the whole feed, or the documents before the
        # failure and one report of running out of memory - never an abort, never another error.
        if self.under_limits(memory=1 << 30)[0] != 0:
            self.skipTest("this build needs more address space than a limit leaves (sanitizers)")
        japanese = self.db(b"".join(rec(("太郎%d" % i).encode("cp932"), TTH, ("写真\\旅行%d.jpg" % i).encode("cp932")) for i in range(3)), "ja.dat")
        for db, locale in ((sample_copy(self.dir), "ru_RU.UTF-8"),
                           (japanese, "ja_JP.UTF-8")):
            env = self.environment(LC_ALL=locale)
            whole = self.run_converter(db, env=env)
            self.assertEqual((whole[0], whole[2]), (0, b""))
            # The least limit at which the program runs at all (below it, the system cannot even load it).
            low, high = 1 << 20, 1 << 30
            while high - low > 4096:
                middle = (low + high) // 2
                low, high = (low, middle) if self.under_limits(memory=middle, env=env)[0] in (0, 1) else (middle, high)
            limit, converted_at = high, None
            while converted_at is None or limit < converted_at + (512 << 10):
                with self.subTest(locale=locale, limit_kib=limit >> 10):
                    status, out, err = self.under_limits(db, memory=limit, env=env)
                    if status == 0:
                        self.assertEqual((out, err), (whole[1], b""))
                        converted_at = converted_at or limit
                    else:
                        self.assertEqual(status, 1)
                        self.assertTrue(whole[1].startswith(out))
                        self.assertReport(err, b"EOutOfMemory", rb"Out of memory")
                limit += 4096
                self.assertLess(limit, 1 << 30)

    def test_converter_that_cannot_be_loaded(self):
        # With no descriptor left for the converter's module (standard input, output, error and the database
        # take the four there are), the run says so, not that the code page is not available.
        status, out, err = self.under_limits(self.big_db(1), files=4, env=self.environment(LC_ALL="ru_RU.UTF-8"))
        if b"object has invalid vptr\n<memory cannot be printed>" in err:
            # UndefinedBehaviorSanitizer reads a vtable through a pipe of its own: with no descriptor for it,
            # it takes every object for a wrong one.
            self.skipTest("this build's type checks need descriptors the limit leaves none of (sanitizers)")
        self.assertReport(err, b"EInOutError", rb"Too many open files")
        self.assertEqual((status, out), (1, b""))

    def test_long_path_in_a_report(self):
        # A report longer than its 1023 bytes loses the middle of the path, and keeps its form.
        folder = self.dir
        for part in ("\u0444\u0430\u0439\u043b" * 20, "\u6587" * 60, "x" * 200, "\u00e9" * 100, "y" * 200):
            folder = os.path.join(folder, part)
        os.makedirs(folder)
        path = os.path.join(folder, "shares.dat")
        self.db(rec(b"n"), path)
        self.hold(path)
        status, out, err = self.run_converter(path)
        self.assertEqual((status, out), (1, b""))
        self.assertLessEqual(len(err), 1023 + 2)
        self.assertTrue(err.startswith(b'Exception EFOpenError in module Tolvane at '), err)
        self.assertTrue(err.endswith(b'/shares.dat". Resource temporarily unavailable.\r\n\r\n'), err)
        self.assertIn(b"...", err)
        err.decode("utf-8")  # no character cut

    def test_closed_standard_input_names_nothing(self):
        # Held with a placeholder, so that no file opened later takes its place, it still names nothing.
        db = self.big_db(1)
        for args in (["/dev/stdin"], ["/proc/self/fd/0"], [db]):
            with self.subTest(args=args):
                proc = subprocess.run(command() + args, capture_output=True, env=self.environment(),
                                      preexec_fn=lambda: os.close(0))
                expected = b"" if args != [db] else self.run_converter(db)[1]
                self.assertEqual((proc.returncode, proc.stdout, proc.stderr), (0, expected, b""))

    def test_database_through_a_socket(self):
        # A socket handed over as standard input, or as another descriptor, is read to its end.
        data = b"".join(rec(b"nick%d" % i, TTH, b"file%d.txt" % i) for i in range(2000))
        expected = self.run_converter(self.db(data))[1]
        for fd, path in ((0, "/dev/stdin"), (5, "/dev/fd/5")):
            with self.subTest(path=path):
                ours, theirs = socket.socketpair()
                writer = threading.Thread(target=lambda: (ours.sendall(data), ours.close()))
                writer.start()
                with theirs:
                    proc = subprocess.run(command() + [path], stdin=theirs if fd == 0 else subprocess.DEVNULL,
                                          capture_output=True, env=self.environment(), timeout=60,
                                          pass_fds=() if fd == 0 else (fd,),
                                          preexec_fn=None if fd == 0 else lambda: os.dup2(theirs.fileno(), fd))
                writer.join(timeout=60)
                self.assertEqual((proc.returncode, proc.stdout, proc.stderr), (0, expected, b""))


class DatabaseThroughAPipe(TempDirTest):
    """A database whose size cannot be known - a pipe, a FIFO - is read to its end: every whole record becomes
    a document, as from the file."""

    def through(self, way, data):
        """(status, stdout, stderr) of a run on data arriving through a pipe in one of the ways a shell gives."""
        if way == "standard input":
            proc = subprocess.run(command() + ["/dev/stdin"], input=data, capture_output=True, env=self.environment(),
                                  timeout=60)
            return proc.returncode, proc.stdout, proc.stderr
        if way == "process substitution":
            source = self.db(data, "source.dat")
            proc = subprocess.run(["bash", "-c", 'exec "$@" <(cat "$0")', source] + command(),
                                  stdin=subprocess.DEVNULL, capture_output=True, env=self.environment(), timeout=60)
            return proc.returncode, proc.stdout, proc.stderr
        # A FIFO, written in pieces that do not fall on record boundaries.
        fifo = os.path.join(self.dir, "fifo")
        os.mkfifo(fifo)

        def write():
            with open(fifo, "wb") as f:
                for start in range(0, len(data), 1001):
                    f.write(data[start:start + 1001])
                    f.flush()

        writer = threading.Thread(target=write)
        writer.start()
        try:
            return self.run_converter(fifo)
        finally:
            writer.join(timeout=60)
            os.unlink(fifo)

    def test_same_feed_as_from_the_file(self):
        many = b"".join(rec(b"nick%d" % i, TTH, b"file%d.txt" % i) for i in range(2000))  # > one read-ahead
        cases = [
            ("empty", b"", ["standard input"]),
            ("a partial record only", rec(b"x")[:334], ["standard input"]),
            ("one record", rec(b"Bob", TTH, b"song.mp3"), ["standard input"]),
            ("2000 records and a partial one", many + rec(b"partial")[:200],
             ["standard input", "process substitution", "FIFO"]),
        ]
        for name, data, ways in cases:
            status, expected, err = self.run_converter(self.db(data))
            self.assertEqual((status, err), (0, b""))
            for way in ways:
                with self.subTest(name, way=way):
                    self.assertEqual(self.through(way, data), (0, expected, b""))


class StandardOutputThatDoesNotBlock(TempDirTest):
    def test_whole_feed_through_a_slow_reader(self):
        # A full pipe whose writing end is in non-blocking mode takes nothing (EAGAIN): the run waits until
        # it takes more, and the feed arrives whole.
        path = self.big_db(2000)
        expected = self.run_converter(path)[1]
        reader, writer = os.pipe()
        os.set_blocking(writer, False)
        with subprocess.Popen(command() + [path], stdin=subprocess.DEVNULL, stdout=writer, stderr=subprocess.PIPE,
                              env=self.environment()) as proc:
            os.close(writer)
            time.sleep(0.3)  # the pipe fills up
            out = b""
            while chunk := os.read(reader, 4096):
                out += chunk
                time.sleep(0.001)
            err = proc.stderr.read()
            status = proc.wait(timeout=60)
        os.close(reader)
        self.assertEqual((status, err), (0, b""))
        self.assertEqual(out, expected)


class StandardErrorThatDoesNotBlock(TempDirTest):
    def test_report_through_a_full_pipe(self):
        # Standard error in non-blocking mode, as it is when it shares its pipe with a standard output set so,
        # and full when the report comes: the run waits until the pipe takes more, and the report arrives
        # whole after what the pipe held.
        path = self.big_db(3)
        with open("/dev/full", "wb") as full:
            expected = self.run_converter(path, stdout=full)
            reader, writer = os.pipe()
            os.set_blocking(writer, False)
            held = 0
            for size in (4096, 512, 64, 8, 1):  # until not one byte more fits
                try:
                    while True:
                        held += os.write(writer, b"x" * size)
                except BlockingIOError:
                    pass
            with subprocess.Popen(command() + [path], stdin=subprocess.DEVNULL, stdout=full, stderr=writer,
                                  env=self.environment()) as proc:
                os.close(writer)
                time.sleep(0.3)  # the report meets the full pipe
                err = b""
                while chunk := os.read(reader, 65536):
                    err += chunk
                status = proc.wait(timeout=60)
        os.close(reader)
        self.assertEqual(expected[0], 1)
        self.assertReport(expected[2], b"EInOutError", rb"I/O error 112")
        self.assertEqual((status, err), (1, b"x" * held + expected[2]))


if __name__ == "__main__":
    unittest.main()
