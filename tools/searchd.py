"""searchd for the Sphinx tests and the search benchmark: the shipped configurations run from a folder of their
own, on free ports of loopback, and searchd processes that end with their owner.

    conf = in_folder(set_values(text, {"listen": f"127.0.0.1:{free_port()}:mysql41"}), folder)
    with Searchd(path_of_conf, folder, port):     # accepting connections until the block ends
        ...
"""
import ctypes
import os
import re
import signal
import socket
import subprocess
import time

ENV = {"PATH": os.environ.get("PATH", "/usr/bin:/bin")}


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
    """In the child before exec: a SIGTERM when this process dies, however it dies (a CTest timeout kills a
    test), so no searchd outlives its owner."""
    try:
        ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG (Linux)
    except (AttributeError, OSError):
        pass


def read(path):
    with open(path, "rb") as f:
        return f.read().decode(errors="replace")


class Searchd:
    """A searchd in the foreground (--nodetach), so that this process owns it and stops it by its pid; started
    when made, once it accepts connections (within timeout seconds: loading large indexes takes time), and
    stopped by stop() or at the end of a with block."""

    def __init__(self, conf, folder, port, timeout=30):
        self.conf, self.port, self.out = conf, port, os.path.join(folder, os.path.basename(conf) + ".out")
        with open(self.out, "wb") as out:
            self.process = subprocess.Popen(["searchd", "--config", conf, "--nodetach"], stdin=subprocess.DEVNULL,
                                            stdout=out, stderr=subprocess.STDOUT, env=ENV, cwd=folder,
                                            preexec_fn=end_with_parent)
        deadline = time.monotonic() + timeout
        while self.process.poll() is None:
            # A line of its own; the progress of loading an index ends its lines with carriage returns.
            if "\naccepting connections\n" in read(self.out).replace("\r", "\n"):
                return
            if time.monotonic() > deadline:
                self.stop()
                raise AssertionError(f"searchd did not accept connections within {timeout} s:\n{read(self.out)}")
            time.sleep(0.1)
        raise AssertionError(f"searchd ended with status {self.process.returncode}:\n{read(self.out)}")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()

