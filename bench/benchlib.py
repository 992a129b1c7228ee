"""What the benchmark scripts share: the Release build they measure, the databases they write once, and
running and timing commands.

    import benchlib
    benchlib.build()                                  # build-bench/, a Release tree with the benchmarks
    db = benchlib.generated(1_000_000, "--japanese")  # bench/make_bench_db.py's database, written once
    seconds = benchlib.wall("indexer --config c.conf --all --quiet > /dev/null")
"""
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
BUILD = os.path.join(ROOT, "build-bench")
ENV = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LC_ALL": "ru_RU.UTF-8"}
FOLDER = os.environ.get("TOLVANE_BENCH_DIR", os.path.join(tempfile.gettempdir(), "tolvane-bench"))
# The databases of bench/make_bench_db.py that search is measured on: (name, options, locale naming their code
# page). Names of 61 words, each in a large share of the names (the worst case for search), and names drawn from
# Debian's word lists, like those of real shares.
CORPORA = [("few words, 1251", (), "ru_RU.UTF-8"), ("few words, Japanese 932", ("--japanese",), "ja_JP.UTF-8"),
           ("word lists, 1251", ("--wordlists",), "ru_RU.UTF-8"),
           ("word lists, Japanese 932", ("--japanese", "--wordlists"), "ja_JP.UTF-8")]


def jobs():
    """The number of parallel jobs of every script (tools/jobs): TOLVANE_JOBS, or the number of processors."""
    found = subprocess.run([os.path.join(ROOT, "tools", "jobs")], stdout=subprocess.PIPE)
    if found.returncode != 0:
        sys.exit(found.returncode)
    return int(found.stdout)


def sh(command, env=ENV, **kw):
    return subprocess.run(command, shell=True, check=True, env=env, **kw)


def build():
    sh(f"cmake -S '{ROOT}' -B '{BUILD}' -DCMAKE_BUILD_TYPE=Release -DTOLVANE_TESTS=OFF -DTOLVANE_BENCHMARKS=ON "
       "> /dev/null")
    sh(f"cmake --build '{BUILD}' -j{jobs()} > /dev/null")


def database(name, make):
    """A database of the benchmark folder, written by make(path) when it is not there yet."""
    os.makedirs(FOLDER, exist_ok=True)
    path = os.path.join(FOLDER, name)
    if not os.path.exists(path):
        print(f"generating {path} ...", file=sys.stderr)
        make(path + ".tmp")
        os.rename(path + ".tmp", path)
    return path


def generated(records, *options):
    """bench/make_bench_db.py's database of that many records (with --japanese: Japanese names, 932; with
    --wordlists: names from Debian's word lists)."""
    options = [o for o in options if o]
    return database(f"shares-{records}{''.join(options)}.dat", lambda path: sh(
        f"'{sys.executable}' '{HERE}/make_bench_db.py' '{path}' {records} {' '.join(options)}"))


def wall(command, env=ENV):
    start = time.perf_counter()
    sh(command, env=env)
    return time.perf_counter() - start


def machine():
    """One line naming the processor, the number of cores, the system and the date."""
    import platform
    cpu = next((line.split(":", 1)[1].strip() for line in open("/proc/cpuinfo") if line.startswith("model name")),
               "?")
    return (f"{cpu}, {os.cpu_count()} cores, {platform.system()} {platform.release()}; "
            f"date {time.strftime('%Y-%m-%d')}")
