"""The tables kept in the tree against what they must agree with: the code pages' table as every script reads it
(src/codepages/CodePages.def through tools/codepages.py), the documents' lists made from it, and the expected
code pages of the C library's locales (tests/unit/LocaleCodePages.txt)."""
import os
import sys
import unittest

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools"))

import codepages  # noqa: E402


class CodePageTable(unittest.TestCase):
    def test_every_row_is_read(self):
        # As many rows as the file has lines that are neither empty nor comments: none drops out.
        with open(codepages.TABLE, encoding="utf-8") as f:
            lines = [line for line in f.read().splitlines() if line.strip() and not line.strip().startswith("//")]
        read = (codepages.ALL, codepages.SCRIPTS, codepages.LANGUAGES, codepages.LATIN, codepages.TERRITORIES,
                codepages.MODIFIERS)
        self.assertEqual(sum(len(rows) for rows in read), len(lines))

    def test_a_line_the_reader_cannot_read_fails_loudly(self):
        good = 'SCRIPT("Latn", 1252, "Latin")'
        cases = [
            ('SCRIPT("Latn", 1252, "Latin") // a trailing comment', "not a row"),
            ('SCRIPT("Latn", 1252, "Latin"),', "not a row"),
            ('  SCRIPTS("Latn", 1252, "Latin")', "not a row"),
            ('SCRIPT("Latn", 1252)', "has 3 fields, not 2"),
            ('SCRIPT("Latn",1252, "Latin")', "has 3 fields, not 2"),
            ('SCRIPT(Latn, 1252, "Latin")', "not a text in double quotes"),
            ('SCRIPT("Latn", "1252", "Latin")', "not a number"),
            ('SCRIPT("Latn", 1252, "Latin, Roman")', "has 3 fields, not 4"),
            ('CODE_PAGE(874, Single, 0, 0, 0, 0, "CP874", "", "th_TH")', "not a kind of code page"),
            ("#define SCRIPT(...)", "not a row"),
        ]
        for line, message in cases:
            with self.subTest(line):
                with self.assertRaisesRegex(codepages.TableError, r"^table:2: .*" + message):
                    codepages.read(good + "\n" + line + "\n", "table")
        self.assertEqual(codepages.read("// a comment\n\n" + good, "table")["SCRIPT"], [["Latn", 1252, "Latin"]])

    def test_documents_hold_the_lists_the_table_gives(self):
        # Wherever the lists are (README.md, doc/*.md, the manual page), found by their markers.
        for path, text in codepages.written_documents().items():
            with self.subTest(os.path.relpath(path, ROOT)):
                with open(path, encoding="utf-8") as f:
                    self.assertEqual(f.read(), text, "write the lists with tools/codepages.py")


def expected_locale_code_pages():
    with open(os.path.join(ROOT, "tests", "unit", "LocaleCodePages.txt"), encoding="utf-8") as f:
        return dict(line.split() for line in f if line.strip() and not line.startswith("#"))


class LocaleCodePages(unittest.TestCase):
    def test_agree_with_the_table(self):
        # Every code page named is one of the table, and the locale each row names for the tests gives it (in
        # the form the C library lists it: with a charset part where it has no other).
        expected = expected_locale_code_pages()
        self.assertLessEqual({int(cp) for cp in expected.values()}, set(codepages.NUMBERS))
        for cp in codepages.ALL:
            with self.subTest(cp.number):
                self.assertEqual(expected.get(cp.locale, expected.get(cp.locale + ".UTF-8")), str(cp.number))


if __name__ == "__main__":
    unittest.main()
