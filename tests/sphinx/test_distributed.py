"""Search over several servers, as examples/sphinx-distributed.conf sets it up: searchd agents on loopback ports,
each serving the index "shares" of examples/sphinx.conf built from its own database, and a master whose
distributed indexes send each query on to them.

Two databases whose ids overlap: database A on one agent, database B on two agents that mirror each other. The
master's configuration is the shipped one, with its agents' ports put in place of the shipped ones.

Run by CTest (TOLVANE_COMMAND names the built converter). Where indexer or searchd are missing, the test fails if
they could be installed (root: tools/run-tests installs them) and is skipped otherwise.
"""
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools"))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

import sharedb  # noqa: E402
import servers  # noqa: E402
from searchd import ENV, Error, Searchd, connect, free_port, in_folder, run, run_batch, set_values  # noqa: E402
from servers import require  # noqa: E402
from tolvane_run import command  # noqa: E402

SHIPPED = os.path.join(ROOT, "examples", "sphinx.conf")
MASTER = os.path.join(ROOT, "examples", "sphinx-distributed.conf")

# The databases, and the agents that serve them: (agent, its port in the shipped master's configuration,
# database).
DATABASES = {"a": ["Budget 2024.xls", "Notes.txt", "Budget draft.doc"], "b": ["Holiday budget.xls", "Beach.jpg"]}
AGENTS = [("a", 9312, "a"), ("b1", 9313, "b"), ("b2", 9314, "b")]
# Each database, queried through the master's index of it: what "budget" finds there.
BUDGET = {"shares_a": [1, 3], "shares_b": [1]}


def statements(query):
    """One statement per database, as a front end sends them together."""
    return "; ".join(f"SELECT id FROM {index} WHERE MATCH('{query}') ORDER BY id ASC" for index in BUDGET)


class DistributedSearchTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        require("indexer", "searchd")
        cls.dir = tempfile.mkdtemp(prefix="tolvane-distributed-")
        cls.addClassCleanup(shutil.rmtree, cls.dir, True)
        with open(SHIPPED, encoding="utf-8") as f:
            shipped = f.read()
        ports = {}
        for agent, shipped_port, database in AGENTS:
            folder = os.path.join(cls.dir, agent)
            os.mkdir(folder)
            db = os.path.join(folder, "shares.dat")
            with open(db, "wb") as f:
                f.write(b"".join(sharedb.record(b"user", b"Q" * 39, name.encode("cp1252"))
                                 for name in DATABASES[database]))
            ports[shipped_port] = free_port()
            feed = f"LC_ALL=en_US.CP1252 {shlex.join(command())} {shlex.quote(db)}"
            conf = os.path.join(folder, "sphinx.conf")
            with open(conf, "w", encoding="utf-8") as f:
                f.write(in_folder(set_values(shipped, {"xmlpipe_command": feed,
                                                       "listen": f"127.0.0.1:{ports[shipped_port]}"}), folder))
            subprocess.run(["indexer", "--config", conf, "shares", "--quiet"], check=True, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, env=ENV, cwd=folder, timeout=120)
            server = Searchd(conf, folder, ports[shipped_port])
            cls.addClassCleanup(server.stop)
            if agent == "b1":
                cls.mirror = server
        with open(MASTER, encoding="utf-8") as f:
            master = f.read()
        shipped_agents = sorted(int(port) for port in re.findall(r"127\.0\.0\.1:(\d+)", master)
                                if int(port) in ports)
        if shipped_agents != [9312, 9313, 9314]:
            raise AssertionError(f"{MASTER}: expected agents on ports 9312 to 9314, found {shipped_agents}")
        master = re.sub(r"127\.0\.0\.1:(931[234])\b", lambda m: f"127.0.0.1:{ports[int(m.group(1))]}", master)
        cls.port = free_port()
        # And what the configuration warns against: one distributed index over both databases.
        master = in_folder(set_values(master, {"listen": f"127.0.0.1:{cls.port}:mysql41"}), cls.dir) + (
            f"\nindex together\n{{\n\ttype = distributed\n\tagent = 127.0.0.1:{ports[9312]}:shares\n"
            f"\tagent = 127.0.0.1:{ports[9313]}:shares\n}}\n")
        conf = os.path.join(cls.dir, "master.conf")
        with open(conf, "w", encoding="utf-8") as f:
            f.write(master)
        cls.addClassCleanup(Searchd(conf, cls.dir, cls.port).stop)

    def setUp(self):
        self.connection = connect(self.port)
        self.addCleanup(self.connection.close)

    def test_one_batch_finds_every_match_of_every_database(self):
        results = run_batch(self.connection, statements("budget"))
        self.assertEqual([[row[0] for row in rows] for rows in results], list(BUDGET.values()))

    def test_one_index_over_several_databases_hides_matches_of_the_same_id(self):
        found = [row[0] for row in run(self.connection,
                                       "SELECT id FROM together WHERE MATCH('budget') ORDER BY id ASC")]
        # Three names hold the word, but database B's document 1 has the id of database A's.
        self.assertEqual(found, [1, 3])

    def test_queries_are_answered_while_a_mirror_is_down(self):
        self.mirror.stop()
        # Once the master's pings have found the mirror dead, every query goes to the other one. Until then a
        # query sent to the stopped one fails, and a front end sends it again.
        deadline, answered = time.monotonic() + 30, 0
        while answered < 20:
            try:
                rows = run(self.connection, "SELECT id FROM shares_b WHERE MATCH('budget')")
                self.assertEqual([row[0] for row in rows], BUDGET["shares_b"])
                answered += 1
            except Error as error:
                self.assertIn("connect()", str(error))
                self.assertLess(time.monotonic(), deadline, "the stopped mirror is still asked")
                answered = 0
                time.sleep(0.1)
        # Database A's server is still up, and the batch still finds every match.
        self.assertEqual([[row[0] for row in rows] for rows in run_batch(self.connection, statements("budget"))],
                         list(BUDGET.values()))


if __name__ == "__main__":
    servers.main(__name__)
