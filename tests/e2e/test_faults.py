"""Faults injected into the built converter's system calls (tests/fault/FaultShim.cpp, preloaded):
failing reads of the database, and standard output that takes a few bytes per write or is interrupted.
POSIX only; TOLVANE_FAULT_SHIM names the built shim."""
import os
import re
import shutil
import tempfile
import unittest

from tolvane_run import REPORT_HEAD, environment, run, sharedb

TTH = b"H" * 39


@unittest.skipUnless(os.environ.get("TOLVANE_FAULT_SHIM"), "TOLVANE_FAULT_SHIM names no shim")
class InjectedFaults(unittest.TestCase):
    RECORDS = 1200  # more than one read-ahead buffer (782 records)

    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="tolvane-faults-")
        cls.db = os.path.join(cls.dir, "db.dat")
        with open(cls.db, "wb") as f:
            f.write(b"".join(sharedb.record(b"n%d" % i, TTH, b"Tom & Jerry %d.avi" % i)
                             for i in range(cls.RECORDS)))
        cls.clean = run(cls.db)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, True)

    def run_with(self, **faults):
        env = environment(LD_PRELOAD=os.environ["TOLVANE_FAULT_SHIM"],
                          ASAN_OPTIONS="verify_asan_link_order=0", **faults)
        return run(self.db, env=env)

    def test_output_that_takes_few_bytes_or_is_interrupted_loses_nothing(self):
        self.assertEqual(self.clean[0], 0)
        for faults in ({"TOLVANE_FAULT_WRITE_MAX": "1"}, {"TOLVANE_FAULT_WRITE_MAX": "7"},
                       {"TOLVANE_FAULT_WRITE_EINTR": "1"},
                       {"TOLVANE_FAULT_WRITE_MAX": "3", "TOLVANE_FAULT_WRITE_EINTR": "1"}):
            with self.subTest(**faults):
                self.assertEqual(self.run_with(**faults), self.clean)

    def test_failed_read_ends_the_run_after_the_whole_documents_before_it(self):
        # The first read-ahead delivers 100.5 records' bytes, the next read fails: 100 documents, then the report.
        status, out, err = self.run_with(TOLVANE_FAULT_READ_FAIL_AFTER=str(100 * 335 + 167))
        documents = b"".join(sharedb.document(i + 1, b"n%d" % i, b"Tom &amp; Jerry %d.avi" % i, TTH, b"avi")
                             for i in range(100))
        self.assertEqual(out, sharedb.FEED_HEADER + documents)
        self.assertRegex(err, b"^" + REPORT_HEAD + re.escape(b"I/O error 1117.") + rb"\r\n\r\n$")
        self.assertEqual(status, 1)


if __name__ == "__main__":
    unittest.main()
