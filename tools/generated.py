"""The one way every generator of the tree writes what it makes, or checks it: whole files (tables, sample data,
goldens, configurations) and parts of files between markers (lists in documents, settings in a configuration).

    import generated
    outputs = [generated.Whole("examples/shares.dat", build),            # build() -> bytes or str
               generated.Part("doc/Tolvane.1.in", "codepages:latin", lines)]  # lines() -> [str, ...]
    generated.main(outputs, "Writes ...")    # the generator's command line

Every generator takes the same command line: without an option it writes what differs and says so; with --check
it writes nothing, prints the difference (a unified diff, or the first bytes that differ in binary data) and
exits 1 when anything differs. An output that this machine may make otherwise than it was made (from another
Unicode database, say) names a function, unverifiable(), that says why (or None where it cannot): where such an
output differs, --check does not count the difference and exits 77, which CTest reports as skipped, unless
another output differs; writing writes it as this machine makes it.

A part lies between two lines of its own, which the part's name and the file's kind make:
    Markdown (.md)                  <!-- NAME -->        <!-- /NAME -->
    the manual page's source (.1.in) .\\" NAME            .\\" /NAME
    a Sphinx configuration           # ---- NAME ----     # ---- /NAME ----
The begin marker's indentation is the part's; the lines the generator gives are indented by it.
"""
import argparse
import difflib
import os
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
MARKERS = {"md": ("<!-- {} -->", "<!-- /{} -->"), "man": ('.\\" {}', '.\\" /{}'),
           "conf": ("# ---- {} ----", "# ---- /{} ----")}
SKIP_STATUS = 77


class GenerationError(Exception):
    """A generator cannot make its output: the message says why."""


def kind(path):
    """The kind of file, for its markers: "md", "man" or "conf"."""
    if path.endswith(".md"):
        return "md"
    if path.endswith(".1.in"):
        return "man"
    if path.endswith((".conf", ".conf.in")):
        return "conf"
    raise GenerationError(f"{path}: no markers for parts of such a file")


def marked(lines, path, name):
    """(start, end, indentation) of the part NAME of a file's lines: its first line after the begin marker, and
    the end marker's line; None where the file has no such part."""
    begin, end = (marker.format(name) for marker in MARKERS[kind(path)])
    starts = [i for i, line in enumerate(lines) if line.strip() == begin]
    ends = [i for i, line in enumerate(lines) if line.strip() == end]
    if not starts and not ends:
        return None
    if len(starts) != 1 or len(ends) != 1 or ends[0] < starts[0]:
        raise GenerationError(f"{path}: the markers of {name!r} are not one pair in order")
    line = lines[starts[0]]
    return starts[0] + 1, ends[0], line[:len(line) - len(line.lstrip())]


def read_part(path, name):
    """The lines of the part NAME of the file at path (relative to the top of the tree), without their
    indentation; None where the file has no such part."""
    with open(os.path.join(ROOT, path), encoding="utf-8") as f:
        lines = f.read().split("\n")
    where = marked(lines, path, name)
    if where is None:
        return None
    start, end, indent = where
    return [line[len(indent):] if line.startswith(indent) else line for line in lines[start:end]]


class Whole:
    """A file the generator makes whole: make() gives its text (str, written as UTF-8) or its bytes."""

    def __init__(self, path, make, unverifiable=None):
        self.path, self.make, self.unverifiable = path, make, unverifiable

    def fresh(self, current):
        return self.make()


class Part:
    """A part of a file between its markers: make() gives its lines, without their ends or indentation."""

    def __init__(self, path, name, make, unverifiable=None):
        self.path, self.name, self.make, self.unverifiable = path, name, make, unverifiable

    def fresh(self, current):
        if current is None:
            raise GenerationError(f"{self.path} is missing")
        lines = current.split("\n")
        where = marked(lines, self.path, self.name)
        if where is None:
            raise GenerationError(f"{self.path} has no markers of the part {self.name!r}")
        start, end, indent = where
        lines[start:end] = [indent + line if line else line for line in self.make()]
        return "\n".join(lines)


def _read(path, binary):
    try:
        with open(path, "rb") as f:
            data = f.read()
    except FileNotFoundError:
        return None
    return data if binary else data.decode("utf-8")


def difference(name, old, new):
    """The lines that say how new differs from old: a unified diff of texts, the first bytes that differ of
    binary data."""
    if isinstance(new, str):
        return list(difflib.unified_diff((old or "").splitlines(True), new.splitlines(True), f"{name} (in the tree)",
                                         f"{name} (as generated)"))
    old = old or b""
    at = next((i for i, (a, b) in enumerate(zip(old, new)) if a != b), min(len(old), len(new)))
    return [f"{name}: {len(old)} bytes in the tree, {len(new)} as generated; the first difference at byte {at}:\n",
            f"  in the tree:  {old[at:at + 16].hex(' ')}\n", f"  as generated: {new[at:at + 16].hex(' ')}\n"]


def apply(outputs, check, out=sys.stdout):
    """Writes each output that differs from the tree, or with check only prints how it differs. Returns 0, 1
    when something differs under check, or 77 when only outputs that this machine may make otherwise differ."""
    status = 0
    for output in outputs:
        path = os.path.join(ROOT, output.path)
        made = output.fresh(_read(path, False) if isinstance(output, Part) else None)
        current = _read(path, isinstance(made, bytes))
        if made == current:
            continue
        reason = output.unverifiable() if check and output.unverifiable else None
        if reason:
            print(f"{output.path}: not checked: {reason}", file=sys.stderr)
            status = status or SKIP_STATUS
            continue
        if check:
            out.writelines(difference(output.path, current, made))
            status = 1
        else:
            with open(path, "wb") as f:
                f.write(made if isinstance(made, bytes) else made.encode("utf-8"))
            print(f"{output.path}: written", file=out)
    return status


def main(outputs, description):
    """The command line of a generator: writes its outputs, or --check."""
    parser = argparse.ArgumentParser(description=description + " With --check, writes nothing, prints the "
                                     "difference and exits 1 where the tree differs.")
    parser.add_argument("--check", action="store_true", help="compare with the tree instead of writing")
    args = parser.parse_args()
    try:
        status = apply(outputs() if callable(outputs) else outputs, args.check)
    except GenerationError as error:
        sys.exit(f"{os.path.basename(sys.argv[0])}: {error}")
    if status == 1:
        print(f"{os.path.basename(sys.argv[0])}: the tree differs from what it generates (above); if the new "
              "output is right, run it without --check", file=sys.stderr)
    sys.exit(status)
