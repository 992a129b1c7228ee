"""Share database records, for the sample database, the tests and the benchmarks.

A database is a plain sequence of 335-byte records. Each record holds three length-prefixed text fields in
the ANSI code page of the machine that wrote it, then 8 bytes that nothing reads:

    offset  size  field
         0     1  nickname length     1  30  nickname text
        31     1  hash text length   32  39  hash text
        71     1  file name length   72 255  file name text
       327     8  trailer
"""
import unicodedata

RECORD_SIZE = 335
NICK_CAPACITY, TTH_CAPACITY, NAME_CAPACITY = 30, 39, 255

# Feed texts that never change, byte for byte.
FEED_HEADER = (b'<?xml version="1.0" encoding="utf-8"?>\r\n<sphinx:docset>\r\n<sphinx:schema>\r\n'
               b'<sphinx:field name="nic"/>\r\n<sphinx:field name="fname"/>\r\n'
               b'<sphinx:field name="tth"/>\r\n<sphinx:field name="ext"/>\r\n</sphinx:schema>\r\n\r\n')
FEED_FOOTER = b'</sphinx:docset>\r\n\r\n'
USAGE = b'Tolvane "name_file_DB_Vesquin.dat"\r\n'


# What the tests fill the unused bytes of a record with: a byte that every code page shows and no rule drops,
# so that a byte read beyond a field's end shows in the feed.
PAD = b"#"


def _field(text, capacity, length, pad):
    """Length byte and character area; text beyond the capacity is cut, the rest of the area is pad."""
    if length is None:
        length = len(text)
    if not 0 <= length <= 255:
        raise ValueError(f"length byte {length} out of range")
    return bytes([length]) + text[:capacity].ljust(capacity, pad)


def record(nick=b"", tth=b"", name=b"", *, nick_len=None, tth_len=None, name_len=None, trailer=None, pad=PAD):
    """One record, its unused bytes filled with pad. A *_len given larger than the text (even larger than the
    capacity) is written as is, to make records whose length byte runs on into the following fields."""
    trailer = pad * 8 if trailer is None else trailer
    rec = (_field(nick, NICK_CAPACITY, nick_len, pad) + _field(tth, TTH_CAPACITY, tth_len, pad) +
           _field(name, NAME_CAPACITY, name_len, pad) + trailer[:8].ljust(8, pad))
    assert len(rec) == RECORD_SIZE
    return rec


def document(doc_id, nic, fname, tth, ext):
    """The feed lines of one document, from its (already prepared) UTF-8 texts."""
    return (b'<sphinx:document id="%d">\r\n<nic>%s</nic>\r\n<fname>%s</fname>\r\n<tth>%s</tth>\r\n'
            b'<ext>%s</ext>\r\n</sphinx:document>\r\n' % (doc_id, nic, fname, tth, ext))


def feed(*documents):
    """A whole feed around the given document texts."""
    return FEED_HEADER + b"".join(documents) + FEED_FOOTER


# What Windows' conversion to code page 1256 puts for the Persian letters the code page lacks (its best fit).
_BEST_FIT = {1256: {"\u06cc": "\u064a"}}


def encode(text, code_page):
    """The bytes a Windows program stores for text in an ANSI code page: each character the code page holds as
    itself; in 1258, a letter it lacks as its letter with the marks the code page has no character for (â, ơ)
    and then the marks it has (the Vietnamese tone marks) as characters of their own; in 1256, Persian yeh as
    Arabic yeh."""
    codec = f"cp{code_page}"
    out = []
    for ch in unicodedata.normalize("NFC", text):
        ch = _BEST_FIT.get(code_page, {}).get(ch, ch)
        try:
            out.append(ch.encode(codec))
        except UnicodeEncodeError:
            if code_page != 1258:
                raise
            letter, *marks = unicodedata.normalize("NFD", ch)
            stored = [m for m in marks if m in "\u0300\u0301\u0303\u0309\u0323"]
            kept = "".join(m for m in marks if m not in stored)
            out.append((unicodedata.normalize("NFC", letter + kept) + "".join(stored)).encode(codec))
    return b"".join(out)
