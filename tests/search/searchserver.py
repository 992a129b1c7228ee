"""The search server for its end-to-end tests: Sphinx configurations made from the shipped one in a folder of
their own, their indexes built, and tolvane-search serving them on a free port of loopback.

    conf = Configuration(folder)                        # examples/sphinx.conf, its files in folder
    conf.database("office", 1252, ["Budget.xls"])       # a database, a source and an index inheriting "shares"
    conf.build()                                        # indexer, then a searchd that ends with the test
    with SearchServer(["--config", conf.path, "office"], folder) as server:
        status, headers, body = server.get("/api/search", q="budget")

TOLVANE_SEARCH_COMMAND names the built server, TOLVANE_COMMAND the converter.
"""
import http.client
import json
import os
import shlex
import socket
import subprocess
import sys
import time
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools"))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
sys.path.insert(0, os.path.join(ROOT, "tests", "sphinx"))

import sharedb  # noqa: E402
from searchd import ENV, OwnedProcess, Searchd, end_with_parent, free_port, in_folder, read, set_values  # noqa: E402
from tolvane_run import command, environment, sample_copy  # noqa: E402

SHIPPED = os.path.join(ROOT, "examples", "sphinx.conf")


def server_command():
    value = os.environ.get("TOLVANE_SEARCH_COMMAND")
    if not value:
        raise RuntimeError("TOLVANE_SEARCH_COMMAND must name the built search server")
    return shlex.split(value)


def unique_hash(number):
    """A Tiger Tree Hash's text of its own for each number: 39 characters of base32."""
    return ("T" + format(number, "038d").translate(str.maketrans("0123456789", "ABCDEFGHIJ"))).encode()


class Configuration:
    """examples/sphinx.conf with its files in a folder and searchd on a free port, the sample database as index
    "shares", and the databases added to it, each a source running the converter and an index inheriting one of
    the shipped indexes."""

    def __init__(self, folder, name="sphinx.conf"):
        self.folder, self.path = folder, os.path.join(folder, name)
        with open(SHIPPED, encoding="utf-8") as f:
            shipped = f.read()
        self.converter = shlex.join(command())
        self.port = free_port()
        self.text = in_folder(set_values(shipped, {
            "xmlpipe_command": f"LC_ALL=ru_RU.UTF-8 {self.converter} {shlex.quote(sample_copy(folder))}",
            "listen": f"127.0.0.1:{self.port}:mysql41"}), folder)
        self.indexes = ["shares"]
        self.searchd = None
        self.hashes = 0  # hash texts given so far

    def listen_api(self):
        """A second listener, for the native API that a master speaks to its agents; its port."""
        self.api = free_port()
        self.text = set_values(self.text, {"listen": f"127.0.0.1:{self.port}:mysql41\n\tlisten = 127.0.0.1:{self.api}"})
        return self.api

    def database(self, name, code_page, names, nick=b"user", tth=None):
        """A database of the names, stored in the code page as a Windows program stores them (bytes as they are),
        each shared by nick with hash text tth (callables of the name's number, from 1, or bytes); by default each
        with a hash text of its own."""
        base = self.hashes
        tth = tth or (lambda number: unique_hash(base + number))
        path = os.path.join(self.folder, f"{name}.dat")
        self.hashes += len(names)
        with open(path, "wb") as f:
            for number, text in enumerate(names, 1):
                stored = text if isinstance(text, bytes) else sharedb.encode(text, code_page)
                f.write(sharedb.record(nick(number) if callable(nick) else nick,
                                       tth(number) if callable(tth) else tth, stored))
        self.text += (f"\nsource {name}\n{{\n\ttype = xmlpipe2\n\txmlpipe_command = LC_ALL=en_US.CP{code_page} "
                      f"{self.converter} {shlex.quote(path)}\n}}\n")
        return path

    def index(self, name, source, parent="shares", build=True):
        """An index of a source, inheriting one of the shipped indexes; built with the others unless not."""
        self.text += (f"\nindex {name} : {parent}\n{{\n\tsource = {source}\n"
                      f"\tpath = {os.path.join(self.folder, name)}\n}}\n")
        if build:
            self.indexes.append(name)

    def write(self):
        with open(self.path, "w", encoding="utf-8") as f:
            f.write(self.text)

    def build(self):
        """Writes the configuration, builds its indexes and starts its searchd, which ends with the test."""
        self.write()
        proc = subprocess.run(["indexer", "--config", self.path, *self.indexes], stdin=subprocess.DEVNULL,
                              capture_output=True, env=ENV, cwd=self.folder, timeout=300)
        if proc.returncode != 0:
            raise AssertionError(f"indexer: {proc.stdout.decode(errors='replace')}")
        self.start()

    def start(self):
        self.searchd = Searchd(self.path, self.folder, self.port)

    def stop(self):
        if self.searchd:
            self.searchd.stop()
            self.searchd = None


class SearchServer(OwnedProcess):
    """tolvane-search serve with the arguments given and --listen on a free port: started when made, once it
    answers; stopped (SIGTERM) by stop() or at the end of a with block, which returns its status."""

    def __init__(self, args, folder, timeout=20, probe=None):
        """probe: where to find it listening, when args say where it listens (--listen); on loopback otherwise."""
        self.port = free_port()
        self.log = os.path.join(folder, f"tolvane-search-{self.port}.log")
        listen = [] if probe else ["--listen", f"127.0.0.1:{self.port}"]
        with open(self.log, "wb") as log:
            self.process = subprocess.Popen(server_command() + ["serve", *listen, *args],
                                            stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                                            env=environment(), cwd=folder, preexec_fn=end_with_parent)
        deadline = time.monotonic() + timeout
        while self.process.poll() is None:
            try:
                with socket.create_connection(probe or ("127.0.0.1", self.port), timeout=1):
                    return
            except OSError:
                if time.monotonic() > deadline:
                    self.stop()
                    raise AssertionError(f"tolvane-search did not listen within {timeout} s:\n{read(self.log)}")
                time.sleep(0.05)
        raise AssertionError(f"tolvane-search ended with status {self.process.returncode}:\n{read(self.log)}")

    def log_holding(self, text, timeout=10):
        """The server's log once it holds text, or after timeout seconds."""
        deadline = time.monotonic() + timeout
        while True:
            log = read(self.log)
            if text in log or time.monotonic() > deadline:
                return log
            time.sleep(0.05)

    def request(self, target, method="GET", timeout=30):
        """(status, headers as a dict of small-letter names, body) of a request for target, sent as it is."""
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)
        try:
            connection.putrequest(method, target, skip_accept_encoding=True)
            connection.endheaders()
            response = connection.getresponse()
            return response.status, {k.lower(): v for k, v in response.getheaders()}, response.read()
        finally:
            connection.close()

    def get(self, path, **params):
        return self.request(path + ("?" + urllib.parse.urlencode(params) if params else ""))

    def api(self, **params):
        """(status, JSON answer) of the search API."""
        status, headers, body = self.get("/api/search", **params)
        if headers.get("content-type") != "application/json":
            raise AssertionError(f"/api/search answered {headers.get('content-type')}: {body[:200]!r}")
        return status, json.loads(body)

    def names(self, **params):
        """The names the API answers, in their order."""
        status, answer = self.api(**params)
        if status != 200:
            raise AssertionError(f"{params}: {status} {answer}")
        return [result["name"] for result in answer["results"]]


def run_server(*args, timeout=30):
    """(status, stdout, stderr) of tolvane-search with these arguments, run to its end."""
    proc = subprocess.run(server_command() + list(args), stdin=subprocess.DEVNULL, capture_output=True,
                          env=environment(), timeout=timeout)
    return proc.returncode, proc.stdout.decode(errors="replace"), proc.stderr.decode(errors="replace")
