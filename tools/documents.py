#!/usr/bin/env python3
"""The documents of the tree - README.md, doc/*.md and the manual page's source, doc/Tolvane.1.in - and the
parts of them that scripts read or write, found by their markers wherever they are: a part lies between two
lines of its own, "<!-- NAME -->" and "<!-- /NAME -->" in Markdown, '.\\" NAME' and '.\\" /NAME' in the manual
page. The begin marker's indentation is the part's.

    tools/documents.py NAME            prints the lines of the part NAME, which one document holds
    tools/documents.py --code NAME     ... only those inside its code fence (a recipe of commands)
"""
import os
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
MARKERS = {"md": ("<!-- {} -->", "<!-- /{} -->"), "man": ('.\\" {}', '.\\" /{}')}


class DocumentError(Exception):
    pass


def paths():
    """The documents that exist: README.md, doc/*.md, doc/Tolvane.1.in."""
    folder = os.path.join(ROOT, "doc")
    found = [os.path.join(ROOT, "README.md")]
    found += sorted(os.path.join(folder, name) for name in os.listdir(folder) if name.endswith(".md"))
    found.append(os.path.join(folder, "Tolvane.1.in"))
    return [path for path in found if os.path.isfile(path)]


def kind(path):
    """"man" for the manual page's source, "md" for Markdown."""
    return "man" if path.endswith(".1.in") else "md"


def marked(lines, path, name):
    """(start, end, indentation) of the part NAME of a document's lines: its first line after the begin marker,
    the end marker's line; None where the document has none."""
    begin, end = (marker.format(name) for marker in MARKERS[kind(path)])
    starts = [i for i, line in enumerate(lines) if line.strip() == begin]
    ends = [i for i, line in enumerate(lines) if line.strip() == end]
    if not starts and not ends:
        return None
    if len(starts) != 1 or len(ends) != 1 or ends[0] < starts[0]:
        raise DocumentError(f"{path}: the markers of {name!r} are not one pair in order")
    line = lines[starts[0]]
    return starts[0] + 1, ends[0], line[:len(line) - len(line.lstrip())]


def part(name):
    """The lines of the part NAME, without their indentation; one document must hold it."""
    found = []
    for path in paths():
        with open(path, encoding="utf-8") as f:
            lines = f.read().split("\n")
        where = marked(lines, path, name)
        if where:
            start, end, indent = where
            found.append([line[len(indent):] if line.startswith(indent) else line for line in lines[start:end]])
    if len(found) != 1:
        raise DocumentError(f"{len(found)} documents hold the part {name!r}, not one")
    return found[0]


def code(lines):
    """The lines inside the code fence of a part."""
    fences = [i for i, line in enumerate(lines) if line.startswith("```")]
    if len(fences) != 2:
        raise DocumentError("the part holds no one code fence")
    return lines[fences[0] + 1:fences[1]]


def main():
    args = sys.argv[1:]
    only_code = args[:1] == ["--code"]
    if only_code:
        args = args[1:]
    if len(args) != 1 or args[0].startswith("-"):
        sys.exit(__doc__.split("\n\n")[-1].rstrip())
    try:
        lines = part(args[0])
        print("\n".join(code(lines) if only_code else lines))
    except DocumentError as error:
        sys.exit(f"documents.py: {error}")


if __name__ == "__main__":
    main()
