"""Running the built converter in end-to-end tests.

TOLVANE_COMMAND holds the command that starts the converter (a path, or a launcher and a path), split as
a shell splits words. Every run gets a minimal environment, so the code page is the one a case asks for.
"""
import os
import re
import shlex
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
# The modules the tests share (tools/: sharedb, codepages, ...).
sys.path.insert(0, os.path.join(ROOT, "tools"))


def sample_copy(folder):
    """A copy of the sample database in folder, its path. Each test converts a copy of its own: a run holds its
    database with an exclusive lock, and tests that run at the same time must not find it taken."""
    path = os.path.join(folder, "sample-shares.dat")
    shutil.copyfile(os.path.join(ROOT, "examples", "shares.dat"), path)
    return path


def index_settings(conf):
    """The settings of every index of a Sphinx configuration's text: {"name : parent": [(key, value), ...]},
    pairs in their order, continued lines joined; all but source and path, which name where an installation
    keeps things."""
    indexes = {}
    for name, body in re.findall(r"^index ([^\n{]*?)\s*\n\{\n(.*?)^\}", conf, re.M | re.S):
        body = re.sub(r"\\\n\s*", " ", body)
        pairs = [tuple(part.strip() for part in line.split("=", 1)) for line in body.splitlines()
                 if line.strip() and not line.strip().startswith("#")]
        indexes[name] = [(key, value) for key, value in pairs if key not in ("source", "path")]
    return indexes


def report_head(kind, module=b"Tolvane"):
    """The first line of a report, as a pattern: the error's kind, the module, an address of 8 digits."""
    return b"Exception " + kind + b" in module " + re.escape(module) + rb" at ([0-9A-F]{8})\.\r\n"


def command():
    value = os.environ.get("TOLVANE_COMMAND")
    if not value:
        raise RuntimeError("TOLVANE_COMMAND must name the built converter")
    return shlex.split(value)


def environment(**variables):
    """PATH, and the variables given; and those of a coverage build's counters (GCOV_...), so that a run writes
    its counts where the build says and keeps their complaints off the streams the tests read."""
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin")}
    env.update((name, value) for name, value in os.environ.items() if name.startswith("GCOV_"))
    env.update(variables)
    return env


def run(*args, env=None, stdout=subprocess.PIPE, cwd=None, timeout=60):
    """Run the converter; returns (status, stdout bytes, stderr bytes)."""
    proc = subprocess.run(command() + list(args), stdin=subprocess.DEVNULL, stdout=stdout,
                          stderr=subprocess.PIPE, env=env or environment(), cwd=cwd, timeout=timeout)
    return proc.returncode, proc.stdout, proc.stderr
