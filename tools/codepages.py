"""The code pages Tolvane reads stored texts in, as the one table of them holds them
(src/platform/CodePageTable.h), for the tests and scripts written in Python.

    import codepages
    for cp in codepages.ALL:          # CodePage(number=874, kind='SingleByte', lead=[], script='Thai', ...)
        ...
    codepages.NUMBERS                 # (874, 1250, ..., 65001)
"""
import os
import re
from typing import NamedTuple

TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "platform", "CodePageTable.h")

_ROW = re.compile(r'^\s*\{(\d+),\s*TCodePageKind::(\w+),\s*\{(.*?)\},' + r'\s*"(.*?)",' * 4 + r'\s*"(.*?)"\},\s*$', re.M)
_RANGE = re.compile(r"\{0x([0-9A-Fa-f]+),\s*0x([0-9A-Fa-f]+)\}")


class CodePage(NamedTuple):
    number: int
    kind: str            # SingleByte, DoubleByte or Utf8
    lead: list           # [(first, last), ...] lead-byte ranges of a double-byte code page
    script: str          # the script whose languages Windows gives it
    languages: list      # languages of Latin script Windows gives it rather than 1252
    converter: str       # the C library's (iconv's) name; empty for UTF-8
    charsets: list       # other names of it in a locale's charset part
    locale: str          # a locale whose ANSI code page it is, for the tests


def _read():
    with open(TABLE, encoding="utf-8") as f:
        text = f.read()
    rows = [CodePage(int(number), kind, [(int(a, 16), int(b, 16)) for a, b in _RANGE.findall(lead)], script,
                     languages.split(), converter, charsets.split(), locale)
            for number, kind, lead, script, languages, converter, charsets, locale in _ROW.findall(text)]
    if not rows:
        raise RuntimeError(f"{TABLE}: no rows of the code page table found")
    return tuple(rows)


ALL = _read()
NUMBERS = tuple(cp.number for cp in ALL)
BY_NUMBER = {cp.number: cp for cp in ALL}
