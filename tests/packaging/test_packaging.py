"""Tolvane as a user gets it: the README's first command on a fresh tree of a machine without GoogleTest,
cmake --install, and the Debian packages: tolvane, and tolvane-search where the build has the search server.

Run by CTest as the test "packaging" of a build that is not sanitized, with TOLVANE_BUILD_DIR naming its build
folder, whose cpack it runs, and TOLVANE_SEARCH_BUILT saying whether it built the search server (ON or OFF).
Needs root for a mount namespace that hides GoogleTest (that case is skipped otherwise), and the Debian
packages git, man-db, mandoc, dpkg-dev, lintian, sphinxsearch and systemd (tools/install-packages packaging).
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
GOLDEN = os.path.join(ROOT, "tests", "e2e", "golden", "shares.feed")
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
from tolvane_run import index_settings, sample_copy  # noqa: E402
# Where Debian's libgtest-dev keeps GoogleTest: headers, CMake package files, sources.
GTEST_FOLDERS = ["/usr/include/gtest", "/usr/include/gmock", "/usr/src/googletest", "/usr/src/gtest",
                 "/usr/lib/x86_64-linux-gnu/cmake/GTest", "/usr/lib/x86_64-linux-gnu/cmake/GMock"]
SEARCH_BUILT = os.environ.get("TOLVANE_SEARCH_BUILT") == "ON"
UNIT = "lib/systemd/system/tolvane-search.service"
# The files of each package, under the prefix.
PACKAGES = {
    "tolvane": ["bin/Tolvane", "share/doc/tolvane/README.md", "share/doc/tolvane/changelog",
                "share/doc/tolvane/copyright", "share/doc/tolvane/doc/development.md",
                "share/doc/tolvane/doc/searching.md", "share/doc/tolvane/doc/windows.md",
                "share/doc/tolvane/examples/shares.dat", "share/doc/tolvane/examples/sphinx-distributed.conf",
                "share/doc/tolvane/examples/sphinx.conf", "share/man/man1/Tolvane.1"],
    "tolvane-search": ["bin/tolvane-search", UNIT, "share/doc/tolvane-search/changelog",
                       "share/doc/tolvane-search/copyright", "share/man/man1/tolvane-search.1"],
}
# The C and C++ runtime, which every program of the tree needs: all that the converter's package may depend on.
RUNTIME = {"libc6", "libgcc-s1", "libstdc++6"}


def build_dir():
    value = os.environ.get("TOLVANE_BUILD_DIR")
    if not value:
        raise RuntimeError("TOLVANE_BUILD_DIR must name the build folder")
    return value


def built_packages():
    """The packages this build makes: the search server's only where it is built."""
    return [name for name in PACKAGES if name == "tolvane" or SEARCH_BUILT]


def packaged(path):
    """Where a Debian package keeps a file installed under the prefix: under /usr, the manual pages and the
    changelogs compressed."""
    compressed = path.startswith("share/man/") or path.endswith("/changelog")
    return "./usr/" + path + (".gz" if compressed else "")


def unit_command(path, changed=None):
    """The command line of a systemd unit's ExecStart, split into words with ${NAME} and $NAME replaced as
    systemd replaces them (one word; its value split at blanks), by the values of the unit's Environment= lines
    and then of changed."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    values = dict(re.match(r"Environment=(\w+)=(.*)$", line).groups() for line in lines
                  if line.startswith("Environment="))
    values.update(changed or {})
    words = []
    for word in next(line for line in lines if line.startswith("ExecStart=")).split("=", 1)[1].split():
        variable = re.fullmatch(r"\$\{(\w+)\}|\$(\w+)", word)
        if variable is None:
            words.append(word)
        elif variable.group(1):
            words.append(values[variable.group(1)])
        else:
            words += values[variable.group(2)].split()
    return words


def golden():
    with open(GOLDEN, "rb") as f:
        return f.read()


def shipped_index_settings():
    """The index settings of the configuration in the source tree, which every installed copy must carry."""
    with open(os.path.join(ROOT, "examples", "sphinx.conf"), encoding="utf-8") as f:
        return index_settings(f.read())


def quick_start_commands():
    """The commands of the README's Quick start, one per line."""
    with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as f:
        text = f.read()
    block = re.search(r"## Quick start\n.*?```sh\n(.*?)```", text, re.S)
    return block.group(1).strip().split("\n")


def sh(command, **kw):
    return subprocess.run(command, shell=True, stdin=subprocess.DEVNULL, capture_output=True, timeout=900, **kw)


def control(package, field):
    return sh(f"dpkg-deb -f {package} {field}").stdout.decode()


def package_names(relations):
    """The packages a relation field names: "libc6 (>= 2.34), libfoo1 | libbar1" gives {libc6, libfoo1, libbar1}."""
    return {name.split()[0] for name in re.split(r"[,|]", relations) if name.strip()}


class TempDirTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="tolvane-packaging-")
        self.addCleanup(shutil.rmtree, self.dir, True)


class FreshTree(TempDirTest):
    def test_first_command_without_googletest(self):
        # The tree as a clone has it (tracked files, and new ones not ignored), built by the README's first
        # command, verbatim, where a mount namespace has emptied GoogleTest's folders.
        if os.geteuid() != 0 or shutil.which("unshare") is None:
            self.skipTest("hiding GoogleTest needs root and unshare")
        files = subprocess.run(["git", "ls-files", "-z", "--cached", "--others", "--exclude-standard"], cwd=ROOT,
                               capture_output=True, check=True).stdout.split(b"\0")
        tree = os.path.join(self.dir, "tolvane")
        for name in filter(None, files):
            source = os.path.join(ROOT, name.decode())
            if os.path.isfile(source):
                os.makedirs(os.path.dirname(os.path.join(tree, name.decode())), exist_ok=True)
                shutil.copy2(source, os.path.join(tree, name.decode()))
        hide = "".join(f"mount -t tmpfs none {folder}; " for folder in GTEST_FOLDERS
                       if os.path.isdir(folder) and not os.path.islink(folder))
        first = quick_start_commands()[0]
        script = f"set -e; {hide}cd {tree}; {first}"
        proc = subprocess.run(["unshare", "--mount", "--propagation", "private", "bash", "-c", script],
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=900)
        self.assertEqual(proc.returncode, 0, proc.stderr.decode(errors="replace")[-3000:])
        self.assertTrue(proc.stdout.endswith(golden()))  # the build's own lines come first
        self.assertIn(b"Tests: not built, for want of GoogleTest", proc.stdout)

    def test_tests_asked_for_without_googletest_say_what_to_install(self):
        # A CMake that finds no GoogleTest: its package search and the include folder lead nowhere.
        proc = sh(f"cmake -S {ROOT} -B {self.dir}/b -DTOLVANE_TESTS=ON -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON")
        self.assertNotEqual(proc.returncode, 0)
        self.assertIn(b"TOLVANE_TESTS=ON needs GoogleTest (Debian package libgtest-dev)", proc.stderr)


class Installed(TempDirTest):
    def setUp(self):
        super().setUp()
        self.prefix = os.path.join(self.dir, "prefix")
        proc = sh(f"cmake --install {build_dir()} --prefix {self.prefix}")
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.docs = os.path.join(self.prefix, "share", "doc", "tolvane")

    def test_files(self):
        found = sorted(os.path.relpath(os.path.join(folder, name), self.prefix)
                       for folder, _, names in os.walk(self.prefix) for name in names)
        self.assertEqual(found, sorted(path for name in built_packages() for path in PACKAGES[name]))
        with open(os.path.join(ROOT, "LICENSE"), encoding="utf-8") as f:
            licence = f.read()
        # The licence's terms, each line indented and an empty one a dot, as the machine-readable format has them.
        terms = licence[licence.index("Permission"):].strip().replace("\n\n", "\n.\n").replace("\n", "\n ")
        for name in built_packages():
            with self.subTest(name), open(os.path.join(self.prefix, "share", "doc", name, "copyright"),
                                          encoding="utf-8") as f:
                self.assertIn("\nLicense: Expat\n " + terms + "\n", f.read())
        proc = subprocess.run([os.path.join(self.prefix, "bin", "Tolvane"), sample_copy(self.dir)], capture_output=True,
                              env={"PATH": os.environ["PATH"], "LC_ALL": "ru_RU.UTF-8"})
        self.assertEqual((proc.returncode, proc.stdout, proc.stderr), (0, golden(), b""))

    def test_manual_pages_render_without_warnings(self):
        # Each page, its sections, and an installed file it names where this prefix put it.
        pages = [("Tolvane.1", ["NAME", "SYNOPSIS", "DESCRIPTION", "ENVIRONMENT", "EXIT STATUS", "DIAGNOSTICS",
                                "FILES", "EXAMPLES", "NOTES"], "share/doc/tolvane/examples/sphinx.conf")]
        if SEARCH_BUILT:
            pages.append(("tolvane-search.1", ["NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "THE JSON API",
                                               "EXIT STATUS", "SIGNALS", "LOGGING", "FILES", "EXAMPLES", "SEE ALSO"],
                          UNIT))
        for name, sections, named in pages:
            with self.subTest(name):
                page = os.path.join(self.prefix, "share", "man", "man1", name)
                rendered = sh(f"man --warnings -l {page}", env={**os.environ, "MANWIDTH": "80", "LC_ALL": "C.UTF-8"})
                self.assertEqual((rendered.returncode, rendered.stderr), (0, b""))
                for section in sections:
                    self.assertIn(b"\n" + section.encode() + b"\n", rendered.stdout)
                self.assertIn(os.path.join(self.prefix, named).encode(), rendered.stdout)
                lint = sh(f"mandoc -Tlint -W warning {page}")
                self.assertEqual((lint.returncode, lint.stdout, lint.stderr), (0, b"", b""))

    def test_search_manual_page_has_every_option(self):
        if not SEARCH_BUILT:
            self.skipTest("the build has no search server")
        with open(os.path.join(self.prefix, "share", "man", "man1", "tolvane-search.1"), encoding="utf-8") as f:
            source = f.read().replace("\\-", "-")
        options = re.search(r"^\.SH OPTIONS\n(.*?)^\.SH ", source, re.M | re.S).group(1)
        for command in ("serve", "query", "index"):
            helped = sh(f"{self.prefix}/bin/tolvane-search {command} --help")
            self.assertEqual(helped.returncode, 0)
            for option in set(re.findall(r"--[a-z][a-z-]*", helped.stdout.decode())) - {"--help"}:
                with self.subTest(command=command, option=option):
                    self.assertTrue(re.search(rf"^\.[A-Z]+ {option}\b", options, re.M), "no paragraph in OPTIONS")

    def test_search_unit(self):
        if not SEARCH_BUILT:
            self.skipTest("the build has no search server")
        unit = os.path.join(self.prefix, UNIT)
        # systemd takes every line of it, and finds its program and its manual page.
        verify = sh(f"systemd-analyze verify {unit}",
                    env={**os.environ, "MANPATH": os.path.join(self.prefix, "share", "man")})
        said = [line for line in verify.stderr.decode().splitlines() if "tolvane-search" in line]
        self.assertEqual((verify.returncode, said), (0, []))
        # Sandboxed: systemd's own rating of its exposure, from 0 to 10, is at most 2.
        security = sh(f"systemd-analyze security --offline=true --threshold=20 {unit}")
        self.assertEqual(security.returncode, 0, security.stdout.decode()[-300:])
        # Its command, as systemd makes it of the unit's settings, is one the server takes: given a configuration
        # that is not there, it stops at reading it (status 1), not at its command line (2).
        missing = os.path.join(self.dir, "missing.conf")
        command = unit_command(unit, {"TOLVANE_SEARCH_CONFIG": missing})
        self.assertEqual(command[0], os.path.join(self.prefix, "bin", "tolvane-search"))
        proc = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
        self.assertEqual(proc.returncode, 1, proc.stderr)
        self.assertIn(f"{missing}: cannot read the configuration".encode(), proc.stderr)

    def test_example_configuration_indexes_the_sample_database(self):
        # Once the lines marked CHANGE that name the index, logs and pid file point to a writable folder.
        with open(os.path.join(self.docs, "examples", "sphinx.conf"), encoding="utf-8") as f:
            conf = f.read()
        self.assertIn(f"xmlpipe_command\t\t= LC_ALL=ru_RU.UTF-8 {self.prefix}/bin/Tolvane "
                      f"{self.docs}/examples/shares.dat", conf)
        self.assertEqual(index_settings(conf), shipped_index_settings())
        data = os.path.join(self.dir, "data")
        os.mkdir(data)
        changed = conf.replace("/var/lib/tolvane", data)
        # Every setting that the tree's copy points into build/sphinx points into that folder.
        with open(os.path.join(ROOT, "examples", "sphinx.conf"), encoding="utf-8") as f:
            self.assertEqual(changed.count(data), len(re.findall(r"=\s*build/sphinx", f.read())))
        with open(os.path.join(self.dir, "sphinx.conf"), "w", encoding="utf-8") as f:
            f.write(changed)
        proc = sh(f"indexer --config {self.dir}/sphinx.conf --all")
        self.assertEqual(proc.returncode, 0, proc.stdout + proc.stderr)
        self.assertIn(b"collected 30 docs", proc.stdout)


class DebianPackages(TempDirTest):
    def test_packages(self):
        proc = sh("rm -f tolvane_*.deb tolvane-search_*.deb && cpack -G DEB", cwd=build_dir())
        self.assertEqual(proc.returncode, 0, proc.stdout + proc.stderr)
        with open(os.path.join(build_dir(), "CMakeCache.txt"), "rb") as f:
            version = re.search(rb"CMAKE_PROJECT_VERSION:STATIC=(\S+)", f.read()).group(1).decode()
        arch = sh("dpkg --print-architecture").stdout.decode().strip()
        packages = {name: os.path.join(build_dir(), f"{name}_{version}_{arch}.deb") for name in built_packages()}
        # A word of each package's own summary line.
        summaries = {"tolvane": "xmlpipe2", "tolvane-search": "JSON API"}
        root = os.path.join(self.dir, "root")
        for name, package in packages.items():
            with self.subTest(name):
                listing = sh(f"dpkg-deb -c {package}").stdout.decode()
                files = sorted(line.split()[-1] for line in listing.splitlines() if not line.endswith("/"))
                self.assertEqual(files, sorted(packaged(path) for path in PACKAGES[name]))
                description = control(package, "Description")
                self.assertIn(summaries[name], description.split("\n")[0])
                self.assertNotIn(";", description)  # one text, not a CMake list
                # Installed as the test installs: unpacked into one root, beside the other package.
                self.assertEqual(sh(f"dpkg -x {package} {root}").returncode, 0)
        # Debian's rules, as lintian checks them: no error and no warning.
        lint = sh("lintian --no-tag-display-limit " + " ".join(packages.values()))
        self.assertEqual(lint.returncode, 0, lint.stdout + lint.stderr)
        self.assertEqual([line for line in lint.stdout.decode().splitlines() if line[:2] in ("E:", "W:")], [])

        # The converter's dependencies, computed by dpkg-shlibdeps, are the runtime's alone.
        depends = control(packages["tolvane"], "Depends")
        self.assertRegex(depends, r"\blibc6 \(>= [0-9.]+\)")
        self.assertLessEqual(package_names(depends), RUNTIME)
        with open(os.path.join(root, "usr/share/doc/tolvane/examples/sphinx.conf"), encoding="utf-8") as f:
            conf = f.read()
        self.assertIn("LC_ALL=ru_RU.UTF-8 /usr/bin/Tolvane /usr/share/doc/tolvane/examples/shares.dat", conf)
        self.assertEqual(index_settings(conf), shipped_index_settings())
        proc = subprocess.run([os.path.join(root, "usr", "bin", "Tolvane"), sample_copy(self.dir)], capture_output=True,
                              env={"PATH": os.environ["PATH"], "LC_ALL": "ru_RU.UTF-8"})
        self.assertEqual((proc.returncode, proc.stdout, proc.stderr), (0, golden(), b""))
        if not SEARCH_BUILT:
            return

        # The server's: its libraries, found by dpkg-shlibdeps; searchd recommended.
        depends = package_names(control(packages["tolvane-search"], "Depends"))
        for library in ("libc6", "libmicrohttpd", "libmariadb"):
            self.assertTrue(any(name.startswith(library) for name in depends), f"{library} in {depends}")
        self.assertIn("sphinxsearch", package_names(control(packages["tolvane-search"], "Recommends")))
        self.assertEqual(unit_command(os.path.join(root, "usr", UNIT))[0], "/usr/bin/tolvane-search")
        proc = subprocess.run([os.path.join(root, "usr", "bin", "tolvane-search"), "--version"], capture_output=True)
        self.assertEqual((proc.returncode, proc.stdout, proc.stderr), (0, f"tolvane-search {version}\n".encode(), b""))


if __name__ == "__main__":
    unittest.main()
