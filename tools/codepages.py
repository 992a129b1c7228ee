#!/usr/bin/env python3
"""The code pages Tolvane reads stored texts in, the scripts and the languages, as their one table holds them
(src/codepages/CodePages.def), for the tests and scripts written in Python.

    import codepages
    for cp in codepages.ALL:          # CodePage(number=874, kind='SingleByte', lead=[], script='Thai', ...)
        ...
    codepages.NUMBERS                 # (874, 1250, ..., 65001)
    codepages.BY_NUMBER[932].lead     # [(0x81, 0x9F), (0xE0, 0xFC)]
    codepages.LATIN_CODE_PAGES        # (1250, 1252, 1254, 1257, 1258): those whose script is Latin
    codepages.USER_DEFINED, PRIVATE_USE, SCRIPTS, LANGUAGES, LATIN, TERRITORIES, MODIFIERS   # the other kinds of
                                                                                             # row, in table order

The table is read line by line, as its own comment describes; a line that is not read as a row of its kind
raises TableError, naming the line, so that no row can drop out of the tests unseen.

Run as a script, it writes the lists of languages per code page into the manual page, or with --check shows where
they are not what the table gives (tools/codepages.py -h).
"""
import os
import re
import sys
from typing import NamedTuple

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import documents  # noqa: E402
import generated  # noqa: E402

ROOT = generated.ROOT
TABLE = os.path.join(ROOT, "src", "codepages", "CodePages.def")
MANUAL = "doc/Tolvane.1.in"


class TableError(Exception):
    pass


class CodePage(NamedTuple):
    number: int
    kind: str            # SingleByte, DoubleByte or Utf8
    holds: str           # the script (ISO 15924) of its characters beyond ASCII; '' for UTF-8, which holds all
    lead: list           # [(first, last), ...] lead-byte ranges of a double-byte code page
    script: str          # the one script whose languages Windows gives it; '' for none or several
    languages: list      # languages of Latin script it is given rather than 1252
    converter: str       # glibc's iconv name; empty for UTF-8
    charsets: list       # other names of it in a locale's charset part
    locale: str          # a locale whose ANSI code page it is, for the tests


class UserDefined(NamedTuple):
    code_page: int
    first: int           # the first pair, lead byte first: every lead byte from its to last's ...
    last: int            # ... with every byte after it from first's to last's


class PrivateUse(NamedTuple):
    code_page: int
    what: str            # the pairs besides the user-defined ones that Windows maps to the private use area


class Script(NamedTuple):
    code: str            # ISO 15924
    code_page: int
    name: str


class Language(NamedTuple):
    code: str
    script: str          # where the locale name gives none
    name: str


class Latin(NamedTuple):
    language: str
    code_page: int       # in Latin script
    letters: str         # "" where Windows gives it the code page; else the letters that decide


class Territory(NamedTuple):
    who: str             # a language's code, or a script's for every language usually written in it
    territory: str
    script: str


class Modifier(NamedTuple):
    name: str
    script: str


KINDS = ("SingleByte", "DoubleByte", "Utf8")
# Each kind of row: its fields, as int, str (a quoted text) or kind (a name of KINDS).
ROWS = {
    "CODE_PAGE": [int, "kind", str, int, int, int, int, str, str, str],
    "USER_DEFINED": [int, int, int],
    "PRIVATE_USE": [int, str],
    "SCRIPT": [str, int, str],
    "LANGUAGE": [str, str, str],
    "LATIN": [str, int, str],
    "TERRITORY": [str, str, str],
    "MODIFIER": [str, str],
}
_ROW = re.compile(r"([A-Z_]+)\((.*)\)")
# The defaults of the kinds of row, and their end: the lines C++ needs, which name a kind and nothing else.
_DEFAULT = re.compile(r"#(?:ifndef ([A-Z_]+)|define ([A-Z_]+)\(([^()]*)\)|endif|undef ([A-Z_]+))")
_TEXT = re.compile(r'"([^",\\]*)"')


def _field(text, kind, where):
    if kind is int:
        if not re.fullmatch(r"0x[0-9A-Fa-f]+|[0-9]+", text):
            raise TableError(f"{where}: {text!r} is not a number")
        return int(text, 0)
    if kind == "kind":
        if text not in KINDS:
            raise TableError(f"{where}: {text!r} is not a kind of code page ({', '.join(KINDS)})")
        return text
    match = _TEXT.fullmatch(text)
    if not match:
        raise TableError(f"{where}: {text!r} is not a text in double quotes")
    return match.group(1)


def read(text, source=TABLE):
    """{kind of row: [its fields, ...]} of the table's text; raises TableError for a line it cannot read."""
    rows = {kind: [] for kind in ROWS}
    for number, line in enumerate(text.splitlines(), 1):
        where = f"{source}:{number}"
        stripped = line.strip()
        if not stripped or stripped.startswith("//"):
            continue
        default = _DEFAULT.fullmatch(stripped)
        if default:
            kind = next((name for name in default.groups()[:2] + default.groups()[3:] if name), None)
            if kind is not None and kind not in ROWS:
                raise TableError(f"{where}: {kind} is no kind of row")
            if default.group(2) and len(default.group(3).split(", ")) != len(ROWS[kind]):
                raise TableError(f"{where}: the default of {kind} takes other fields than its rows: {line!r}")
            continue
        match = _ROW.fullmatch(stripped)
        if not match or match.group(1) not in ROWS:
            raise TableError(f"{where}: not a row of the table: {line!r}")
        kinds = ROWS[match.group(1)]
        fields = match.group(2).split(", ")
        if len(fields) != len(kinds):
            raise TableError(f"{where}: {match.group(1)} has {len(kinds)} fields, not {len(fields)}: {line!r}")
        rows[match.group(1)].append([_field(f, k, where) for f, k in zip(fields, kinds)])
    return rows


def _load(rows):
    scripts = [Script(*row) for row in rows["SCRIPT"]]
    languages = [Language(*row) for row in rows["LANGUAGE"]]
    latin = [Latin(*row) for row in rows["LATIN"]]
    territories = [Territory(*row) for row in rows["TERRITORY"]]
    modifiers = [Modifier(*row) for row in rows["MODIFIER"]]
    user_defined = [UserDefined(*row) for row in rows["USER_DEFINED"]]
    private_use = [PrivateUse(*row) for row in rows["PRIVATE_USE"]]
    code_pages = []
    for number, kind, holds, first, last, first2, last2, converter, charsets, locale in rows["CODE_PAGE"]:
        own = [s.code for s in scripts if s.code_page == number]
        code_pages.append(CodePage(number, kind, holds, [(a, b) for a, b in ((first, last), (first2, last2)) if a],
                                   own[0] if len(own) == 1 else "",
                                   [row.language for row in latin if row.code_page == number], converter,
                                   charsets.split(), locale))
    # Every row names what other rows define, once, and the facts agree.
    numbers = [cp.number for cp in code_pages]
    by_number = {cp.number: cp for cp in code_pages}
    script_codes = [s.code for s in scripts]
    language_codes = [lang.code for lang in languages]
    problems = [f"{what} {key} twice" for what, keys in (("code page", numbers), ("script", script_codes),
                                                         ("language", language_codes),
                                                         ("LATIN row of", [row.language for row in latin]))
                for key in sorted(set(keys), key=str) if keys.count(key) > 1]
    problems += [f"code page {cp.number}: no script {cp.holds!r}" for cp in code_pages
                 if (cp.holds not in script_codes) != (cp.kind == "Utf8")]
    problems += [f"script {s.code}: no code page {s.code_page}" for s in scripts if s.code_page not in numbers]
    problems += [f"script {s.code}: code page {s.code_page} holds {by_number[s.code_page].holds!r}"
                 for s in scripts if s.code_page in by_number and by_number[s.code_page].kind != "Utf8"
                 and by_number[s.code_page].holds != s.code]
    problems += [f"language {lang.code}: no script {lang.script}" for lang in languages
                 if lang.script not in script_codes]
    problems += [f"LATIN {row.language}: no such language, or no Latin code page {row.code_page}" for row in latin
                 if row.language not in language_codes or getattr(by_number.get(row.code_page), "holds", "") != "Latn"]
    problems += [f"TERRITORY {row.who} {row.territory}: no such language or script, or no script {row.script}"
                 for row in territories
                 if (row.who not in language_codes and row.who not in script_codes) or row.script not in script_codes]
    problems += [f"MODIFIER {row.name}: no script {row.script}" for row in modifiers if row.script not in script_codes]
    for row in [*user_defined, *private_use]:
        cp = by_number.get(row.code_page)
        if cp is None or cp.kind != "DoubleByte":
            problems.append(f"{type(row).__name__} of {row.code_page}: no double-byte code page")
        elif isinstance(row, UserDefined) and not (
                row.first <= row.last and row.first & 0xFF <= row.last & 0xFF and
                all(any(a <= lead <= b for a, b in cp.lead) for lead in range(row.first >> 8, (row.last >> 8) + 1))):
            problems.append(f"USER_DEFINED {row.first:04X}-{row.last:04X} of {cp.number}: not a range of pairs "
                            "of its lead bytes")
    if not code_pages:
        problems.append("no code page")
    if problems:
        raise TableError(f"{TABLE}: " + "; ".join(problems))
    return (tuple(code_pages), tuple(user_defined), tuple(private_use), tuple(scripts), tuple(languages), tuple(latin),
            tuple(territories), tuple(modifiers))


with open(TABLE, encoding="utf-8") as _file:
    ALL, USER_DEFINED, PRIVATE_USE, SCRIPTS, LANGUAGES, LATIN, TERRITORIES, MODIFIERS = _load(read(_file.read()))
NUMBERS = tuple(cp.number for cp in ALL)
LATIN_CODE_PAGES = tuple(cp.number for cp in ALL if cp.holds == "Latn")
BY_NUMBER = {cp.number: cp for cp in ALL}


# ---- The documents' lists of languages, made from the table ----

# Each list is a part of the manual page, found by its markers: "codepages:latin" and "codepages:scripts".
LISTS = ("latin", "scripts")


def _joined(items, final=" and "):
    items = list(items)
    return items[0] if len(items) == 1 else ", ".join(items[:-1]) + final + items[-1]


def _latin_rows():
    """(code page, languages Windows gives it, languages their letters give it), in table order."""
    return [(cp.number, [row.language for row in LATIN if row.code_page == cp.number and not row.letters],
             [row.language for row in LATIN if row.code_page == cp.number and row.letters])
            for cp in ALL if cp.languages]


def _script_groups(code_page_wanted):
    """(script, its languages) of the scripts with (True) or without (False) an ANSI code page, in table order,
    Latin script aside."""
    return [(script, [lang.code for lang in LANGUAGES if lang.script == script.code])
            for script in SCRIPTS
            if script.code != "Latn" and (script.code_page != 65001) == code_page_wanted]


def render(name):
    """The lines of a list, as the manual page holds it."""
    if name == "latin":
        parts = []
        for number, windows, letters in _latin_rows():
            part = f"{number} for " + _joined(sorted(windows or letters))
            if windows and letters:
                part += " (by their letters also " + _joined(sorted(letters)) + ")"
            parts.append(part)
        return ["Latin script gives " + "; ".join(parts) + "; and 1252 for every other language."]
    if name == "scripts":
        with_page = _script_groups(True)
        gives = _joined(f"{script.name}{' script gives' if i == 0 else ''} {script.code_page}"
                        for i, (script, _) in enumerate(with_page))
        written = "; ".join(f"{_joined(sorted(codes))} in {script.name}" for script, codes in with_page)
        without = "; ".join(f"{_joined(sorted(codes))} ({script.name})" for script, codes in _script_groups(False)
                            if codes)
        return [f"{gives}, whatever the language.",
                "Any other script gives 65001 (UTF\\-8), as Windows has no ANSI code page for it.",
                ".IP",
                f"These languages are written in another script than Latin unless the name says otherwise: {written}.",
                f"These are written in scripts that give 65001: {without}."]
    raise ValueError(name)


def outputs():
    """The lists, each a part of the manual page, the users' reference (its markers: tools/generated.py)."""
    try:
        check_holders()
    except TableError as error:
        raise generated.GenerationError(str(error))
    return [generated.Part(MANUAL, "codepages:" + name, lambda name=name: render(name)) for name in LISTS]


def check_holders():
    """Only the manual page holds the lists: raises TableError where another document holds one."""
    for path in documents.paths():
        if path == MANUAL:
            continue
        for name in LISTS:
            try:
                held = generated.read_part(path, "codepages:" + name)
            except generated.GenerationError as error:
                raise TableError(str(error))
            if held is not None:
                raise TableError(f"{path}: the lists of languages are the manual page's, the users' reference")


def main():
    generated.main(outputs, "Writes the lists of languages per code page, made from src/codepages/CodePages.def, "
                   "into the manual page between their markers.")


if __name__ == "__main__":
    main()
