"""What the Sphinx tests share beyond searchd itself (tools/searchd.py): the tools they need, and their run under
CTest.
"""
import os
import shutil
import sys
import unittest

import searchd

SKIP_STATUS = 77  # CTest's SKIP_RETURN_CODE for these tests
PACKAGES = {"indexer": "sphinxsearch", "indextool": "sphinxsearch", "searchd": "sphinxsearch"}  # the Debian package of each tool


def require(*tools):
    """Fails when a tool is missing that could be installed here (as root: tools/run-tests installs them), and
    skips the test where it could not. PyMySQL, through which every statement goes, is required alike."""
    missing = [f"{t} (Debian package {PACKAGES[t]})" for t in tools if not shutil.which(t)]
    if searchd.pymysql is None:
        missing.append(f"PyMySQL for {sys.executable} (Debian package python3-pymysql)")
    if missing:
        reason = f"{', '.join(missing)} not installed (tools/run-tests installs them)"
        if os.geteuid() != 0:
            raise unittest.SkipTest(reason + "; not root, so they cannot be installed here")
        raise AssertionError(reason)


def main(module):
    """Runs the tests of a module for CTest: status 1 on a failure, SKIP_STATUS when all were skipped (the tools
    are missing)."""
    result = unittest.main(module=module, exit=False, verbosity=2).result
    if not result.wasSuccessful():
        sys.exit(1)
    sys.exit(SKIP_STATUS if result.skipped and result.testsRun <= len(result.skipped) else 0)
