"""The feed as the search server takes it: indexer builds indexes from the converter's output, searchd serves
them, and SphinxQL queries (through PyMySQL) find the documents they should.

The configuration is examples/sphinx.conf with its paths pointed into a temporary folder, plus indexes that
inherit the shipped settings: one per Windows code page over a database of adversarial records, and, for the
realistic names of each code page, one inheriting the index of words ("shares") and one inheriting the index of
parts of names ("shares_parts"). Every index must hold exactly the whole records of its database, with no
complaint from indexer about the XML.

The index for names of the scripts indexed character by character ("shares_cjk") is queried as the search
server sends what a user types: its rule, "tolvane-search query", writes each query.

Run by CTest (TOLVANE_COMMAND names the built converter, TOLVANE_SEARCH_COMMAND the built search server). Where
indexer, searchd or PyMySQL are missing, the test fails if they could be installed (root: tools/run-tests
installs them) and is skipped otherwise.
"""
import os
import random
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools"))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

import codepages  # noqa: E402
import sharedb  # noqa: E402
import servers  # noqa: E402
from searchd import (ENV, Error, Searchd, connect, free_port, in_folder, read, run, run_batch,  # noqa: E402
                     set_values, sql_string, typed_query)
from servers import require  # noqa: E402
from tolvane_run import command, sample_copy  # noqa: E402

SHIPPED_CONF = os.path.join(ROOT, "examples", "sphinx.conf")

RECORDS = 5000
SEED = 20091224
# Every code page the converter reads, from the table of them; each is chosen by a locale whose charset part
# names it.
CODE_PAGES = codepages.NUMBERS
# The warnings indexer gives for every feed: the schema has text fields only; and, for an index of parts of
# names, that its dictionary is deprecated.
EXPECTED_WARNINGS = {"WARNING: Attribute count is 0: switching to none docinfo",
                     "WARNING: dict=crc deprecated, use dict=keywords instead"}

# Byte strings that trouble XML, the converter's cleaning or its extension rule.
FRAGMENTS = [
    b"&", b"&amp;", b"&#0;", b"&lt;", b"&#x1F;", b'"', b"'", b"<", b">", b"</nic>", b"</fname>",
    b'<sphinx:document id="1">', b"</sphinx:docset>", b"]]>", b"<![CDATA[", b"<!--", b"-->", b"<?xml ?>",
    b"\r\n", b"\r", b"\n", b"\t", b"\x00", b"\x01", b"\x08", b"\x0b", b"\x0c", b"\x1b", b"\x1f", b"\x7f",
    b"\x81", b"\x8d", b"\x8f", b"\x90", b"\x98", b"\x9d", b"\xa0", b"\xad", b"\xff", b".", b"..", b"...",
    b"\\", b":", b"C:\\", b"dir.old\\", b"\\\\server\\share", b" ", b"word", b"WORD", b"mp3",
]

# Records that each show one hazard (nickname, hash text, file name, length bytes).
EDGE_RECORDS = [
    (b"Tom & Jerry", b"&amp;&lt;&#0;", b"Tom & Jerry & Co.avi", {}),
    (b'"quoted"', b"'single'", b"\"it's\" 'here'.txt", {}),
    (b"<nic>", b"</tth>", b'<sphinx:document id="9"><nic>x</nic></sphinx:document>.xml', {}),
    (b"]]>", b"<![CDATA[x]]>", b"<!-- c --><?pi x?>]]>.cdata", {}),
    (b"line\r\nbreak", b"\r\n" * 19, b"first\r\nsecond\rthird\nfourth.txt", {}),
    (bytes(range(30)), bytes(range(30, 32)) + b"\x7f", bytes(range(32)) + b".ctl", {}),
    (b"\x00" * 30, b"\x00" * 39, b"\x00" * 255, {}),
    (b"", b"", b"", {}),
    (b"\xff" * 30, b"\x98" * 39, b"\x81\x8d\x8f\x90\x9d" * 51, {}),
    (b"A" * 30, b"B" * 39, b"C" * 255, {}),
    (b"overlong nick", b"hash", b"name.run", {"nick_len": 255}),
    (b"n", b"overlong hash", b"name.run", {"tth_len": 255}),
    (b"thirty-one", b"", b"a.b", {"nick_len": 31, "tth_len": 40}),
    (b"zero length", b"zero length", b"zero length.txt", {"nick_len": 0, "tth_len": 0, "name_len": 0}),
    (b"", b"", b"." * 255, {}),
    (b"", b"", b"a." * 127 + b"z", {}),
    (b"", b"", b"\\" * 255, {}),
    (b"", b"", b":" * 255, {}),
    (b"", b"", b"C:\\dir.x\\sub.y\\file", {}),
    (b"", b"", b"C:\\dir.x\\sub.y\\file.z", {}),
    (b"", b"", b"archive.tar.gz:stream", {}),
    (b"", b"", b"..\\..\\..\\.", {}),
    (b"", b"", b"\\\\server\\share\\a.b.c.d.e.f.g.h", {}),
    # UTF-8 beyond U+FFFF, U+FFFE and U+FFFF, and sequences cut short, as code page 65001 reads them
    (b"\xf0\x9f\x98\x80\xef\xbf\xbe\xef\xbf\xbf", b"\xf4\x8f\xbf\xbf\xe2\x82", "\u00e9\U0001F600.txt".encode() + b"\xf0\x9f", {}),
]

# Records the queries look for, put at random ids among the random ones, the last at the last id. Texts are
# str for the code page named in the last column (None: ASCII, the same in every code page).
MARKERS = [
    # key, nickname, file name, code page
    ("nick", "Zx_Marker_Nick", "a.txt", None),
    ("nick", "ZX_MARKER_NICK", "b.txt", None),
    ("film", "Vasya", "Кино\\Фильм 01.avi", 1251),
    ("film", "Vasya", "ФИЛЬМ.mkv", 1251),
    ("film", "Masha", "Мой фильм (2009).mp4", 1251),
    ("films", "Masha", "Фильмы\\readme", 1251),
    ("hedgehog", "Олесь", "Їжак.jpg", 1251),
    ("hedgehog", "Олесь", "Малюнки\\ЇЖАК і їжак.png", 1251),
    ("czech", "Jiří", "Čeština.txt", 1250),
    ("czech", "JIŘÍ", "ČEŠTINA\\Úvod.doc", 1250),
    # what those words would become if the letters outside English and Russian separated words
    ("zhak", "Vasya", "Жак.avi", 1251),
    ("ji", "Ji", "e tina.txt", None),
    ("summer", "José", "Été 2009.mp3", 1252),
    ("summer", "José", "ÉTÉ.ogg", 1252),
    ("summer", "José", "l'été.txt", 1252),
    ("ext", "ext", "report.qzxkw", None),
    ("ext", "ext", "A.B.C.QZXKW", None),
    ("ext", "ext", "Tom & Jerry.QzXkW", None),
    ("name", "ext", "dir.qzxkw\\file", None),  # a backslash after the dot: no extension
    ("name", "ext", "x.qzxkw.zip", None),  # the extension is zip
    ("nick", "zx_marker_nick", "", None),  # the last whole record, before the partial one
]


# Realistic file names in each code page's script, stored as a Windows program of that code page stores them
# (sharedb.encode; a name given as bytes is stored as it is, to hold a spelling encode would change), and queries
# typed the ordinary way with the names (by their number, from 1) each must find in the index of words. Rows
# that must find nothing keep a table from passing by matching everything.
NAMES = {
    874: (["เพลง\\ดนตรีไทยเดิม 2552.mp3", "ภาพถ่ายงานวัด.jpg", "๒๕๕๒ รายงาน.doc"],
          [("ดนตรี", [1]), ('"ดนตรีไทย"', [1]), ("ภาพถ่าย", [2]), ("2552", [1, 3]), ("๒๕๕๒", [1, 3]),
           ("ฆ้อง", [])]),
    # A word of characters indexed one by one finds the names that hold them all; in quotes, only that run.
    # Kana keep their voiced marks: パパ is not ハハ.
    932: (["旅行写真集\\京都.jpg", "カメラ日記.txt", "ｶﾒﾗ ﾚﾋﾞｭｰ.txt", "ＤＶＤ版アニメ第１話.iso", "写 真.txt", "真写.txt",
           "パパ.jpg"],
          [("写真", [1, 5, 6]), ('"写真"', [1, 5]), ('"真写"', [6]), ("カメラ", [2, 3]), ("カ", [2, 3]), ("dvd", [4]),
           ("ＤＶＤ", [4]), ("アニメ", [4]), ("京都", [1]), ("パパ", [7]), ("ハハ", []), ("音楽", [])]),
    936: (["北京旅游照片.jpg", "我的音乐\\周杰伦.mp3"],
          [("照片", [1]), ("音乐", [2]), ("周杰伦", [2]), ("电影", [])]),
    # The fourth name holds 樂 as the compatibility ideograph that 949 has for one of its readings.
    949: (["여행사진을 보다.jpg", "음악\\노래.mp3", "ＤＶＤ 영상.avi", "音".encode("cp949") + b"\xd1\xe2.mp3"],
          [("사진", [1]), ("음악", [2]), ("노래", [2]), ("dvd", [3]), ("樂", [4]), ("音樂", [4]), ("영화", [])]),
    950: (["台北旅遊照片.jpg", "我的音樂.mp3"],
          [("照片", [1]), ("音樂", [2]), ("旅遊", [1]), ("電影", [])]),
    1250: (["Čeština pro začátečníky.pdf", "ŁÓDŹ 2009\\zdjęcia.jpg", "Árvíztűrő tükörfúrógép.txt", "Cesta.txt"],
           [("čeština", [1]), ("ČEŠTINA", [1]), ("cestina", [1]), ("łódź", [2]), ("lodz", [2]),
            ("zdjecia", [2]), ("árvíztűrő", [3]), ("arvizturo", [3]), ("cesta", [4]), ("polski", [])]),
    # Underscores and dashes separate words; a word of three or more letters also finds the words it starts;
    # a letter with a mark is its letter (й is и), a letter of its own (ґ) is not another.
    1251: (["Ёлки 2.avi", "Їжачок у тумані.mkv", "ЂОРЂЕ Балашевић.mp3", "Ѓорѓи и Ќе.txt", "Жак.avi", "ЙОГУРТ.doc",
            "Ґудзик.txt", "Крым_2015\\море.jpg", "Daft_Punk_-_Get_Lucky_(Radio_Edit).mp3", "Metallica - One.mp3",
            "Metall.mp3", "Фильмы\\Лучшее.avi", "Лучший фильм.avi", "Мультфильмы.avi"],
           [("ёлки", [1]), ("елки", [1]), ("ЁЛКИ", [1]), ("їжачок", [2]), ("ЇЖАЧОК", [2]), ("іжачок", [2]),
            ("тумані", [2]), ("ђорђе", [3]), ("балашевић", [3]), ("ѓорѓи", [4]), ("горги", [4]), ("жак", [5]),
            ("йогурт", [6]), ("иогурт", [6]), ("ежачок", []), ("ґудзик", [7]), ("гудзик", []), ("крым", [8]),
            ("2015", [8]), ("море", [8]), ("get lucky", [9]), ("daft_punk", [9]), ("get-lucky", [9]),
            ("radio edit", [9]), ("metall", [10, 11]), ("metallica", [10]), ("met", [10, 11]), ("me", []),
            ("фильм", [12, 13]), ("фильмы", [12]), ("лучш", [12, 13]), ("луч", [12, 13]), ("лучшее", [12]),
            ("мульт", [14]), ("льтф", []), ("ucky", []),
            # Sphinx counts a start in bytes of UTF-8, a Cyrillic letter being two: two letters are a start
            ("лу", [12, 13]), ("фи", [12, 13]), ("л", [])]),
    1252: (["Été à Paris.mp3", "Mañana.ogg", "Straße\\Café.txt", "ÆRØ.jpg", "Ete.txt"],
           [("été", [1, 5]), ("ÉTÉ", [1, 5]), ("paris", [1]), ("manana", [2]), ("straße", [3]), ("café", [3]),
            ("cafe", [3]), ("ærø", [4]), ("aero", []), ("strasse", [])]),
    1253: (["ΚΑΦΕΣ και τσάι.mp3", "Ελλάδα 2004.avi", "Αϊβαλί.jpg"],
           [("καφές", [1]), ("καφες", [1]), ("ΚΑΦΈΣ", [1]), ("τσαι", [1]), ("ελλαδα", [2]), ("ΕΛΛΆΔΑ", [2]),
            ("αϊβαλί", [3]), ("αιβαλι", [3]), ("καφε", [1]), ("καφ", [1]), ("καφη", []), ("κα", [1]), ("τσ", [1])]),
    1254: (["KIŞ MASALI.avi", "İzmir Gezisi.jpg", "ılık su.txt", "ÇOCUK ŞARKILARI.mp3"],
           [("kış", [1]), ("KIŞ", [1]), ("kis", [1]), ("masalı", [1]), ("izmir", [2]), ("İZMİR", [2]), ("izm", [2]),
            ("ılık", [3]), ("ILIK", [3]), ("çocuk", [4]), ("şarkıları", [4]), ("kasım", [])]),
    1255: (["שָׁלוֹם עֲלֵיכֶם.mp3", "ספרים\\מילון.pdf", "ילדים.avi"],
           [("שלום", [1]), ("שָׁלוֹם", [1]), ("עליכם", [1]), ("ספרים", [2]), ("מילון", [2]), ("ילדים", [3]),
            ("ספר", [2]), ("ספרות", []), ("סף", [2])]),
    1256: (["كِتَابُ الطَّبْخِ.pdf", "مــدرسة.txt", "گنجشک و چای و پسته.jpg", "أحمد.mp3", "ژاله.doc"],
           [("كتاب", [1]), ("كتا", [1]), ("الطبخ", [1]), ("مدرسة", [2]), ("مدرسه", [2]), ("گنجشک", [3]), ("چای", [3]),
            ("پسته", [3]), ("احمد", [4]), ("أحمد", [4]), ("ژاله", [5]), ("كتب", [])]),
    1257: (["Lietuvių kalba.txt", "Ģimene\\Rīga.jpg", "Õun ja pirn.txt"],
           [("lietuvių", [1]), ("LIETUVIU", [1]), ("ģimene", [2]), ("gimene", [2]), ("rīga", [2]), ("riga", [2]),
            ("õun", [3]), ("oun", [3]), ("lie", [1]), ("vilnius", [])]),
    # UTF-8 names, of a system whose ANSI code page is UTF-8: any script, characters beyond U+FFFF, and both
    # spellings of a letter with a mark, precomposed and decomposed, each found by the other.
    65001: (["संगीत\\फ़िल्म 2009.mp4", "ქართული მუსიკა.mp3", "Հայերեն Երգեր.ogg", "ខ្មែរចម្រៀង.mp3",
             "😀 Smile.png", "Tiếng Việt.pdf", "Ελλάδα.jpg",
             "\u0958\u0935\u094d\u0935\u093e\u0932\u0940.mp3".encode(),  # क़व्वाली, क़ precomposed
             "\u0915\u093c\u093f\u0938\u094d\u0938\u093e.txt".encode(),  # क़िस्सा, क and nukta
             "\u09a8\u09df\u09a8.jpg".encode(),  # নয়ন, য় precomposed
             "\u0418\u0306\u043e\u0433\u0443\u0440\u0442.doc".encode(),  # Йогурт, И and breve
             "Ὅμηρος - Ἰλιάς.pdf", "བོད་ཡིག.txt", "ދިވެހި.mp3"],
            [("संगीत", [1]), ("फ़िल्म", [1]), ("2009", [1]), ("ქართული", [2]), ("მუსიკა", [2]), ("ფილმი", []),
             ("संग", [1]), ("ქარ", [2]), ("հայ", [3]), ("հա", [3]), ("հայերեն", [3]), ("ԵՐԳԵՐ", [3]), ("ចម្រៀង", [4]), ("smile", [5]), ("tieng", [6]), ("ελλαδα", [7]),
             ("गीत", []), ("\u0915\u093c\u0935\u094d\u0935\u093e\u0932\u0940", [8]),
             ("\u0958\u093f\u0938\u094d\u0938\u093e", [9]), ("किस्सा", [9]), ("\u09a8\u09af\u09bc\u09a8", [10]),
             ("йогурт", [11]), ("ЙОГУРТ", [11]), ("ομηρος ιλιας", [12]), ("Ὅμηρος", [12]), ("ἰλιάς", [12]),
             ("བོད", [13]), ("ཡིག", [13]), ("ދިވެހި", [14])]),
    1258: (["Hải Phòng.avi", "HÀ NỘI.mp3", "Tiếng Việt\\Ước mơ.pdf", "hái.txt"],
           [("hải", [1, 4]), ("HẢI", [1, 4]), ("hai", [1, 4]), ("phòng", [1]), ("hà nội", [2]), ("ha noi", [2]),
            ("tiếng việt", [3]), ("ước", [3]), ("uoc", [3]), ("mơ", [3]), ("hồ", [])]),
}

# What the index of parts of names finds besides: any part of two or more letters of a word of a file name.
# Every query of NAMES finds there at least what it finds in the index of words.
PARTS = {
    1251: [("льтф", [14]), ("фильм", [12, 13, 14]), ("ucky", [9]), ("etall", [10, 11]), ("ьмы", [12, 14]),
           ("015", [8]), ("лучшая", [])],
    1252: [("ñan", [2]), ("ssa", []), ("raß", [3])],
    65001: [("िस्स", [9]), ("ართ", [2])],
}

# What the index for names of the scripts indexed character by character ("shares_cjk") finds in the names of
# NAMES, queried as the search server sends what is typed (tolvane-search query): a word of three letters or more,
# in any script, also finds the words it starts, a shorter one only itself, and a character indexed one by one
# only itself.
FRONT_END = {
    932: [("カメラ", [2, 3]), ("カ", [2, 3]), ("写真", [1, 5, 6]), ("ＤＶＤ", [4]), ("dv", []), ("パパ", [7])],
    1251: [("луч", [12, 13]), ("лу", []), ("met", [10, 11]), ("me", []), ("фильм", [12, 13]), ("get lucky", [9]),
           ("daft_punk", [9]), ("AC/DC (live)", [])],
    1253: [("καφ", [1]), ("κα", []), ("και", [1])],
    65001: [("ქარ", [2]), ("ქ", []), ("संग", [1]), ("հա", []), ("հայ", [3])],
}

# Queries whose first document, by weight, holds the word typed itself, ahead of the longer words that start
# with it (or, in the index of parts, hold it): (index, query, first id).
RANKED = [("names1251", "@fname metall", 11), ("names1251", "@fname фильм", 13), ("parts1251", "@fname фильм", 13),
          ("parts1251", "@fname metall", 11), ("cjk1251", "@fname metall", 11), ("cjk1251", "@fname фильм", 13)]


# Two databases, so two runs of ids from 1: one index each, queried each by its name, loses nothing.
SEVERAL = {"office": ["Budget 2024.xls", "Notes.txt", "Budget draft.doc"],
           "home": ["Holiday budget.xls", "Photos\\Beach.jpg"]}


def random_text(rng, capacity):
    """Up to a little over the capacity of random bytes and troublesome fragments."""
    parts, size, limit = [], 0, rng.randint(0, capacity + 8)
    while size < limit:
        part = bytes([rng.randrange(256)]) if rng.random() < 0.5 else rng.choice(FRAGMENTS)
        parts.append(part)
        size += len(part)
    return b"".join(parts)[:limit]


def random_length(rng, text):
    """Mostly the text's length (over the capacity when the text is); sometimes any length byte at all."""
    roll = rng.random()
    if roll < 0.1:
        return rng.randrange(256)
    if roll < 0.15:
        return 0
    return min(len(text), 255)


def build_database(rng):
    """The test database and, per marker key, the ids of the records that carry it."""
    records = []
    # Every byte value in every field.
    for b in range(256):
        one = bytes([b])
        records.append(sharedb.record(one * 3 + b"n", one * 39, b"x" + one + b".y" + one))
    for nick, tth, name, lengths in EDGE_RECORDS:
        records.append(sharedb.record(nick, tth, name, **lengths))
    first_random = len(records)
    while len(records) < RECORDS:
        nick, tth, name = (random_text(rng, c) for c in (sharedb.NICK_CAPACITY, sharedb.TTH_CAPACITY,
                                                         sharedb.NAME_CAPACITY))
        records.append(sharedb.record(nick, tth, name, nick_len=random_length(rng, nick),
                                      tth_len=random_length(rng, tth), name_len=random_length(rng, name)))
    ids = {}
    positions = rng.sample(range(first_random, RECORDS - 1), len(MARKERS) - 1) + [RECORDS - 1]
    for position, (key, nick, name, cp) in zip(positions, MARKERS):
        encoding = f"cp{cp}" if cp else "ascii"
        records[position] = sharedb.record(nick.encode(encoding), b"Q" * 39, name.encode(encoding))
        ids.setdefault(key, []).append(position + 1)
    partial = sharedb.record(b"partial", b"", b"never.seen")[:rng.randint(1, sharedb.RECORD_SIZE - 1)]
    return b"".join(records) + partial, {key: sorted(v) for key, v in ids.items()}


class SearchServerTest(unittest.TestCase):
    """Indexes a generated database in every code page and the sample database, then queries searchd."""

    @classmethod
    def setUpClass(cls):
        require("indexer", "searchd")
        cls.dir = tempfile.mkdtemp(prefix="tolvane-sphinx-")
        cls.addClassCleanup(shutil.rmtree, cls.dir, True)
        data, cls.marker_ids = build_database(random.Random(SEED))
        cls.db = os.path.join(cls.dir, "shares.dat")
        with open(cls.db, "wb") as f:
            f.write(data)
        cls.conf = os.path.join(cls.dir, "sphinx.conf")
        cls.conf_text, cls.indexes = cls.configuration()
        with open(cls.conf, "w", encoding="utf-8") as f:
            f.write(cls.conf_text)
        cls.indexer_runs = {name: cls.run_indexer(name) for name in cls.indexes}
        # A searchd that does not come up fails the queries, not the indexer checks.
        cls.searchd_error = None
        try:
            cls.start_searchd()
        except (AssertionError, Error) as e:
            cls.searchd_error = str(e)

    def setUp(self):
        # Every test but the indexer's queries searchd.
        if self.searchd_error and self._testMethodName != "test_every_feed_is_indexed_whole":
            self.fail(self.searchd_error)

    @classmethod
    def configuration(cls):
        """The shipped configuration with its files in the temporary folder, and the sample database for
        index "shares"; plus one index per code page on the test database that inherits the shipped index
        settings. Returns the text and the expected document count of each index."""
        with open(SHIPPED_CONF, encoding="utf-8") as f:
            shipped = f.read()
        shipped_command = re.search(r"^\s*xmlpipe_command\s*=\s*(.*)$", shipped, re.MULTILINE).group(1)
        if "build/Tolvane" not in shipped_command or "examples/shares.dat" not in shipped_command:
            raise AssertionError(f"{SHIPPED_CONF}: unexpected xmlpipe_command {shipped_command!r}")
        converter = shlex.join(command())
        conf = in_folder(set_values(shipped, {
            "xmlpipe_command": shipped_command.replace("build/Tolvane", converter)
                                              .replace("examples/shares.dat", shlex.quote(sample_copy(cls.dir)))}),
                         cls.dir)
        indexes = {"shares": 30, "shares_parts": 30, "shares_cjk": 30}

        def index(name, cp, db, parent="shares"):
            return (f"\nsource {name} : shares\n{{\n\txmlpipe_command = LC_ALL=en_US.CP{cp} {converter} "
                    f"{shlex.quote(db)}\n}}\n"
                    f"index {name} : {parent}\n{{\n\tsource = {name}\n\tpath = {os.path.join(cls.dir, name)}\n}}\n")

        def database(name, cp, names):
            db = os.path.join(cls.dir, f"{name}.dat")
            with open(db, "wb") as f:
                f.write(b"".join(sharedb.record(b"user", b"Q" * 39, n if isinstance(n, bytes) else sharedb.encode(n, cp))
                                 for n in names))
            return db

        for cp in CODE_PAGES:
            conf += index(f"cp{cp}", cp, cls.db)
            indexes[f"cp{cp}"] = RECORDS
        for cp, (names, _) in NAMES.items():
            db = database(f"names{cp}", cp, names)
            conf += index(f"names{cp}", cp, db) + index(f"parts{cp}", cp, db, "shares_parts")
            indexes[f"names{cp}"] = indexes[f"parts{cp}"] = len(names)
            if cp in FRONT_END:
                conf += index(f"cjk{cp}", cp, db, "shares_cjk")
                indexes[f"cjk{cp}"] = len(names)
        for name, names in SEVERAL.items():
            conf += index(name, 1252, database(name, 1252, names))
            indexes[name] = len(names)
        return conf, indexes

    @classmethod
    def run_indexer(cls, index):
        proc = subprocess.run(["indexer", "--config", cls.conf, index], stdin=subprocess.DEVNULL,
                              capture_output=True, env=ENV, cwd=cls.dir, timeout=300)
        return proc.returncode, proc.stdout.decode(errors="replace"), proc.stderr.decode(errors="replace")

    @classmethod
    def start_searchd(cls):
        """searchd on a free port; should another process take the port first, a new one is tried."""
        for attempt in range(3):
            cls.port = free_port()
            with open(cls.conf, "w", encoding="utf-8") as f:
                f.write(set_values(cls.conf_text, {"listen": f"127.0.0.1:{cls.port}:mysql41"}))
            try:
                server = Searchd(cls.conf, cls.dir, cls.port)
                break
            except AssertionError:
                if attempt == 2:
                    raise
        cls.addClassCleanup(server.stop)
        # Only one process serves: the one stopped at the end.
        pid = int(read(os.path.join(cls.dir, "searchd.pid")).split()[0])
        if pid != server.process.pid:
            raise AssertionError(f"searchd pid file names {pid}, the started process is {server.process.pid}")
        # One connection for every statement, each answered within 30 s.
        cls.connection = connect(cls.port, timeout=30, connect_timeout=2)
        cls.addClassCleanup(cls.connection.close)

    @classmethod
    def sql(cls, statement):
        """The rows of one SphinxQL statement's result, as tuples of columns."""
        try:
            return run(cls.connection, statement)
        except Error as e:
            raise AssertionError(f"{statement}: {e}") from e

    def front_end(self, index, typed):
        """What the search server sends in MATCH() to index for typed, by its rule (TOLVANE_SEARCH_COMMAND)."""
        program = os.environ.get("TOLVANE_SEARCH_COMMAND")
        if not program:
            self.fail("TOLVANE_SEARCH_COMMAND names no search server: CTest sets it where the build has "
                      "tolvane-search (configured with -DTOLVANE_SEARCH=ON, as tools/run-tests configures)")
        return typed_query(program, self.conf, index, typed)

    def ranked(self, index, query):
        """The ids a query finds, heaviest first (ties by id). The indexes "cjk..." get the query as the search
        server sends it for what is typed, a field operator being the field chosen beside the search box."""
        if index.startswith("cjk"):
            query = self.front_end(index, query)
        rows = self.sql(f"SELECT id FROM {index} WHERE MATCH({sql_string(query)}) ORDER BY WEIGHT() DESC, id ASC "
                        "LIMIT 1000 OPTION max_matches=1000")
        return [row[0] for row in rows]

    def found(self, index, query):
        return sorted(self.ranked(index, query))

    def names_found(self, kind, cp, query):
        """The ids of the names of code page cp that "@fname query" finds in the index of that kind ("names",
        "parts" or "cjk"), and those names, for a failure's message."""
        found = self.found(f"{kind}{cp}", f"@fname {query}")
        return found, [NAMES[cp][0][i - 1] for i in found]

    def assert_found(self, kind, queries):
        """Each query of {cp: [(query, ids expected)]} finds exactly those names in the index of that kind."""
        for cp, rows in queries.items():
            for query, expected in rows:
                with self.subTest(kind=kind, cp=cp, query=query):
                    found, names = self.names_found(kind, cp, query)
                    self.assertEqual(found, expected, names)

    def test_every_feed_is_indexed_whole(self):
        for index, documents in self.indexes.items():
            with self.subTest(index):
                status, out, err = self.indexer_runs[index]
                self.assertEqual(status, 0, out + err)
                self.assertEqual(err, "")
                self.assertIn(f"\ncollected {documents} docs, ", out)
                self.assertIn(f"\ntotal {documents} docs, ", out)
                complaints = [line for line in out.splitlines()
                              if re.match(r"(ERROR|WARNING|FATAL)", line) and line not in EXPECTED_WARNINGS]
                self.assertEqual(complaints, [])

    def test_searchd_serves_every_document(self):
        for index, documents in self.indexes.items():
            with self.subTest(index):
                rows = self.sql(f"SHOW INDEX {index} STATUS")
                self.assertIn(("indexed_documents", str(documents)), rows)

    def test_names_are_found_as_people_type_them(self):
        self.assertEqual(sorted(NAMES), sorted(CODE_PAGES), "names of every code page of the table, and no other")
        self.assert_found("names", {cp: queries for cp, (_, queries) in NAMES.items()})

    def test_parts_of_names_are_found_in_the_index_of_parts(self):
        self.assertLessEqual(set(PARTS), set(NAMES))
        for cp, (_, queries) in NAMES.items():
            for query, expected in queries:
                with self.subTest(cp=cp, query=query):
                    found, names = self.names_found("parts", cp, query)
                    self.assertLessEqual(set(expected), set(found), names)
        self.assert_found("parts", PARTS)

    def test_a_front_end_asks_for_starts_of_words_counted_in_letters(self):
        self.assertLessEqual(set(FRONT_END), set(NAMES))
        self.assert_found("cjk", FRONT_END)

    def test_characters_indexed_one_by_one_are_looked_up_once_in_shares_cjk(self):
        # SHOW META lists each keyword looked up; "カ*" is カ looked up again as a start, which finds only カ.
        for index, query, starred in [("names932", "カメラ", True), ("cjk932", "カメラ", False),
                                      ("cjk932", self.front_end("cjk932", "ＤＶＤ版"), True)]:
            with self.subTest(index=index, query=query):
                _, meta = run_batch(self.connection,
                                    f"SELECT id FROM {index} WHERE MATCH({sql_string(query)}); SHOW META")
                keywords = [value for name, value in meta if name.startswith("keyword[")]
                self.assertIn("カ" if query == "カメラ" else "dvd", keywords)
                self.assertEqual(any(k.endswith("*") for k in keywords), starred, keywords)

    def test_the_word_itself_ranks_first(self):
        for index, query, first in RANKED:
            with self.subTest(index=index, query=query):
                ranked = self.ranked(index, query)
                self.assertGreater(len(ranked), 1, "a longer word is found too")
                self.assertEqual(ranked[0], first, ranked)

    def test_several_databases_are_queried_each_by_its_index(self):
        # Each index finds its own documents, and its name tells the database they are in.
        self.assertEqual(self.found("office", "budget"), [1, 3])
        self.assertEqual(self.found("home", "budget"), [1])
        # One query over both keeps one document per id: the second database's document 1 is hidden.
        self.assertEqual(self.found("office, home", "budget"), [1, 3])

    def test_queries_find_exactly_their_documents(self):
        m = self.marker_ids
        ascii_cases = [("@nic zx_marker_nick", m["nick"]), ("@nic ZX_Marker_NICK", m["nick"]),
                       ("@ext qzxkw", m["ext"]), ("@fname qzxkw", sorted(m["ext"] + m["name"]))]
        cases = [
            # index, query, ids
            *[(f"cp{cp}", query, ids) for cp in CODE_PAGES for query, ids in ascii_cases],
            # record 1 + b of the byte sweep has the nickname b b b "n": capital and small letter fold together
            ("cp1251", "@nic АААN", [1 + 0xC0, 1 + 0xE0]),
            # a word finds the words it starts too: Фильм and Фильмы
            ("cp1251", "@fname фильм", sorted(m["film"] + m["films"])),
            ("cp1251", "@fname ФИЛЬМ", sorted(m["film"] + m["films"])),
            ("cp1251", "@fname Фильмы", m["films"]),
            ("cp1251", "@fname їжак", m["hedgehog"]),
            ("cp1251", "@fname ЇЖАК", m["hedgehog"]),
            ("cp1251", "@nic олесь", m["hedgehog"]),
            # and record 1555 of the random ones holds Жаќ, ќ being к with a mark
            ("cp1251", "@fname жак", sorted(m["zhak"] + [1555])),
            ("cp1250", "@nic jiří", m["czech"]),
            ("cp1250", "@nic JIŘÍ", m["czech"]),
            ("cp1250", "@fname čeština", m["czech"]),
            ("cp1250", "@fname ČEŠTINA", m["czech"]),
            ("cp1250", "@nic ji", m["ji"]),
            # the byte sweep again: a Latin letter with a mark folds with the letter without it, in either case
            ("cp1252", "@nic ééén", [1 + b for b in (0x45, 0x65, 0xC8, 0xC9, 0xCA, 0xCB, 0xE8, 0xE9, 0xEA, 0xEB)]),
            ("cp1252", "@fname été", m["summer"]),
            ("cp1252", "@fname ÉTÉ", m["summer"]),
            ("cp1252", "@nic JOSÉ", m["summer"]),
            # the sample database, as the shipped configuration indexes it; with the queries of the steps of
            # doc/searching.md
            ("shares", "@nic олег", [11, 12, 13, 14]),
            ("shares", "отпуск @ext jpg", [11, 12]),
            ("shares", "@fname отпуск @ext jpg", [11, 12]),
            ("shares", "@ext jpg отпуск", []),
            ("shares", "@nic ОЛЕГ", [11, 12, 13, 14]),
            ("shares", "@fname бригада", [17, 18]),
            ("shares", "@fname tom jerry", [4]),
            ("shares", "@ext avi", [1, 4, 17, 18, 23, 24]),
            ("shares", "@ext GZ", [9]),
            ("shares_parts", "@fname ригад", [17, 18]),
            ("shares_parts", "@nic оле", [11, 12, 13, 14]),
            # a start is counted in bytes of UTF-8: one letter of a script of three bytes a letter is a start
            ("names65001", "@fname ქ", [2]),
            # a field operator applies to the rest of the query, up to the next operator
            ("names1251", "@ext avi фильм", []),
            ("names1251", "фильм @ext avi", [12, 13]),
            ("names1251", "@fname фильм @ext avi", [12, 13]),
        ]
        for index, query, expected in cases:
            with self.subTest(index=index, query=query):
                self.assertEqual(self.found(index, query), expected)


if __name__ == "__main__":
    servers.main(__name__)
