"""The fixed set of typed queries of bench/search-bench, made from the words of bench/make_bench_db.py's names
and from the nicknames and hash texts of the database's first records: the same queries on every run.

    for query, kind in queries(japanese=False, database=path): ...
"""
import random
import re

from make_bench_db import CYRILLIC, EXTENSIONS, JAPANESE, LATIN

RECORD_SIZE = 335
MISSING = ["zyzzyva", "quokka", "xylograph", "квазар", "шпинат", "вертолёт", "ノート", "宇宙", "flibbertigibbet",
           "жёлудь"]


def words(phrases):
    """The words of the phrases, in small letters, in their order, each once."""
    return list(dict.fromkeys(w.lower() for phrase in phrases for w in phrase.split()))


def first_records(database, count):
    """(nickname, hash text) of the database's first records."""
    with open(database, "rb") as f:
        data = f.read(count * RECORD_SIZE)
    out = []
    for k in range(count):
        r = data[k * RECORD_SIZE:(k + 1) * RECORD_SIZE]
        out.append((r[1:1 + r[0]].decode(), r[32:32 + r[31]].decode()))
    return out


def record_queries(database, nicks):
    """[(query, kind)] typed from the database's first records: nicknames (of six letters or more), whole and by
    their start, and hash texts."""
    records = first_records(database, 40)
    found = list(dict.fromkeys(nick.lower() for nick, _ in records if len(nick) >= 6))[:nicks]
    return ([(f"@nic {n}", "field") for n in found] + [(f"@nic {n[:4]}", "start") for n in found] +
            [(f"@tth {tth}", "hash text") for _, tth in records[:5]])


def queries(japanese, database):
    """[(query, kind)]: at least 200 queries, a kind being what a user meant to find with them."""
    rng = random.Random(22)
    latin = [w for w in words(LATIN) if len(w) >= 3]
    native = words(JAPANESE) if japanese else words(CYRILLIC)
    typed = [(w, "word") for w in latin + native]
    # Starts of words: of three letters, and all but the last two; one character for kana and kanji,
    # which are indexed character by character.
    for w in latin + ([] if japanese else native):
        typed += [(w[:n], "start") for n in sorted({3, len(w) - 2}) if 3 <= n < len(w)]
    if japanese:
        typed += [(w[:2], "start") for w in native if len(w) > 2]
    # Two words of one name's language: a name is in Latin or in the other script.
    for pool in (latin, native):
        typed += [(" ".join(rng.sample(pool, 2)), "two words") for _ in range(10)]
    if japanese:
        typed += [("サウンドトラック ドラマ", "two words"), ("新しいフォルダ コレクション", "two words")]
        typed += [(f'"{w}"', "quoted run") for w in native if len(w) > 1]
    typed += [(f"@ext {e}", "field") for e in EXTENSIONS]
    typed += [(f"@fname {w}", "field") for w in rng.sample(latin + native, 10)]
    typed += record_queries(database, 10)
    # Parts of words that are not their start: what only an index of parts finds.
    typed += [(w[k:k + 4], "part") for w in latin + ([] if japanese else native) if len(w) >= 7
              for k in (2,)][:30]
    typed += [(w, "missing") for w in MISSING]
    return list(dict.fromkeys(typed))


KATAKANA = re.compile(r"[\u30a0-\u30ff]{5,}")


def wordlist_queries(japanese, database, names=20000):
    """[(query, kind)] for a database of --wordlists names: about 200 queries typed from the words of its first
    names, each word taken as often as the names hold it, so that frequent words are typed more often."""
    from make_bench_db import records
    from wordlist_corpus import Corpus

    rng = random.Random(27)
    drawn = [words for _, words in records(names, japanese=japanese, wordlists=True, words=True)]
    tokens = [w for words in drawn for w in words]
    latin = [w for w in tokens if w.isascii()]
    native = [w for w in tokens if not w.isascii()]
    spaced = latin if japanese else tokens  # words written with blanks between them: Latin and Cyrillic
    typed = [(w.lower(), "word") for w in rng.sample(tokens, 60)]
    # Starts of words: three letters, and all but the last two (a word of five letters or more).
    for w in rng.sample([w for w in spaced if len(w) >= 5], 30):
        typed += [(w[:n].lower(), "start") for n in sorted({3, len(w) - 2})]
    # Two words of one name.
    pairs = [words for words in drawn if len(set(words)) >= 2]
    typed += [(" ".join(w.lower() for w in rng.sample(sorted(set(words)), 2)), "two words")
              for words in rng.sample(pairs, 30)]
    if japanese:
        typed += [(w, "long katakana") for w in rng.sample([w for w in native if KATAKANA.fullmatch(w)], 15)]
        typed += [(f'"{w}"', "quoted run") for w in rng.sample([w for w in native if len(w) >= 3], 10)]
    typed += [(f"@ext {e}", "field") for e in ["mp3", "flac", "mkv", "avi", "pdf", "djvu", "jpg", "exe", "iso"]]
    typed += [(f"@fname {w.lower()}", "field") for w in rng.sample(tokens, 10)]
    typed += record_queries(database, 5)
    corpus = Corpus(japanese)
    typed += [(w.lower(), "missing") for w in rng.sample(corpus.latin.held_out, 5) + rng.sample(
        corpus.native.held_out, 5)]
    return list(dict.fromkeys(typed))
