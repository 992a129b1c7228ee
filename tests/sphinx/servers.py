"""What the Sphinx tests share: the tools they need, configurations made from the shipped ones with every file in
a temporary folder, and searchd processes that end with the test.
"""
import ctypes
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
SKIP_STATUS = 77  # CTest's SKIP_RETURN_CODE for these tests
ENV = {"PATH": os.environ.get("PATH", "/usr/bin:/bin")}


def require(*tools):
    """Fails when a tool is missing that could be installed here (as root: tools/run-tests installs them), and
    skips the test where it could not."""
    missing = [t for t in tools if not shutil.which(t)]
    if missing:
        reason = (f"{', '.join(missing)} not installed (Debian packages sphinxsearch and default-mysql-client; "
                  "tools/run-tests installs them)")
        if os.geteuid() != 0:
            raise unittest.SkipTest(reason + "; not root, so they cannot be installed here")
        raise AssertionError(reason)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def set_values(conf, values):
    """The configuration text with the value of each named key replaced; every key must occur once."""
    for key, value in values.items():
        pattern = re.compile(rf"^(\s*{key}\s*=).*$", re.MULTILINE)
        conf, count = pattern.subn(lambda m: m.group(1) + " " + value, conf)
        if count != 1:
            raise AssertionError(f"expected one '{key}' line in the configuration, found {count}")
    return conf


def in_folder(conf, folder, files=("log", "query_log", "pid_file")):
    """The configuration with its daemon's files, its binary log and the files of every index in folder, each
    under the name the shipped path gives it."""
    conf = set_values(conf, {**{key: os.path.join(folder, os.path.basename(re.search(
        rf"^\s*{key}\s*=\s*(\S+)$", conf, re.M).group(1))) for key in files}, "binlog_path": folder})
    return re.sub(r"^(\s*path\s*=\s*)build/sphinx/(\w+)$", lambda m: m.group(1) + os.path.join(folder, m.group(2)),
                  conf, flags=re.MULTILINE)


def end_with_parent():
    """In the child before exec: a SIGTERM when this test process dies, however it dies (a CTest timeout
    kills it), so no searchd outlives the test."""
    try:
        ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG (Linux)
    except (AttributeError, OSError):
        pass


def read(path):
    with open(path, "rb") as f:
        return f.read().decode(errors="replace")


class Searchd:
    """A searchd in the foreground (--nodetach), so that this process owns it and stops it by its pid."""

    def __init__(self, conf, folder, port):
        self.conf, self.port, self.out = conf, port, os.path.join(folder, os.path.basename(conf) + ".out")
        with open(self.out, "wb") as out:
            self.process = subprocess.Popen(["searchd", "--config", conf, "--nodetach"], stdin=subprocess.DEVNULL,
                                            stdout=out, stderr=subprocess.STDOUT, env=ENV, cwd=folder,
                                            preexec_fn=end_with_parent)
        deadline = time.monotonic() + 30
        while self.process.poll() is None:
            if "\naccepting connections\n" in read(self.out):
                return
            if time.monotonic() > deadline:
                self.stop()
                raise AssertionError(f"searchd did not accept connections within 30 s:\n{read(self.out)}")
            time.sleep(0.1)
        raise AssertionError(f"searchd ended with status {self.process.returncode}:\n{read(self.out)}")

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def main(module):
    """Runs the tests of a module for CTest: status 1 on a failure, SKIP_STATUS when all were skipped (the tools
    are missing)."""
    result = unittest.main(module=module, exit=False, verbosity=2).result
    if not result.wasSuccessful():
        sys.exit(1)
    sys.exit(SKIP_STATUS if result.skipped and result.testsRun <= len(result.skipped) else 0)
