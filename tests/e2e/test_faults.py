"""Faults injected into the built converter's system calls (tests/fault/FaultShim.cpp, preloaded): standard
output that takes a few bytes per write or is interrupted, and a C library without code-page converters. POSIX
only; TOLVANE_FAULT_SHIM names the built shim. (A failing read of a database, from a file and from a pipe, is a
failure case of test_cli.py, which the Windows build's tests skip: no read fails under Wine.)"""
import errno
import os
import shutil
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

    @staticmethod
    def faulty(**faults):
        return environment(LD_PRELOAD=os.environ["TOLVANE_FAULT_SHIM"], ASAN_OPTIONS="verify_asan_link_order=0",
                           **faults)

    def run_with(self, *args, **faults):
        return run(*(args or (self.db,)), env=self.faulty(**faults))

    def test_output_that_takes_few_bytes_or_is_interrupted_loses_nothing(self):
        self.assertEqual(self.clean[0], 0)
        for faults in ({"TOLVANE_FAULT_WRITE_MAX": "1"}, {"TOLVANE_FAULT_WRITE_MAX": "7"},
                       {"TOLVANE_FAULT_WRITE_EINTR": "1"},
                       {"TOLVANE_FAULT_WRITE_MAX": "3", "TOLVANE_FAULT_WRITE_EINTR": "1"}):
            with self.subTest(**faults):
                self.assertEqual(self.run_with(**faults), self.clean)

    def test_converter_that_cannot_be_opened(self):
        # The report tells why: no converter at all, or none that could be loaded for want of memory or of a
        # file descriptor. Nothing is written before it.
        for error, kind, message in ((errno.EINVAL, b"EEncodingError", rb"Code page 949 is not available"),
                                     (errno.ENOMEM, b"EOutOfMemory", rb"Out of memory"),
                                     (errno.EMFILE, b"EInOutError", rb"Too many open files")):
            with self.subTest(errno=errno.errorcode[error]):
                status, out, err = self.run_with(TOLVANE_FAULT_ICONV_ERRNO=str(error), LC_ALL="ko_KR.UTF-8")
                self.assertRegex(err, b"^" + report_head(kind) + message + rb"\.\r\n\r\n$")
                self.assertEqual((status, out), (1, b""))
        # The code page is needed only once the usage line and the existence test are behind.
        for args, expected in (((), sharedb.USAGE), ((os.path.join(self.dir, "absent.dat"),), b"")):
            with self.subTest(args=args):
                self.assertEqual(run(*args, env=self.faulty(TOLVANE_FAULT_ICONV_ERRNO=str(errno.EINVAL))),
                                 (0, expected, b""))


if __name__ == "__main__":
    unittest.main()
