#!/usr/bin/env python3
"""The documents of the tree, listed once: the README, the documents in doc/ (Markdown and the sources of the
manual pages, doc/*.1.in) and the benchmarks' README; and the parts of them that scripts read, found by their
markers wherever they are (tools/generated.py says what the markers are).

    tools/documents.py NAME            prints the lines of the part NAME, which one document holds
    tools/documents.py --code NAME     ... only those inside its code fence (a recipe of commands)
"""
import glob
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from generated import ROOT, GenerationError, read_part  # noqa: E402


class DocumentError(Exception):
    pass


def paths():
    """The documents, relative to the top of the tree: README.md, doc/*.md, doc/*.1.in, bench/README.md."""
    found = ["README.md"]
    for pattern in ("*.md", "*.1.in"):
        found += sorted(os.path.relpath(p, ROOT) for p in glob.glob(os.path.join(ROOT, "doc", pattern)))
    found += ["bench/README.md"]
    return found


def markdown():
    """The documents written in Markdown."""
    return [path for path in paths() if path.endswith(".md")]


def part(name):
    """The lines of the part NAME, without their indentation; one document must hold it."""
    try:
        found = [lines for lines in (read_part(path, name) for path in paths()) if lines is not None]
    except GenerationError as error:
        raise DocumentError(str(error))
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
