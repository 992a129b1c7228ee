"""Tolvane as a user gets it: the README's first command on a fresh tree of a machine without GoogleTest,
cmake --install, and the Debian package.

Run by CTest as the test "packaging" of a build that is not sanitized, with TOLVANE_BUILD_DIR naming its build
folder, whose cpack it runs. Needs root for a mount namespace that hides GoogleTest (that case is skipped
otherwise), and the Debian packages git, man-db, mandoc, dpkg-dev, lintian and sphinxsearch
(tools/install-packages packaging).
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


def build_dir():
    value = os.environ.get("TOLVANE_BUILD_DIR")
    if not value:
        raise RuntimeError("TOLVANE_BUILD_DIR must name the build folder")
    return value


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
        self.assertEqual(found, ["bin/Tolvane", "share/doc/tolvane/README.md", "share/doc/tolvane/changelog",
                                 "share/doc/tolvane/copyright", "share/doc/tolvane/doc/development.md",
                                 "share/doc/tolvane/doc/searching.md", "share/doc/tolvane/doc/windows.md",
                                 "share/doc/tolvane/examples/shares.dat",
                                 "share/doc/tolvane/examples/sphinx-distributed.conf",
                                 "share/doc/tolvane/examples/sphinx.conf", "share/man/man1/Tolvane.1"])
        with open(os.path.join(self.docs, "copyright"), encoding="utf-8") as f:
            copyright_file = f.read()
        with open(os.path.join(ROOT, "LICENSE"), encoding="utf-8") as f:
            licence = f.read()
        # The licence's terms, each line indented and an empty one a dot, as the machine-readable format has them.
        terms = licence[licence.index("Permission"):].strip().replace("\n\n", "\n.\n").replace("\n", "\n ")
        self.assertIn("\nLicense: Expat\n " + terms + "\n", copyright_file)
        proc = subprocess.run([os.path.join(self.prefix, "bin", "Tolvane"), sample_copy(self.dir)], capture_output=True,
                              env={"PATH": os.environ["PATH"], "LC_ALL": "ru_RU.UTF-8"})
        self.assertEqual((proc.returncode, proc.stdout, proc.stderr), (0, golden(), b""))

    def test_manual_page_renders_without_warnings(self):
        page = os.path.join(self.prefix, "share", "man", "man1", "Tolvane.1")
        rendered = sh(f"man --warnings -l {page}", env={**os.environ, "MANWIDTH": "80", "LC_ALL": "C.UTF-8"})
        self.assertEqual((rendered.returncode, rendered.stderr), (0, b""))
        for section in (b"NAME", b"SYNOPSIS", b"DESCRIPTION", b"ENVIRONMENT", b"EXIT STATUS", b"DIAGNOSTICS",
                        b"FILES", b"EXAMPLES", b"NOTES"):
            self.assertIn(b"\n" + section + b"\n", rendered.stdout)
        # The page names the files where this prefix put them.
        self.assertIn(os.path.join(self.docs, "examples", "sphinx.conf").encode(), rendered.stdout)
        lint = sh(f"mandoc -Tlint -W warning {page}")
        self.assertEqual((lint.returncode, lint.stdout, lint.stderr), (0, b"", b""))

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


class DebianPackage(TempDirTest):
    def test_package(self):
        proc = sh("rm -f tolvane_*.deb && cpack -G DEB", cwd=build_dir())
        self.assertEqual(proc.returncode, 0, proc.stdout + proc.stderr)
        with open(os.path.join(build_dir(), "CMakeCache.txt"), "rb") as f:
            version = re.search(rb"CMAKE_PROJECT_VERSION:STATIC=(\S+)", f.read()).group(1).decode()
        arch = sh("dpkg --print-architecture").stdout.decode().strip()
        package = os.path.join(build_dir(), f"tolvane_{version}_{arch}.deb")
        listing = sh(f"dpkg-deb -c {package}").stdout.decode()
        files = sorted(line.split()[-1] for line in listing.splitlines() if not line.endswith("/"))
        self.assertEqual(files, ["./usr/bin/Tolvane", "./usr/share/doc/tolvane/README.md",
                                 "./usr/share/doc/tolvane/changelog.gz", "./usr/share/doc/tolvane/copyright",
                                 "./usr/share/doc/tolvane/doc/development.md",
                                 "./usr/share/doc/tolvane/doc/searching.md", "./usr/share/doc/tolvane/doc/windows.md",
                                 "./usr/share/doc/tolvane/examples/shares.dat",
                                 "./usr/share/doc/tolvane/examples/sphinx-distributed.conf",
                                 "./usr/share/doc/tolvane/examples/sphinx.conf",
                                 "./usr/share/man/man1/Tolvane.1.gz"])
        # Debian's rules, as lintian checks them: no error and no warning.
        lint = sh(f"lintian --no-tag-display-limit {package}")
        self.assertEqual(lint.returncode, 0, lint.stdout + lint.stderr)
        self.assertEqual([line for line in lint.stdout.decode().splitlines() if line[:2] in ("E:", "W:")], [])
        depends = sh(f"dpkg-deb -f {package} Depends").stdout.decode()
        self.assertRegex(depends, r"\blibc6 \(>= [0-9.]+\)")  # computed by dpkg-shlibdeps
        description = sh(f"dpkg-deb -f {package} Description").stdout.decode()
        self.assertIn("xmlpipe2", description)
        self.assertNotIn(";", description)  # one text, not a CMake list
        root = os.path.join(self.dir, "root")
        self.assertEqual(sh(f"dpkg -x {package} {root}").returncode, 0)
        with open(os.path.join(root, "usr/share/doc/tolvane/examples/sphinx.conf"), encoding="utf-8") as f:
            conf = f.read()
        self.assertIn("LC_ALL=ru_RU.UTF-8 /usr/bin/Tolvane /usr/share/doc/tolvane/examples/shares.dat", conf)
        self.assertEqual(index_settings(conf), shipped_index_settings())
        proc = subprocess.run([os.path.join(root, "usr", "bin", "Tolvane"), sample_copy(self.dir)], capture_output=True,
                              env={"PATH": os.environ["PATH"], "LC_ALL": "ru_RU.UTF-8"})
        self.assertEqual((proc.returncode, proc.stdout, proc.stderr), (0, golden(), b""))


if __name__ == "__main__":
    unittest.main()
