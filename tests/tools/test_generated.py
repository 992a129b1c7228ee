"""The one way the tree's generators write and check their outputs (tools/generated.py): what --check reports and
its status, what writing changes, and parts of files between their markers.

Run by CTest as the test "tools.generated"; needs nothing but Python.
"""
import io
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import generated  # noqa: E402

DOCUMENT = "Intro\n  <!-- list -->\n  old line\n  <!-- /list -->\nEnd\n"


class Generated(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="tolvane-generated-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def file(self, name, content):
        path = os.path.join(self.dir, name)
        with open(path, "wb") as f:
            f.write(self.data(content))
        return path  # absolute: generated joins it to the top of the tree unchanged

    def read(self, path):
        """The file's bytes; None where there is no file."""
        if not os.path.exists(path):
            return None
        with open(path, "rb") as f:
            return f.read()

    @staticmethod
    def data(content):
        return content.encode() if isinstance(content, str) else content

    def apply(self, outputs, check):
        out = io.StringIO()
        return generated.apply(outputs, check, out), out.getvalue()

    def test_check_reports_the_difference_and_writing_mends_it(self):
        cases = [  # (what the tree holds, what is generated, what --check prints)
            ("a\nb\n", "a\nc\n", ["-b\n", "+c\n", "(as generated)"]),
            (b"\x00\x01\x02", b"\x00\x09\x02", ["the first difference at byte 1", "tree:  01 02", "generated: 09 02"]),
            (None, "new\n", ["+new\n"]),
        ]
        for old, new, shown in cases:
            with self.subTest(old=old):
                path = os.path.join(self.dir, "out")
                if old is None:
                    if os.path.exists(path):
                        os.remove(path)
                else:
                    self.file("out", old)
                outputs = [generated.Whole(path, lambda new=new: new)]
                status, printed = self.apply(outputs, check=True)
                self.assertEqual(status, 1)
                for text in shown:
                    self.assertIn(text, printed)
                self.assertEqual(self.read(path), self.data(old), "--check writes nothing")
                self.assertEqual(self.apply(outputs, check=False)[0], 0)
                self.assertEqual(self.read(path), self.data(new))
                self.assertEqual(self.apply(outputs, check=True), (0, ""))

    def test_a_part_replaces_only_what_lies_between_its_markers(self):
        path = self.file("doc.md", DOCUMENT)
        part = generated.Part(path, "list", lambda: ["first", "", "second"])
        self.assertEqual(self.apply([part], check=False)[0], 0)
        self.assertEqual(self.read(path).decode(),
                         "Intro\n  <!-- list -->\n  first\n\n  second\n  <!-- /list -->\nEnd\n")
        self.assertEqual(generated.read_part(path, "list"), ["first", "", "second"])

    def test_markers_that_are_not_one_pair_in_order_fail(self):
        for text in ("<!-- list -->\n", "<!-- /list -->\n<!-- list -->\n",
                     "<!-- list -->\n<!-- list -->\n<!-- /list -->\n", "no markers\n"):
            with self.subTest(text=text):
                path = self.file("doc.md", text)
                with self.assertRaises(generated.GenerationError):
                    self.apply([generated.Part(path, "list", lambda: [])], check=True)

    def test_an_output_this_machine_may_make_otherwise_is_skipped_unless_another_differs(self):
        def unverifiable():
            return "another Unicode database"
        same = self.file("same", "x\n")
        other = self.file("other", "x\n")
        cases = [  # (outputs, the status of --check)
            ([generated.Whole(same, lambda: "x\n", unverifiable)], 0),
            ([generated.Whole(same, lambda: "y\n", unverifiable), generated.Whole(other, lambda: "x\n")],
             generated.SKIP_STATUS),
            ([generated.Whole(same, lambda: "y\n", unverifiable), generated.Whole(other, lambda: "y\n")], 1),
            ([generated.Whole(same, lambda: "y\n", lambda: None)], 1),
        ]
        for outputs, status in cases:
            with self.subTest(status=status):
                self.assertEqual(self.apply(outputs, check=True)[0], status)
        self.assertEqual((self.read(same), self.read(other)), (b"x\n", b"x\n"), "--check writes nothing")
        # Writing writes what this machine makes.
        self.assertEqual(self.apply([generated.Whole(same, lambda: "y\n", unverifiable)], check=False)[0], 0)
        self.assertEqual(self.read(same), b"y\n")

if __name__ == "__main__":
    unittest.main()
