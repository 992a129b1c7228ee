"""File names like those of real shares, for the benchmarks: words drawn from Debian's word lists at Zipf-like
frequencies, so that a few words are in many names and most words in few, as in real databases.

    from wordlist_corpus import Corpus
    corpus = Corpus(japanese=False)          # names in 1251: Latin and Cyrillic
    text, words = corpus.name(rng)           # one file name, and the words drawn for it

The words come from wamerican (English), hunspell-ru (Russian lemmas) and mecab-ipadic (Japanese nouns, in
the order of the dictionary's cost, which is low for frequent words); the English and Russian lists have no
frequencies, so their ranks are a fixed random order. A word of rank
r is drawn with a weight of 1 / r. A share names files in folders: music by artist and album, films, series,
books, programs, photos and documents, with the separators people use: blanks, underscores, dots and dashes.
Japanese names are mostly written without blanks, nouns run together, with a Latin word in about one in five.
Given the same word lists, every run gives the same names.
"""
import itertools
import random
import re

ENGLISH = "/usr/share/dict/american-english"  # wamerican
RUSSIAN = "/usr/share/hunspell/ru_RU.dic"  # hunspell-ru
JAPANESE_NOUNS = ["/usr/share/mecab/dic/ipadic/%s.csv" % n  # mecab-ipadic, in EUC-JP
                  for n in ("Noun", "Noun.proper", "Noun.place", "Noun.verbal", "Noun.adjv")]
# The top folder of each kind of file: in English, Russian and Japanese.
TOP = {"music": ("Music", "Музыка", "音楽"), "film": ("Video", "Фильмы", "映画"),
       "series": ("Series", "Сериалы", "アニメ"), "book": ("Books", "Книги", "本"),
       "program": ("Soft", "Программы", "ソフト"), "photo": ("Photos", "Фото", "写真"),
       "document": ("Documents", "Документы", "文書")}

SEED = 27
HELD_OUT = 200  # words of each list that no name holds: the queries that find nothing


def _ranked(words, seed):
    """The words in a fixed random order."""
    ranked = sorted(set(words))
    random.Random(seed).shuffle(ranked)
    return ranked


def _english():
    with open(ENGLISH, encoding="utf-8") as f:
        words = [w.strip() for w in f]
    return _ranked([w for w in words if re.fullmatch(r"[A-Za-z][a-z]+", w)], 1)


def _russian():
    with open(RUSSIAN, encoding="utf-8") as f:
        next(f)  # the count of entries
        words = [line.split("/")[0].strip() for line in f]
    # Lemmas, some capitalized (names of places and people), but no abbreviations.
    return _ranked([w for w in words if re.fullmatch(r"[а-яёА-ЯЁ][а-яё]+", w)], 2)


def _japanese():
    """Nouns in the dictionary's order of cost, each once, those that code page 932 can store."""
    costs = {}
    for path in JAPANESE_NOUNS:
        with open(path, encoding="euc-jp", errors="replace") as f:
            for line in f:
                word, _, _, cost = line.split(",")[:4]
                try:
                    word.encode("cp932")
                except UnicodeEncodeError:
                    continue
                if "\ufffd" not in word and re.fullmatch(r"[\u3041-\u30ff\u4e00-\u9fff々]+", word):
                    costs[word] = min(int(cost), costs.get(word, 1 << 30))
    return [w for w, _ in sorted(costs.items(), key=lambda item: (item[1], item[0]))]


class Vocabulary:
    """A word list, ranked: draws by Zipf-like weights, and the held-out words no draw gives."""

    def __init__(self, ranked):
        rng = random.Random(len(ranked))
        held = set(rng.sample(range(len(ranked)), HELD_OUT))
        self.held_out = [w for i, w in enumerate(ranked) if i in held]
        self.words = [w for i, w in enumerate(ranked) if i not in held]
        self.cum_weights = list(itertools.accumulate(1 / r for r in range(1, len(self.words) + 1)))
        self._drawn = []

    def draw(self, rng):
        if not self._drawn:
            self._drawn = rng.choices(self.words, cum_weights=self.cum_weights, k=4096)
        return self._drawn.pop()


def _cased(rng, words):
    """Words as people write them in names: mostly capitalized, sometimes in small or capital letters."""
    roll = rng.random()
    if roll < 0.7:
        return [w[:1].upper() + w[1:] for w in words]
    return [w.lower() for w in words] if roll < 0.9 else [w.upper() for w in words]


class Corpus:
    """Names of one database: Latin and Cyrillic (1251), or Japanese with some Latin (932)."""

    def __init__(self, japanese):
        self.japanese = japanese
        self.code_page = "cp932" if japanese else "cp1251"
        self.latin = Vocabulary(_english())
        self.native = Vocabulary(_japanese() if japanese else _russian())

    def _words(self, rng, count, vocabulary):
        return [vocabulary.draw(rng) for _ in range(count)]

    def _phrase(self, rng, low, high, vocabulary, drawn, separator=None):
        words = self._words(rng, rng.randint(low, high), vocabulary)
        drawn += words
        if vocabulary is self.native and self.japanese:
            # Japanese runs nouns together; now and then a middle dot, a blank or an underscore between them.
            return (separator or rng.choice(["", "", "", "", "・", " ", "_"])).join(words)
        return (separator or rng.choice([" ", " ", " ", "_", ".", "-"])).join(_cased(rng, words))

    def name(self, rng):
        """(stored bytes of a file name, the words drawn for it)."""
        if self.japanese:
            vocabulary = self.native if rng.random() < 0.8 else self.latin
        else:
            vocabulary = self.native if rng.random() < 0.5 else self.latin
        drawn = []
        phrase = lambda low, high, sep=None: self._phrase(rng, low, high, vocabulary, drawn, sep)
        number = rng.randint(1, 24)
        kind = rng.choices(["music", "film", "series", "book", "program", "photo", "document"],
                           [35, 12, 8, 15, 8, 14, 8])[0]
        year = rng.randint(1960, 2016)
        top = TOP[kind][0 if vocabulary is self.latin else 2 if self.japanese else 1]
        if kind == "music":
            artist, album = phrase(1, 3), phrase(1, 4)
            title = phrase(1, 5)
            ext = rng.choice(["mp3", "mp3", "mp3", "flac", "m4a", "ogg"])
            folders = [top, artist, f"{year} - {album}"]
            base = f"{number:02d} - {title}" if rng.random() < 0.7 else f"{number:02d}_{title.replace(' ', '_')}"
        elif kind == "film":
            title = phrase(1, 4, ".")
            quality = rng.choice(["720p", "1080p", "DVDRip", "BDRip", "HDTV"])
            ext = rng.choice(["avi", "mkv", "mkv", "mp4"])
            folders = [top]
            base = f"{title}.{year}.{quality}.x264" if rng.random() < 0.6 else f"{phrase(1, 4, ' ')} ({year})"
        elif kind == "series":
            title = phrase(1, 3)
            ext = rng.choice(["avi", "mkv", "mp4"])
            episode = (f"第{number:02d}話" if self.japanese and vocabulary is self.native
                       else f"S{rng.randint(1, 9):02d}E{number:02d}")
            folders = [top, title]
            base = f"{title} {episode} {phrase(1, 3)}"
        elif kind == "book":
            author, title = phrase(1, 2), phrase(1, 6)
            ext = rng.choice(["pdf", "fb2", "djvu", "epub", "txt"])
            folders = [top, author]
            base = f"{author} - {title}"
        elif kind == "program":
            title = phrase(1, 3, rng.choice(["_", "-", " ", ""]))
            ext = rng.choice(["exe", "zip", "rar", "iso", "msi", "7z"])
            folders = [top]
            base = f"{title}_v{rng.randint(1, 12)}.{rng.randint(0, 9)}.{rng.randint(0, 99)}" + \
                rng.choice(["", "_setup", "-portable", " x64"])
        elif kind == "photo":
            place = phrase(1, 3)
            ext = rng.choice(["jpg", "JPG", "jpg", "png"])
            folders = [top, str(year), place]
            base = rng.choice([f"IMG_{rng.randint(1, 9999):04d}", f"DSC{rng.randint(1, 99999):05d}",
                               f"{place} {number:03d}"])
        else:
            title = phrase(1, 5, rng.choice([" ", "_", "-"]))
            ext = rng.choice(["doc", "docx", "xls", "txt", "pdf", "ppt"])
            folders = [top, phrase(1, 2)]
            base = title
        depth = rng.randint(1, len(folders))
        text = "\\".join(folders[:depth] + [f"{base}.{ext}"])
        if rng.random() < 0.01:
            text = text.replace(" - ", " & ", 1)
        return text.encode(self.code_page, errors="replace")[:255], drawn
