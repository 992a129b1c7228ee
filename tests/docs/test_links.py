"""Every relative link of the documents resolves: the Markdown documents (tools/documents.py) link files of the
tree that exist, and every #anchor names a heading of the Markdown file it points into (as the
forge that shows them makes anchors of headings).

Run by CTest as the test "docs.links"; needs nothing but Python.
"""
import os
import re
import sys
import unittest

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools"))
import documents  # noqa: E402

DOCUMENTS = documents.markdown()
LINK = re.compile(r"\[[^\]]*\]\(([^)\s]+)\)")
FENCE = re.compile(r"^```.*?^```", re.M | re.S)


def prose(path):
    """The file's text without its fenced code blocks, where brackets are code, not links."""
    with open(path, encoding="utf-8") as f:
        return FENCE.sub("", f.read())


def anchor(heading):
    """The anchor of a heading: small letters; code marks, links and punctuation but hyphens gone; blanks as
    hyphens."""
    text = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", heading).strip().lower()
    return re.sub(r"[^\w\- ]", "", text).replace(" ", "-")


def anchors(path):
    """The anchors of a Markdown file's headings; a repeated one gets -1, -2, ..."""
    seen, out = {}, set()
    for heading in re.findall(r"^#{1,6} (.+)$", prose(path), re.M):
        name = anchor(heading)
        out.add(name if name not in seen else f"{name}-{seen[name]}")
        seen[name] = seen.get(name, 0) + 1
    return out


class Links(unittest.TestCase):
    def test_anchor_rule(self):
        cases = [("Quick start", "quick-start"), ("What a query finds", "what-a-query-finds"),
                 ("The code page of stored texts", "the-code-page-of-stored-texts"),
                 ("`xmlpipe_command` on Windows", "xmlpipe_command-on-windows"),
                 ("Differences between the Windows and the POSIX build", "differences-between-the-windows-and-the-posix-build"),
                 ("2026-12-15: search, UTF-8 (a → b)", "2026-12-15-search-utf-8-a--b")]
        for heading, expected in cases:
            with self.subTest(heading):
                self.assertEqual(anchor(heading), expected)

    def test_every_relative_link_resolves(self):
        for document in DOCUMENTS:
            path = os.path.join(ROOT, document)
            for target in LINK.findall(prose(path)):
                if re.match(r"[a-z]+:", target):
                    continue  # a link off the tree
                with self.subTest(document=document, link=target):
                    file, _, fragment = target.partition("#")
                    linked = os.path.normpath(os.path.join(os.path.dirname(path), file)) if file else path
                    self.assertTrue(os.path.exists(linked), f"{linked} does not exist")
                    self.assertTrue(linked.startswith(ROOT + os.sep), "outside the tree")
                    if fragment:
                        self.assertTrue(linked.endswith(".md"), "an anchor into a file that is not Markdown")
                        self.assertIn(fragment, anchors(linked))


if __name__ == "__main__":
    unittest.main()
