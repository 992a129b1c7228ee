"""searchd for the Sphinx tests and the search benchmark: the shipped configurations run from a folder of their
own, on free ports of loopback, searchd processes that end with their owner, SphinxQL to them through PyMySQL,
and the query that the search server sends for a typed text.

    conf = in_folder(set_values(text, {"listen": f"127.0.0.1:{free_port()}:mysql41"}), folder)
    with Searchd(path_of_conf, folder, port):     # accepting connections until the block ends
        connection = connect(port)
        rows = run(connection, "SELECT id FROM shares WHERE MATCH('metall')")
        office, home = run_batch(connection, "SELECT id FROM office WHERE MATCH('x'); "
                                             "SELECT id FROM home WHERE MATCH('x')")
    match = typed_query("build/tolvane-search", path_of_conf, "shares_cjk", "@fname Metall 写真")
    # '@fname (metall | metall*) 写 真'

PyMySQL is Debian's python3-pymysql, which serves /usr/bin/python3 (the first python3 on PATH may be another
interpreter, without it); where it cannot be imported, connect() says so and servers.require fails or skips.
"""
import ctypes
import os
import re
import signal
import socket
import subprocess
import sys
import time

try:
    import pymysql
    from pymysql.constants import CLIENT

    Error = pymysql.MySQLError  # what a statement that searchd refuses raises, and a connection lost
except ImportError:
    pymysql = None

    class Error(Exception):
        """Stands for PyMySQL's errors where it is missing: connect() fails before any statement."""

PYMYSQL_MISSING = (f"PyMySQL cannot be imported by {sys.executable}: install Debian's python3-pymysql "
                   "(tools/install-packages tests, or bench) and run with /usr/bin/python3, which it serves")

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


class OwnedProcess:
    """A server that this process started (self.process) and stops: by stop() or at the end of a with block,
    SIGTERM, and SIGKILL where it has not ended 20 s later."""

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()

    def stop(self):
        """Its status, once it has ended."""
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        return self.process.returncode


class Searchd(OwnedProcess):
    """A searchd in the foreground (--nodetach), so that this process owns it and stops it by its pid; started
    when made, once it accepts connections (within timeout seconds: loading large indexes takes time), and
    stopped by stop() or at the end of a with block."""

    def __init__(self, conf, folder, port, timeout=30, prefix=()):
        """prefix: a command that runs searchd (taskset -c 0-1, to give it two processors)."""
        self.conf, self.port, self.out = conf, port, os.path.join(folder, os.path.basename(conf) + ".out")
        with open(self.out, "wb") as out:
            self.process = subprocess.Popen([*prefix, "searchd", "--config", conf, "--nodetach"],
                                            stdin=subprocess.DEVNULL,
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


def connect(port, timeout=60, connect_timeout=None):
    """A SphinxQL connection to the searchd on port of loopback, on which several statements may go in one batch
    (run_batch()). searchd 2.2 checks no user or password: none is given (PyMySQL names the login user, which
    searchd ignores). Connecting waits connect_timeout seconds at most (by default timeout), and every read and
    write after it timeout seconds. Nothing is sent after the handshake (PyMySQL would otherwise set
    autocommit)."""
    if pymysql is None:
        raise ModuleNotFoundError(PYMYSQL_MISSING)
    return pymysql.connect(host="127.0.0.1", port=port, charset="utf8", client_flag=CLIENT.MULTI_STATEMENTS,
                           connect_timeout=connect_timeout or timeout, read_timeout=timeout, write_timeout=timeout,
                           autocommit=None)


def run(connection, statement):
    """The rows of one statement's result, as tuples of the values PyMySQL decodes (int for an id, str for text);
    () for a statement without a result set."""
    with connection.cursor() as cursor:
        cursor.execute(statement)
        return cursor.fetchall()


def run_batch(connection, statements):
    """The rows of each result of statements separated by semicolons, sent together in one round trip."""
    with connection.cursor() as cursor:
        cursor.execute(statements)
        results = [cursor.fetchall()]
        while cursor.nextset():
            results.append(cursor.fetchall())
        return results


def sql_string(text):
    """text as a SphinxQL string literal, with its quotes and backslashes escaped (as the search server sends
    the text of MATCH())."""
    return "'" + text.replace("\\", "\\\\").replace("'", "\\'") + "'"


# The fields of the feed, by the name the search server's --field gives each.
FIELDS = {"fname": "name", "nic": "nick", "ext": "ext", "tth": "tth"}


def typed_query(program, conf, index, typed):
    """What the search server (program, tolvane-search) sends in MATCH() to index of the configuration conf for
    typed, by its rule ("tolvane-search query"); a leading field operator ("@fname ") is the field chosen
    beside the search box. Empty where typed has no word."""
    field, text = re.fullmatch(r"(?:@(\w+) )?(.*)", typed, flags=re.S).groups()
    arguments = [program, "query", "--config", conf, "--field", FIELDS[field] if field else "any", index]
    proc = subprocess.run(arguments + [text.encode()], stdin=subprocess.DEVNULL, capture_output=True, env=ENV,
                          timeout=30)
    if proc.returncode != 0 or not proc.stdout.endswith(b"\n"):
        raise AssertionError(f"{' '.join(arguments)} {text!r}: status {proc.returncode}: "
                             f"{proc.stderr.decode(errors='replace')}")
    return proc.stdout.decode()[:-1]
