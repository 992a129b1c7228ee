"""End-to-end runs of the Windows build (Tolvane.exe), under Wine where it is cross-built.

TOLVANE_COMMAND starts the converter (e.g. "wine /abs/build-win/Tolvane.exe") and TOLVANE_HELPER_COMMAND
the test helper (TestHelper.cpp) the same way, split as a shell splits words. TOLVANE_POSIX_COMMAND, when
set, starts the POSIX build of the same tree, whose feeds this build must match byte for byte.

Wine takes the ANSI code page from the name of the locale (LC_ALL, LC_CTYPE, LANG), and only when the C
library accepts that locale. Only the name counts, so one small locale (the definitions of C, in UTF-8) is
compiled once into a temporary LOCPATH and put there under each name the cases use.
"""
import contextlib
import os
import pty
import re
import select
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import tty
import unittest
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

import test_cli  # noqa: E402
import codepages  # noqa: E402
from tolvane_run import ROOT, command, index_settings, report_head  # noqa: E402
import sharedb  # noqa: E402

rec, doc, feed = sharedb.record, sharedb.document, sharedb.feed
TTH = b"T" * 39

# The locale each code page of the table is tested with.
LOCALE_OF = {cp.number: cp.locale for cp in codepages.ALL}
# Locales the cases of test_cli and of this module name besides.
OTHER_LOCALES = ["uk_UA", "en_US"]

# Variables a Wine process needs from the environment that runs the tests; the locale comes from each case.
PASSED_ON = ("PATH", "HOME", "USER", "TMPDIR", "WINEPREFIX", "WINEDEBUG", "WINESERVER", "WINELOADER",
             "WINEARCH", "WINEDLLOVERRIDES")

LOCPATH = None


def setUpModule():
    global LOCPATH
    LOCPATH = tempfile.mkdtemp(prefix="tolvane-locales-")
    compiled = os.path.join(LOCPATH, "compiled")
    subprocess.run(["localedef", "-i", "C", "-f", "UTF-8", compiled], stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=True)
    for name in sorted(set(LOCALE_OF.values()) | set(OTHER_LOCALES)):
        shutil.copytree(compiled, os.path.join(LOCPATH, name + ".UTF-8"))


def tearDownModule():
    if LOCPATH:
        shutil.rmtree(LOCPATH, True)


def wine_environment(**variables):
    env = {name: os.environ[name] for name in PASSED_ON if name in os.environ}
    env["LOCPATH"] = LOCPATH
    env.update(variables)
    return env


def words(variable):
    value = os.environ.get(variable)
    if not value:
        raise RuntimeError(variable + " must be set")
    return shlex.split(value)


def program():
    """The converter's .exe, the last word of its command."""
    return command()[-1]


# What the helper reports when the program it starts dies before it is under way: Wine answers CreateProcess
# with ERROR_INTERNAL_ERROR (1359) when the new process ends before it tells the server its start is done,
# which it does before any of the program's own code, even its DLLs' initialisation, runs.
STARTED_NOTHING = re.compile(rb"TestHelper: CreateProcessW? failed with error 1359\r?\n")


def under_wine(start):
    """start() - a run under Wine - and its (status, stdout, stderr). Under load, Wine itself now and then
    fails to start a program: status 1 and no output at all, which neither program gives (a failed run of the
    converter always writes its report), or, for a program the helper starts, the helper's report that the
    process ended before it began; such a run is started again, twice at most."""
    def wine_failed(result):
        status, out, err = result
        return result == (1, b"", b"") or (status == 100 and not out and STARTED_NOTHING.fullmatch(err))
    for _ in range(2):
        result = start()
        if not wine_failed(result):
            return result
    return start()


def helper(*args, env, cwd=None, timeout=60):
    """Run the test helper; returns (status, stdout bytes, stderr bytes)."""
    def start():
        proc = subprocess.run(words("TOLVANE_HELPER_COMMAND") + list(args), stdin=subprocess.DEVNULL,
                              capture_output=True, env=env, cwd=cwd, timeout=timeout)
        return proc.returncode, proc.stdout, proc.stderr
    return under_wine(start)


def windows_path(path):
    """A Unix path as the programs under Wine see it: Wine's drive Z: is the Unix root."""
    return b"Z:" + os.path.realpath(path).encode().replace(b"/", b"\\")


def pe_sections(image):
    """{name: (start, end)} of the sections of a PE image, relative to the image base, and the file offset of
    its COFF symbol table (0 when it has none). Names longer than 8 bytes show as "/<offset>"."""
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    symbols = struct.unpack_from("<I", image, pe + 12)[0]
    count, optional_size = struct.unpack_from("<H", image, pe + 6)[0], struct.unpack_from("<H", image, pe + 20)[0]
    table = pe + 24 + optional_size
    sections = {}
    for i in range(count):
        name, size, address = struct.unpack_from("<8sII", image, table + 40 * i)
        sections[name.rstrip(b"\0").decode()] = (address, address + size)
    return sections, symbols


def code_section(exe):
    """(start, end) of the .text section of a PE image, relative to the image base."""
    with open(exe, "rb") as f:
        return pe_sections(f.read(4096))[0][".text"]


class OnWine:
    """What the end-to-end tests need to know of the Windows build under Wine: its environment, the module its
    reports name, and its I/O result codes where Wine's differ from Windows' (a closed pipe whose reader is a
    Linux process: 233 under Wine, 232 on Windows)."""

    MODULE = b"Tolvane.exe"
    PIPE_CLOSED = rb"23[23]"

    def environment(self, **variables):
        return wine_environment(**variables)

    def run_converter(self, *args, **kw):
        return under_wine(lambda: super(OnWine, self).run_converter(*args, **kw))


class WineTest(OnWine, test_cli.TempDirTest):
    pass


class GoldenCases(OnWine, test_cli.OutputCases):
    """The POSIX build's end-to-end output cases and the golden feed of the sample database, byte for byte
    the same from the Windows build."""


class Failures(OnWine, test_cli.FailureCases):
    """The failure cases of every build."""


class SameFeedAsPosixBuild(WineTest):
    """Every byte of each single-byte code page and every byte pair of each double-byte one, through both
    builds: the same feed bytes, since both decode by one rule from the same Windows tables; and the sequences
    of UTF-8, for a system whose ANSI code page is 65001."""

    @staticmethod
    def stored_texts(cp):
        """Texts of at most 255 bytes that hold every byte, or every pair followed by a blank; in UTF-8, every
        byte from 0x80 on followed by every byte and by the ends of the continuation bytes' range."""
        kind = codepages.BY_NUMBER[cp].kind
        if kind == "DoubleByte":
            pieces = [bytes([first, second]) + b" " for first in range(256) for second in range(256)]
        elif kind == "Utf8":
            pieces = [bytes([first, second, third, 0xBF]) + b" " for first in range(0x80, 256) for second in range(256)
                      for third in (0x80, 0xBF)]
        else:
            pieces = [bytes([byte]) for byte in range(256)]
        texts, text = [], b""
        for piece in pieces:
            if len(text) + len(piece) > 255:
                texts.append(text)
                text = b""
            text += piece
        return texts + [text]

    def test_every_code_page(self):
        posix = os.environ.get("TOLVANE_POSIX_COMMAND")
        if not posix:
            self.skipTest("TOLVANE_POSIX_COMMAND names no POSIX build to compare with")
        for cp, locale in sorted(LOCALE_OF.items()) + [(1252, "C")]:
            with self.subTest(code_page=cp):
                texts = self.stored_texts(cp)
                path = self.db(b"".join(rec(text[:30], text[30:69], text) for text in texts), "cp%d.dat" % cp)
                env = self.environment(LC_ALL=locale if locale == "C" else locale + ".UTF-8")
                expected = subprocess.run(shlex.split(posix) + [path], stdin=subprocess.DEVNULL,
                                          capture_output=True, env=env, timeout=60)
                self.assertEqual((expected.returncode, expected.stderr), (0, b""))
                self.assertEqual(expected.stdout.count(b"<sphinx:document "), len(texts))
                self.assertEqual(self.run_converter(path, env=env), (0, expected.stdout, b""))


class FileNames(WineTest):
    """The file named is the file opened: the command line is read in UTF-16, so a name with characters
    outside the ANSI code page, or of any length, reaches its file, not one a conversion to the code page
    would name."""

    NAMES = ["\u65e5\u672c.dat", "a\uff02b.dat", "new\u3000shares.dat", "caf\u00e9.dat", "\u03b1\u03b2\u03b3.dat",
             "\u0424\u0430\u0439\u043b.dat"]
    # What best-fit conversions to code pages 1252 or 1251 make of them.
    DECOYS = ["??.dat", "ab.dat", "a", "b.dat", "new", "shares.dat", "cafe.dat", "???.dat", "abg.dat", "????.dat"]

    def setUp(self):
        super().setUp()
        for decoy in self.DECOYS:
            self.db(rec(b"decoy", b"", decoy.encode()), decoy)
        for name in self.NAMES:
            self.db(rec(b"right", b"", b"file.txt"), name)
        self.right = feed(doc(1, b"right", b"file.txt", b"", b"txt"))

    def test_names_outside_the_ansi_code_page(self):
        for locale in ("en_US", "ru_RU"):
            env = self.environment(LC_ALL=locale + ".UTF-8")
            for name in self.NAMES:
                with self.subTest(name, locale=locale, started="by Wine"):
                    self.assertEqual(self.run_converter(name, env=env, cwd=self.dir), (0, self.right, b""))
                with self.subTest(name, locale=locale, started="by CreateProcessW"):
                    self.assertEqual(self.run_wide(name, env), (0, self.right, b""))

    def run_wide(self, name, env):
        """A run on the file name, through CreateProcessW with exactly the UTF-16 command line."""
        line = 'Tolvane.exe "%s"' % name
        return helper("runw", program(), line.encode("utf-16-le", "surrogatepass").hex(), env=env, cwd=self.dir)

    def test_verbatim_path_is_the_file_named(self):
        # Windows drops the trailing dots and blanks of a path it makes absolute, but takes a \\?\ path as
        # it is: there "x.dat." and "x.dat " are files of their own, beside the decoy "x.dat".
        self.db(rec(b"decoy", b"", b"x.dat"), "x.dat")
        for name in ["x.dat.", "x.dat "]:
            self.db(rec(b"right", b"", b"file.txt"), name)
        decoy = feed(doc(1, b"decoy", b"x.dat", b"", b"dat"))
        folder = windows_path(self.dir).decode() + "\\"
        cases = [("\\\\?\\" + folder + "x.dat.", self.right), ("\\\\?\\" + folder + "x.dat ", self.right),
                 (folder + "x.dat.", decoy), (folder + "x.dat ", decoy)]
        env = self.environment(LC_ALL="en_US.UTF-8")
        for path, expected in cases:
            with self.subTest(path):
                self.assertEqual(self.run_converter(path, env=env), (0, expected, b""))

    def test_lone_surrogate_names_no_other_file(self):
        # An NTFS name may hold a surrogate without its partner. Through UTF-8 it would become U+FFFD and open
        # the decoy; the program keeps it, so it names its own file only. Wine's file system holds no such
        # name (it refuses to create one), so here the name names nothing.
        self.db(rec(b"decoy", b"", b"file.txt"), "a\ufffdb.dat")
        for name in ["a\ud800b.dat", "a\udfffb.dat"]:
            with self.subTest(ascii(name)):
                self.assertEqual(self.run_wide(name, self.environment(LC_ALL="en_US.UTF-8")), (0, b"", b""))

    def test_path_of_300_characters(self):
        folder = os.path.join(self.dir, "d" * 120, "\u00e9" * 100)
        os.makedirs(folder)
        path = os.path.join(folder, "f" * 60 + ".dat")
        shutil.copy(os.path.join(self.dir, self.NAMES[0]), path)
        self.assertGreater(len(windows_path(path).decode()), 300)
        env = self.environment(LC_ALL="en_US.UTF-8")
        self.assertEqual(self.run_converter(windows_path(path).decode(), env=env), (0, self.right, b""))
        self.assertEqual(self.run_converter(os.path.basename(path), env=env, cwd=folder), (0, self.right, b""))


class NamedPipe(WineTest):
    """A database read through a named pipe, whose size nobody knows, is read to its end, however its server
    ends the connection: the end of a pipe cannot tell a server that finished from one that died."""

    PIPE = r"\\.\pipe\tolvane-db"

    def serve(self, path, end):
        """The helper serving the file at path on the pipe, started and waiting for its client."""
        for _ in range(3):
            server = subprocess.Popen(words("TOLVANE_HELPER_COMMAND") + ["serve", windows_path(path).decode(), end],
                                      stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                      env=self.environment())
            if server.stdout.readline() == b"ready\n":
                return server
            server.communicate(timeout=60)  # Wine did not start it
        self.fail("the pipe server did not start")

    def through_pipe(self, path, end, name):
        """(status, stdout, stderr) of the converter reading the pipe, and the server's (status, stderr)."""
        server = self.serve(path, end)
        try:
            result = self.run_converter(name, env=self.environment())
        finally:
            try:
                _, err = server.communicate(timeout=60)
            except subprocess.TimeoutExpired:  # its client never came
                server.kill()
                _, err = server.communicate()
        return result, (server.returncode, err)

    def test_every_end_of_the_connection(self):
        many = b"".join(rec(b"nick%d" % i, TTH, b"file%d.txt" % i) for i in range(2000))  # > one read-ahead
        data = many + rec(b"partial")[:200]
        cases = [
            # what the server sends, how it ends the connection, the pipe's name, its status
            ("empty", b"", "close", self.PIPE, 0),
            ("closed", data, "close", self.PIPE, 0),
            ("flushed and disconnected", data, "disconnect", self.PIPE, 0),
            ("closed, the \\\\?\\ form", data, "close", r"\\?\pipe\tolvane-db", 0),
            ("disconnected, the \\\\?\\ form", data, "disconnect", r"\\?\pipe\tolvane-db", 0),
            # Dies in the middle of record 1001, with data still in the pipe: the reader gets that data, then
            # the end, and a feed of the 1000 whole records before it - as from the file of those bytes.
            ("the server dies", many[:1000 * 335 + 167], "die", self.PIPE, 3),
        ]
        for name, sent, end, pipe, server_status in cases:
            with self.subTest(name):
                path = self.db(sent)
                status, expected, err = self.run_converter(path, env=self.environment())
                self.assertEqual((status, err), (0, b""))
                self.assertEqual(self.through_pipe(path, end, pipe), ((0, expected, b""), (server_status, b"")))

    def test_missing_pipe_fails_the_run(self):
        # Nothing serves it: the open fails, with the system's text, and the report names the pipe as given.
        for name in [r"\\.\pipe\tolvane-missing", r"\\?\pipe\tolvane-missing"]:
            with self.subTest(name):
                status, out, err = self.run_converter(name, env=self.environment())
                self.assertReport(err, b"EFOpenError",
                                  b'Cannot open file "' + re.escape(name.encode()) + rb'"\. [^\r\n]*[^.\r\n]')
                self.assertEqual((status, out), (1, b""))


class CommandLine(WineTest):
    """Exact command lines, through CreateProcessA: the program's own splitting rule."""

    def test_cases(self):
        one = rec(b"Bob", TTH, b"song.mp3")
        bob = feed(doc(1, b"Bob", b"song.mp3", TTH, b"mp3"))
        for name in ["db.dat", "d b.dat", "\u0424\u0430\u0439\u043b.dat"]:
            self.db(one, name)
        os.mkdir(os.path.join(self.dir, "dir"))
        self.db(one, os.path.join("dir", "x y"))
        cases = [
            # command line (in code page 1251), standard output
            (b"Tolvane.exe", sharedb.USAGE),
            (b"", sharedb.USAGE),
            (b"Tolvane.exe db.dat", bob),
            (b"  Tolvane.exe \t db.dat  ", bob),
            (b'"C:\\Program Files\\Tolvane.exe" db.dat', bob),   # a quoted program name
            (b'Tolvane.exe "" db.dat', bob),                      # an empty argument is not counted
            (b'Tolvane.exe """" "" db.dat', bob),
            (b'Tolvane.exe "d b.dat"', bob),
            (b'Tolvane.exe d" "b.dat', bob),                      # quotes open and close stretches
            (b'Tolvane.exe db"".dat', bob),
            (b'Tolvane.exe "d b.dat', bob),                       # a stretch still open at the end
            (b'Tolvane.exe dir\\"x y"', bob),                     # a backslash escapes nothing
            (b"Tolvane.exe\x01db.dat", bob),                      # 0x01 to 0x20 separate
            (b"Tolvane.exe\x1fdb.dat\x1f", bob),
            (b"Tolvane.exe \xd4\xe0\xe9\xeb.dat", bob),          # the ANSI code page's name of a file
            (b"Tolvane.exe missing.dat db.dat", b""),             # only the first argument counts
            (b'"" db.dat', sharedb.USAGE),                        # "" is no word: db.dat names the program
        ]
        env = self.environment(LC_ALL="ru_RU.UTF-8")
        for line, expected in cases:
            with self.subTest(line):
                status, out, err = helper("run", program(), line.hex(), env=env, cwd=self.dir)
                self.assertEqual((status, out, err), (0, expected, b""))


class StandardOutputKinds(WineTest):
    """Standard output is opened at the first line: a pipe gets whole 128-byte blocks, a console each line
    as it ends, and no standard output at all is I/O error 105 (disk files: WindowsSystemTest.cpp)."""

    def setUp(self):
        super().setUp()
        self.records = 40
        self.path = self.db(b"".join(rec(b"nick%d" % i, TTH, b"file%d.txt" % i) for i in range(self.records)))
        self.expected = feed(*(doc(i + 1, b"nick%d" % i, b"file%d.txt" % i, TTH, b"txt")
                               for i in range(self.records)))

    def lines_written(self):
        """The feed's WriteLine calls, each with its CR LF: the schema and the end are one call each."""
        header, footer = sharedb.FEED_HEADER[:-2], sharedb.FEED_FOOTER[:-2]
        body = self.expected[len(sharedb.FEED_HEADER):-len(sharedb.FEED_FOOTER)]
        return [header + b"\r\n"] + [line + b"\r\n" for line in body.split(b"\r\n")[:-1]] + [footer + b"\r\n"]

    @staticmethod
    def messages(stream):
        """The helper's "<size>:<bytes>" records of a message-mode pipe, as a list of byte strings."""
        result = []
        while stream:
            size, _, stream = stream.partition(b":")
            result.append(stream[:int(size)])
            stream = stream[int(size):]
        return result

    def test_pipe_gets_whole_blocks(self):
        for args, expected in [([self.path], self.expected), ([], sharedb.USAGE)]:
            with self.subTest(args=args):
                line = b" ".join([b"Tolvane.exe"] + [a.encode() for a in args])
                status, out, err = helper("blocks", program(), line.hex(), env=self.environment())
                self.assertEqual((status, err), (0, b""))
                writes = self.messages(out)
                self.assertEqual(b"".join(writes), expected)
                sizes = [len(w) for w in writes]
                whole, rest = divmod(len(expected), 128)
                self.assertEqual(sizes, [128] * whole + ([rest] if rest else []))

    def test_console_gets_each_line_as_it_ends(self):
        # Wine gives a program whose standard output is a terminal a console (GetFileType: character
        # device) and draws each WriteFile to it as one update, between "hide cursor" and "show cursor".
        master, slave = pty.openpty()
        tty.setraw(slave)  # the terminal passes the console's bytes as they are
        with subprocess.Popen(command() + [self.path], stdin=subprocess.DEVNULL, stdout=slave,
                              stderr=subprocess.PIPE, env=self.environment()) as proc:
            os.close(slave)
            screen, deadline = b"", time.monotonic() + 60
            while select.select([master], [], [], max(0, deadline - time.monotonic()))[0]:
                try:
                    chunk = os.read(master, 65536)
                except OSError:  # the terminal is gone with the last program that had it
                    break
                if not chunk:
                    break
                screen += chunk
            err = proc.stderr.read()
            status = proc.wait(timeout=60)
        os.close(master)
        self.assertEqual((status, err), (0, b""))
        updates = re.findall(rb"\x1b\[\?25l(.*?)\x1b\[\?25h", screen, re.S)
        self.assertEqual(b"".join(updates), self.expected)
        # A line longer than the buffer leaves in whole buffers and its rest; every other line by itself.
        expected = []
        for line in self.lines_written():
            whole, rest = divmod(len(line), 128)
            expected += [128] * whole + ([rest] if rest else [])
        self.assertEqual([len(u) for u in updates], expected)

    def test_no_handle_is_error_105(self):
        # A handle of no file type gives 105 too (WindowsSystemTest.cpp); Wine hands a child such a standard
        # handle as a null handle, so that case is tested in the unit tests only.
        line = b"Tolvane.exe " + self.path.encode()
        status, out, err = helper("run", program(), line.hex(), "none", env=self.environment())
        self.assertReport(err, b"EInOutError", rb"I/O error 105")
        self.assertEqual((status, out), (1, b""))


@unittest.skipUnless(os.environ.get("TOLVANE_WINDOWS_ZIP"), "TOLVANE_WINDOWS_ZIP names no release zip")
class ReleaseZip(WineTest):
    """The release zip as a user unpacks it into C:\\Program Files\\Tolvane, with its example configuration's
    xmlpipe_command run through cmd, as Sphinx's indexer runs it (_popen)."""

    def setUp(self):
        super().setUp()
        self.zip = os.environ["TOLVANE_WINDOWS_ZIP"]
        self.folder = os.path.join(os.environ["WINEPREFIX"], "drive_c", "Program Files", "Tolvane")
        with zipfile.ZipFile(self.zip) as archive:
            archive.extractall(self.folder)
        self.addCleanup(shutil.rmtree, self.folder, True)
        with open(os.path.join(test_cli.GOLDEN, "shares.feed"), "rb") as f:
            self.golden = f.read()

    def test_contents(self):
        self.assertEqual(sorted(os.listdir(self.folder)),
                         ["LICENSE.txt", "README.txt", "Tolvane.exe", "shares.dat", "sphinx-distributed.conf",
                          "sphinx.conf"])
        # The Windows guide and the licence, with Windows' line ends, so that any editor of Windows shows them.
        for name, source in (("README.txt", "doc/windows.md"), ("LICENSE.txt", "LICENSE")):
            with open(os.path.join(self.folder, name), "rb") as f, open(os.path.join(ROOT, source), "rb") as g:
                self.assertEqual(f.read(), g.read().replace(b"\n", b"\r\n"), name)
        with open(os.path.join(self.folder, "Tolvane.exe"), "rb") as f:
            image = f.read()
        sections, symbols = pe_sections(image)
        self.assertEqual(symbols, 0)  # stripped: no symbol table, no debugging sections
        self.assertFalse([name for name in sections if name.startswith(("/", ".debug"))], sections)
        self.assertIn(".rsrc", sections)
        version = re.search(r"tolvane-([0-9.]+)-win64\.zip$", self.zip).group(1)
        for key in ("FileVersion", "ProductVersion"):  # a key, its NUL and padding, then the value
            pattern = re.escape(key.encode("utf-16-le")) + rb"(\x00\x00)+" + re.escape(version.encode("utf-16-le"))
            self.assertRegex(image, pattern)

    def test_example_command_through_cmd(self):
        with open(os.path.join(self.folder, "sphinx.conf"), encoding="utf-8") as f:
            conf = f.read()
        # The index finds words as the configuration of the source tree does.
        with open(os.path.join(ROOT, "examples", "sphinx.conf"), encoding="utf-8") as f:
            self.assertEqual(index_settings(conf), index_settings(f.read()))
        command = re.search(r"^\s*xmlpipe_command\s*=\s*(.*)$", conf, re.M).group(1)
        self.assertEqual(command, r'""C:\Program Files\Tolvane\Tolvane.exe" "C:\Program Files\Tolvane\shares.dat""')
        env = self.environment(LC_ALL="ru_RU.UTF-8")
        self.assertEqual(helper("popen", command.encode().hex(), env=env), (0, self.golden, b""))
        # Without the outer pair, cmd takes the quotes apart and finds no program.
        status, out, _ = helper("popen", command[1:-1].encode().hex(), env=env)
        self.assertEqual(out, b"")
        self.assertNotEqual(status, 0)

    def test_sample_on_a_system_of_another_code_page(self):
        # What README.txt and the configuration tell a user whose ANSI code page is not 1251: the sample's
        # feed holds the same documents in other letters, so the example's query word is not in it; a feed
        # made where 1251 is the ANSI code page and kept in a file reaches the indexer whole through "type".
        with open(os.path.join(self.folder, "sphinx.conf"), encoding="utf-8") as f:
            command = re.search(r"^\s*xmlpipe_command\s*=\s*(.*)$", f.read(), re.M).group(1)
        status, out, err = helper("popen", command.encode().hex(), env=self.environment(LC_ALL="en_US.UTF-8"))
        self.assertEqual((status, err), (0, b""))
        self.assertEqual(out.count(b"<sphinx:document "), self.golden.count(b"<sphinx:document "))
        # The stored "Кино\Брат 2.avi" comes out in the letters that code page 1252 has for its bytes.
        self.assertIn("<fname>Êèíî\\Áðàò 2.avi<".encode(), out)
        self.assertNotIn("брат", out.decode().lower())
        saved = self.db(self.golden, "shares feed.xml")
        line = 'type "%s"' % windows_path(saved).decode()
        self.assertEqual(helper("popen", line.encode().hex(), env=self.environment(LC_ALL="en_US.UTF-8")),
                         (0, self.golden, b""))


class PercentSignsThroughCmd(WineTest):
    """What README.txt says of % in xmlpipe_command, through cmd as the indexer runs it (_popen)."""

    def test_cases(self):
        names = ["%PATH%.dat", "50%.dat", "%TOLVANE_UNDEFINED%.dat"]
        for name in names:
            self.db(rec(b"Bob", TTH, name.encode()), name)
        found = {name: feed(doc(1, b"Bob", name.encode(), TTH, b"dat")) for name in names}
        cases = [
            # the database as written in the command, what the index gets
            ("%PATH%.dat", b""),  # cmd has put the value of PATH in its place
            ("^%PATH^%.dat", b""),  # inside quotes, neither ^ nor %% keeps it out
            ("%%PATH%%.dat", b""),
            ("50%.dat", found["50%.dat"]),  # a percent sign of no pair stays
            ("%TOLVANE_UNDEFINED%.dat", found["%TOLVANE_UNDEFINED%.dat"]),  # nor does a variable no one defined
        ]
        folder = windows_path(self.dir).decode()
        for name, expected in cases:
            with self.subTest(name):
                line = '""%s" "%s\\%s""' % (windows_path(program()).decode(), folder, name)
                self.assertEqual(helper("popen", line.encode().hex(), env=self.environment()), (0, expected, b""))


class Sharing(WineTest):
    """The database is opened with no sharing and held for the whole run."""

    def hold(self, path, env, *sharing, mode="hold"):
        """Start the helper that holds path until its standard input ends ("holdw": path is UTF-16, in hex)."""
        return subprocess.Popen(words("TOLVANE_HELPER_COMMAND") + [mode, path, *sharing], stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)

    @contextlib.contextmanager
    def held(self, path, env, mode="hold"):
        """While the block runs, the helper holds path, opened with no sharing."""
        holder = self.hold(path, env, mode=mode)
        try:
            self.assertEqual(holder.stdout.readline(), b"held\n")
            yield
        finally:
            holder.stdin.close()
            holder.wait(timeout=60)
            holder.stdout.close()
            holder.stderr.close()

    def test_database_held_by_another_process(self):
        # The holder opens the file with no sharing, as the converter does; the converter's open fails with
        # the system's text for the sharing violation, in the OEM code page (866 for 1251), and the report
        # names the file in full. Once the holder is gone, the same run converts.
        for name, env in [("db.dat", self.environment()),
                          ("\u0424\u0430\u0439\u043b.dat", self.environment(LC_ALL="ru_RU.UTF-8"))]:
            with self.subTest(name):
                path = self.db(rec(b"Bob", TTH, b"song.mp3"), name)
                with self.held(path, env):
                    status, out, err = self.run_converter(name, env=env, cwd=self.dir)
                full_name = windows_path(self.dir) + b"\\" + name.encode("cp866")
                message = b'Cannot open file "' + re.escape(full_name) + rb'"\. [^\r\n]*[^.\r\n]'
                self.assertReport(err, b"EFOpenError", message)
                match = re.match(report_head(b"EFOpenError", self.MODULE), err)
                self.assertEqual((status, out), (1, b""))
                # The address is where the error was raised: in the program's code, relative to its image.
                start, end = code_section(program())
                self.assertTrue(start <= int(match.group(1), 16) < end, match.group(1))
                self.assertEqual(self.run_converter(name, env=env, cwd=self.dir)[0], 0)

    def test_report_names_a_verbatim_path_as_given(self):
        # In the \\?\ form, "x.dat." is a file of its own (not the decoy "x.dat", which is free); held by
        # another process, it cannot be opened, and the report names it exactly as given.
        self.db(rec(b"decoy", b"", b"x.dat"), "x.dat")
        self.db(rec(b"Bob", TTH, b"song.mp3"), "x.dat.")
        path = "\\\\?\\" + windows_path(self.dir).decode() + "\\x.dat."
        with self.held(path, self.environment()):
            status, out, err = self.run_converter(path, env=self.environment())
        self.assertReport(err, b"EFOpenError",
                          b'Cannot open file "' + re.escape(path.encode()) + rb'"\. [^\r\n]*[^.\r\n]')
        self.assertEqual((status, out), (1, b""))

    def test_long_path_in_a_report(self):
        # A report longer than its 1023 bytes loses the middle of the path to "...", between characters, and
        # keeps its form; in the OEM code page (866 under 1251), Cyrillic letters take a byte each.
        folder = self.dir
        for part in ("\u0444\u0430\u0439\u043b" * 30, "x" * 200, "\u0451" * 120, "y" * 200, "z" * 200, "w" * 200):
            folder = os.path.join(folder, part)
        os.makedirs(folder)
        path = self.db(rec(b"Bob", TTH, b"song.mp3"), os.path.join(folder, "shares.dat"))
        env = self.environment(LC_ALL="ru_RU.UTF-8")
        # Held through the path's \\?\ form, which the wide function opens at any length.
        with self.held(("\\\\?\\" + windows_path(path).decode()).encode("utf-16-le").hex(), env, mode="holdw"):
            status, out, err = self.run_converter(windows_path(path).decode(), env=env)
        self.assertEqual((status, out), (1, b""))
        self.assertLessEqual(len(err), 1023 + 2)
        self.assertRegex(err, b"^" + report_head(b"EFOpenError", self.MODULE) + rb'Cannot open file "Z:\\[^\r\n]*' +
                         "\u0444".encode("cp866") + rb'[^\r\n]*\.\.\.[^\r\n]*\\shares\.dat"\. [^\r\n]*[^.\r\n]\.\r\n\r\n$')

    def test_converter_holds_the_database_for_the_whole_run(self):
        # The converter stops on a full pipe that nobody reads, in the middle of the feed; meanwhile even an
        # open that shares everything fails.
        path = self.db(b"".join(rec(b"nick%d" % i, TTH, b"file%d.txt" % i) for i in range(2000)))
        with subprocess.Popen(command() + [path], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, env=self.environment()) as proc:
            head = proc.stdout.read(len(sharedb.FEED_HEADER))
            holder = self.hold(path, self.environment(), "shared")
            _, holder_err = holder.communicate(timeout=60)
            out = head + proc.stdout.read()
            status = proc.wait(timeout=60)
        self.assertEqual(holder.returncode, 100)
        self.assertIn(b"CreateFile failed with error 32", holder_err)  # ERROR_SHARING_VIOLATION
        self.assertEqual(status, 0)
        self.assertTrue(out.endswith(doc(2000, b"nick1999", b"file1999.txt", TTH, b"txt") + sharedb.FEED_FOOTER))


if __name__ == "__main__":
    unittest.main()
