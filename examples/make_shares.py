#!/usr/bin/env python3
"""Writes examples/shares.dat, the sample share database: 30 records and a partial one at the end.

Stored texts are in Windows-1251 (Cyrillic), so convert it with a Russian locale, e.g.
LC_ALL=ru_RU.UTF-8 build/Tolvane examples/shares.dat. Run this again to rebuild the file, or with --check to
compare it (tools/generated.py).
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import generated  # noqa: E402
import sharedb  # noqa: E402

TTH = [b"LWPNACQDBZRYXW3VHJVCJ64QBZNGHOHHHZWCLNQ", b"QYJ7XGTC7JFZ2SNZRXSJWBLVTNTCLGEF2QTGOGA",
       b"T2TZ5FMNMQ4GX2M3IYPDNTUEDXFWWE6YQ6ZIFEY", b"PZMRYHGY6LTBEH63ZWAHDORHSYTLO4LEFUIKHWY"]


def cp(text):
    return text.encode("cp1251")


SHARES = [
    # nickname, file name
    ("Vasya", "Кино\\Брат 2.avi"),
    ("Vasya", "Кино\\Ирония судьбы.mkv"),
    ("Vasya", "Музыка\\Кино - Группа крови.mp3"),
    ("Masha", "Tom & Jerry.avi"),
    ("Masha", "Книги\\Война и мир.fb2"),
    ("Masha", "Книги\\\"Мастер и Маргарита\".pdf"),
    ("Petrov", "Rock'n'Roll.flac"),
    ("Petrov", "<best> hits.mp3"),
    ("Petrov", "archive.tar.gz"),
    ("Petrov", "README"),
    ("Олег", "Фото\\Отпуск 2009\\IMG_0042.JPG"),
    ("Олег", "Фото\\Отпуск 2009\\IMG_0043.JPG"),
    ("Олег", "Документы\\Резюме.doc"),
    ("Олег", "dir.old\\notes"),
    ("DC_Fan", ".profile"),
    ("DC_Fan", "C:setup"),
    ("DC_Fan", "Сериалы\\Бригада\\Серия 01.avi"),
    ("DC_Fan", "Сериалы\\Бригада\\Серия 02.avi"),
    ("Zoe", "Jazz & Blues - Лучшее.mp3"),
    ("Zoe", "ends with a dot."),
    ("Zoe", "Игры\\Тетрис.exe"),
    ("Zoe", "Программы\\Total Commander 7.0.rar"),
    ("Katya", "Мультфильмы\\Ну, погоди! 01.avi"),
    ("Katya", "Мультфильмы\\Ёжик в тумане.avi"),
    ("Katya", "Нормальный файл.txt"),
]


def record(*args, **kw):
    """A record whose unused bytes are zeros."""
    return sharedb.record(*args, pad=b"\0", **kw)


def build():
    records = [record(cp(nick), TTH[i % len(TTH)], cp(name)) for i, (nick, name) in enumerate(SHARES)]
    records += [
        # a line break inside a name: removed, the two parts joined
        record(b"Masha", TTH[0], cp("Первая строка\r\nвторая строка.txt")),
        # an empty nickname and an empty hash text
        record(b"", b"", cp("Без автора.zip")),
        # a nickname length byte of 40: the value runs on into the hash text's length byte and text
        record(b"Overlong_Nickname_30_bytes_xyz", TTH[1], b"overlong.nfo", nick_len=40),
        # control bytes and a zero byte inside a name: not characters of XML, dropped from the feed
        record(b"Petrov", TTH[2], b"bell\x07tab\tnul\x00.log"),
        # an apostrophe-only nickname becomes blanks
        record(b"'''", TTH[3], cp("Кавычки.txt")),
    ]
    # a partial record at the end: never read
    return b"".join(records) + record(b"partial", TTH[0], b"never.seen")[:100]


OUTPUTS = [generated.Whole("examples/shares.dat", build)]

if __name__ == "__main__":
    generated.main(OUTPUTS, "Writes examples/shares.dat, the sample share database.")
