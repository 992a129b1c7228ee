"""Faults injected into the built converter (tests/fault/FaultShim.cpp, preloaded), which only a whole process
shows: standard output, and standard error with a report, that take a few bytes per write or are interrupted,
into a real pipe; no memory even for the report of running out of it, at start. POSIX only; TOLVANE_FAULT_SHIM
names the built shim. (Faults in a system call's result - a failed read, seek, open or lock, a converter that
cannot be opened - are injected through the POSIX layer's table of calls, in tests/unit/PosixSystemTest.cpp.)"""
import os
import shutil
import subprocess
import tempfile
import unittest

from tolvane_run import environment, report_head, run
import sharedb  # noqa: E402  (tools/, on the path that tolvane_run sets)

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

    def run_with(self, stdout=subprocess.PIPE, **faults):
        return run(self.db, stdout=stdout, env=environment(LD_PRELOAD=os.environ["TOLVANE_FAULT_SHIM"],
                                                           ASAN_OPTIONS="verify_asan_link_order=0", **faults))

    def test_output_that_takes_few_bytes_or_is_interrupted_loses_nothing(self):
        self.assertEqual(self.clean[0], 0)
        for faults in ({"TOLVANE_FAULT_WRITE_MAX": "1"}, {"TOLVANE_FAULT_WRITE_MAX": "7"},
                       {"TOLVANE_FAULT_WRITE_EINTR": "1"},
                       {"TOLVANE_FAULT_WRITE_MAX": "3", "TOLVANE_FAULT_WRITE_EINTR": "1"}):
            with self.subTest(**faults):
                self.assertEqual(self.run_with(**faults), self.clean)

    def test_report_through_standard_error_that_takes_few_bytes_or_is_interrupted(self):
        # The report of a full disk, written through the same faults to standard error: whole, as from a run
        # without them, the same address included.
        with open("/dev/full", "wb") as full:
            clean = run(self.db, stdout=full)
            self.assertRegex(clean[2], b"^" + report_head(b"EInOutError") + rb"I/O error 112\.\r\n\r\n$")
            for faults in ({"TOLVANE_FAULT_WRITE_MAX": "1"}, {"TOLVANE_FAULT_WRITE_MAX": "7"},
                           {"TOLVANE_FAULT_WRITE_EINTR": "1"},
                           {"TOLVANE_FAULT_WRITE_MAX": "3", "TOLVANE_FAULT_WRITE_EINTR": "1"}):
                with self.subTest(**faults):
                    self.assertEqual(self.run_with(stdout=full, TOLVANE_FAULT_WRITE_FD="2", **faults), clean)

    @unittest.skipIf(os.environ.get("TOLVANE_SANITIZED"), "the sanitizers' allocator stands in for malloc")
    def test_no_memory_even_for_the_report(self):
        # The 16 KiB held back for the report cannot be had: the run ends at once, with the report of running
        # out of memory and nothing on standard output.
        status, out, err = self.run_with(TOLVANE_FAULT_MALLOC_FAIL=str(16 * 1024))
        self.assertRegex(err, b"^" + report_head(b"EOutOfMemory") + rb"Out of memory\.\r\n\r\n$")
        self.assertEqual((status, out), (1, b""))


if __name__ == "__main__":
    unittest.main()
