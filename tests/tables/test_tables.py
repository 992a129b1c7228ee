"""The tables kept in the tree against what they must agree with: the code pages' table as every script reads it
(src/codepages/CodePages.def through tools/codepages.py), the letters that give a language in Latin script its
code page, and the expected code pages of the C library's locales (tests/unit/LocaleCodePages.txt). What is made
from the tables is checked with the rest of what the tree keeps generated (tools/regenerate --check)."""
import os
import re
import sys
import unicodedata
import unittest

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools"))

import codepages  # noqa: E402


class CodePageTable(unittest.TestCase):
    def test_every_row_is_read(self):
        # As many rows as the file has lines that are neither empty nor comments: none drops out.
        with open(codepages.TABLE, encoding="utf-8") as f:
            lines = [line for line in f.read().splitlines() if line.strip() and not line.strip().startswith(("//", "#"))]
        read = (codepages.ALL, codepages.USER_DEFINED, codepages.PRIVATE_USE, codepages.SCRIPTS, codepages.LANGUAGES,
                codepages.LATIN, codepages.TERRITORIES, codepages.MODIFIERS)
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
            ('CODE_PAGE(874, Single, "Thai", 0, 0, 0, 0, "CP874", "", "th_TH")', "not a kind of code page"),
            ("#define SCRIPT(...)", "the default of SCRIPT takes other fields"),
            ("#define SCRIPT(Code, CodePage)", "the default of SCRIPT takes other fields"),
            ("#ifndef SCRIPTS", "SCRIPTS is no kind of row"),
            ("#if SCRIPT", "not a row"),
            ("#define SCRIPT(Code, CodePage, Name) {Code},", "not a row"),
        ]
        for line, message in cases:
            with self.subTest(line):
                with self.assertRaisesRegex(codepages.TableError, r"^table:2: .*" + message):
                    codepages.read(good + "\n" + line + "\n", "table")
        self.assertEqual(codepages.read("// a comment\n\n" + good, "table")["SCRIPT"], [["Latn", 1252, "Latin"]])

    def test_rows_that_disagree_fail_loudly(self):
        table = ['CODE_PAGE(1251, SingleByte, "Cyrl", 0, 0, 0, 0, "CP1251", "", "ru_RU")',
                 'CODE_PAGE(1252, SingleByte, "Latn", 0, 0, 0, 0, "CP1252", "", "en_US")',
                 'CODE_PAGE(936, DoubleByte, "Hans", 0x81, 0xFE, 0, 0, "CP936", "GBK", "zh_CN")',
                 'SCRIPT("Latn", 1252, "Latin")', 'SCRIPT("Cyrl", 1251, "Cyrillic")', 'SCRIPT("Hans", 936, "Chinese")',
                 'LANGUAGE("pl", "Latn", "Polish")']
        codepages._load(codepages.read("\n".join(table)))  # agrees
        cases = [
            ('CODE_PAGE(1250, SingleByte, "Latin", 0, 0, 0, 0, "CP1250", "", "pl_PL")', "no script 'Latin'"),
            ('SCRIPT("Grek", 1251, "Greek")', "code page 1251 holds 'Cyrl'"),
            ('LATIN("pl", 1251, "")', "no Latin code page 1251"),
            ('USER_DEFINED(1251, 0xAAA1, 0xAFFE)', "of 1251: no double-byte code page"),
            ('USER_DEFINED(936, 0x40A1, 0x80FE)', "not a range of pairs of its lead bytes"),
            ('USER_DEFINED(936, 0xAAFE, 0xAFA1)', "not a range of pairs of its lead bytes"),
            ('PRIVATE_USE(932, "the holes")', "of 932: no double-byte code page"),
        ]
        for row, message in cases:
            with self.subTest(row):
                with self.assertRaisesRegex(codepages.TableError, re.escape(message)):
                    codepages._load(codepages.read("\n".join(table + [row])))


# The code pages that hold Latin letters.
LATIN_CODE_PAGES = codepages.LATIN_CODE_PAGES


def best_code_pages(letters):
    """The Latin code pages that hold the most of letters (Python's codecs, which are Windows' tables)."""
    held = {cp: sum(1 for letter in letters if letter.encode(f"cp{cp}", "ignore")) for cp in LATIN_CODE_PAGES}
    return {cp for cp, count in held.items() if count == max(held.values())}


def locale_letters(name):
    """The letters beyond ASCII of the month and day names of one of the C library's locales (their
    definitions in /usr/share/i18n/locales), in small letters; None where it has no such definition."""
    path = os.path.join("/usr/share/i18n/locales", name.split(".")[0])
    if not os.path.isfile(path):
        return None
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    section = re.search(r"^LC_TIME$(.*?)^END LC_TIME", text, re.M | re.S)
    if not section:
        return None
    copied = re.search(r'^copy\s+"([^"]+)"', section.group(1), re.M)
    if copied:
        return locale_letters(copied.group(1))
    names = re.findall(r"^(?:mon|day|abmon|abday|alt_mon|ab_alt_mon)\s+(.*?)(?=^\S)", section.group(1) + "\nEND",
                        re.M | re.S)
    words = re.sub(r"<U([0-9A-Fa-f]{4,6})>", lambda m: chr(int(m.group(1), 16)), " ".join(names))
    return {unicodedata.normalize("NFC", c.lower()) for c in words if c.isalpha() and ord(c) > 0x7F}


def expected_locale_code_pages():
    with open(os.path.join(ROOT, "tests", "unit", "LocaleCodePages.txt"), encoding="utf-8") as f:
        return dict(line.split() for line in f if line.strip() and not line.startswith("#"))


class LatinLetters(unittest.TestCase):
    """Where Windows has no locale for a language in Latin script with an ANSI code page, its code page is the
    Latin one that holds the most of its letters, 1252 where that holds as many as any."""

    # Languages whose Latin code page Windows' own locale gives, whatever their letters: those the table gives
    # one without letters, and Upper and Lower Sorbian and Northern Sami, which Windows gives 1252.
    WINDOWS = {row.language for row in codepages.LATIN if not row.letters} | {"hsb", "dsb", "se"}
    # The C library's Berber locales (ber_DZ, ber_MA) carry Azerbaijani month and day names, not Berber ones;
    # Berber's own Latin letters (ɛ ɣ ḍ ḥ ṛ ṣ ṭ ẓ) are in no code page, so it keeps 1252.
    NOT_ITS_LETTERS = {"ber"}

    def test_letters_of_the_table(self):
        for row in codepages.LATIN:
            if row.letters:
                with self.subTest(row.language):
                    best = best_code_pages(row.letters)
                    self.assertIn(row.code_page, best)
                    self.assertNotIn(1252, best, "1252 holds as many: the language needs no row")

    def test_every_latin_locale_of_the_c_library(self):
        checked = 0
        for name, code_page in expected_locale_code_pages().items():
            language = re.split(r"[_.@]", name)[0]
            if int(code_page) not in LATIN_CODE_PAGES or language in self.WINDOWS | self.NOT_ITS_LETTERS:
                continue
            letters = locale_letters(name)
            if letters is None:
                continue
            checked += 1
            with self.subTest(name, letters="".join(sorted(letters))):
                best = best_code_pages(letters)
                self.assertIn(int(code_page), best)
                if 1252 in best:
                    self.assertEqual(int(code_page), 1252)
        if not checked:
            self.skipTest("no locale definitions in /usr/share/i18n/locales (Debian package locales)")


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
