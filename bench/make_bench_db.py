#!/usr/bin/env python3
"""Writes a large, realistic share database for the benchmarks, the same bytes on every run.

Usage: make_bench_db.py OUTPUT [RECORDS] [--japanese] [--wordlists]   (RECORDS: 1000000 by default)

Nicknames of 4-16 characters, file names of realistic lengths with folders (about one in five in Cyrillic,
Windows-1251), base32 hash texts, and an ampersand in about one name in fifty. With --japanese the names are
Japanese, in Shift-JIS (code page 932).

The names are made of 61 words by default: every word is in a large share of the names, the worst case for
search. With --wordlists they are drawn from Debian's word lists instead, like the names of real shares
(bench/wordlist_corpus.py: about half of them in Cyrillic, or Japanese with some Latin).
"""
import os
import random
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import sharedb  # noqa: E402

LATIN = ["Music", "Video", "Movies", "Books", "Software", "Games", "Photos", "Downloads", "Share", "Series",
         "Live", "Best of", "Collection", "Remastered", "Season 1", "Disc 2", "Soundtrack", "Classic", "Jazz",
         "Documentary", "Concert", "Album", "Drivers", "Tools", "Archive"]
CYRILLIC = ["Музыка", "Фильмы", "Книги", "Программы", "Игры", "Фото", "Сериалы", "Концерт", "Сборник",
            "Лучшее", "Документальное", "Мультфильмы", "Классика", "Альбом", "Архив", "Разное"]
JAPANESE = ["音楽", "映画", "写真", "資料", "アニメ", "ドラマ", "ライブ", "ベスト", "コレクション", "第1話", "東京",
            "桜", "夏祭り", "旅行", "新しいフォルダ", "ゲーム", "ソフト", "マンガ", "サウンドトラック", "歌詞"]
EXTENSIONS = ["mp3", "avi", "mkv", "flac", "jpg", "pdf", "rar", "zip", "exe", "iso", "txt", "doc", "mp4",
              "fb2", "djvu"]
BASE32 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567"


def name(rng, japanese=False):
    if japanese:
        words, code_page = JAPANESE if rng.random() < 0.8 else LATIN, "cp932"
    else:
        words, code_page = CYRILLIC if rng.random() < 0.2 else LATIN, "cp1251"
    folders = [rng.choice(words) for _ in range(rng.randint(1, 4))]
    title = " ".join(rng.choice(words) for _ in range(rng.randint(1, 5)))
    if rng.random() < 0.02:
        title += " & " + rng.choice(words)
    text = "\\".join(folders) + "\\%02d - %s.%s" % (rng.randint(1, 99), title, rng.choice(EXTENSIONS))
    return text.encode(code_page)[:255]


def records(count, seed=2026, japanese=False, wordlists=False, words=False):
    """The database's records, in order; with words=True, (record, the words drawn for its name) (--wordlists)."""
    rng = random.Random(seed)
    nicks = [("".join(rng.choice("abcdefghijklmnopqrstuvwxyz_0123456789") for _ in range(rng.randint(4, 16))))
             .encode() for _ in range(5000)]
    if wordlists:
        from wordlist_corpus import Corpus
        corpus = Corpus(japanese)
        make_name = lambda: corpus.name(rng)
    else:
        make_name = lambda: (name(rng, japanese), [])
    for _ in range(count):
        tth = "".join(rng.choice(BASE32) for _ in range(39)).encode()
        nick = rng.choice(nicks)
        text, drawn = make_name()
        rec = sharedb.record(nick, tth, text, pad=b"\0")  # unused bytes zero
        yield (rec, drawn) if words else rec


def main():
    args = [a for a in sys.argv[1:] if a not in ("--japanese", "--wordlists")]
    output = args[0]
    count = int(args[1]) if len(args) > 1 else 1_000_000
    with open(output, "wb") as f:
        batch = []
        for rec in records(count, japanese="--japanese" in sys.argv, wordlists="--wordlists" in sys.argv):
            batch.append(rec)
            if len(batch) == 10000:
                f.write(b"".join(batch))
                batch.clear()
        f.write(b"".join(batch))


if __name__ == "__main__":
    main()
