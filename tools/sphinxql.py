"""Talking to searchd as a front end does, for the Sphinx test and the search benchmark: SphinxQL over the MySQL
protocol (single statements and batches of them), and the rule by which a front end asks for words by their
start with the index "shares_cjk".

    client = SphinxQL(9306)
    rows = client.query("SELECT id FROM shares WHERE MATCH('metall')")
    office, home = client.batch("SELECT id FROM office WHERE MATCH('x'); SELECT id FROM home WHERE MATCH('x')")
    front_end = FrontEnd(open("examples/sphinx.conf").read())
    query = front_end.query("Metall 写真")                  # '(Metall | Metall*) 写 真'
"""
import re
import socket
import struct
import unicodedata

SERVER_MORE_RESULTS_EXIST = 0x0008  # in the status of the packet that ends a result set


class SphinxQL:
    """The least of the MySQL protocol that searchd speaks: a handshake, then statements and their rows."""

    def __init__(self, port, host="127.0.0.1", timeout=60):
        self.sock = socket.create_connection((host, port), timeout=timeout)
        self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self._packet()  # the server's greeting
        # protocol 4.1, secure connection and several statements at once, 16 MB packets, utf8, no user or
        # password
        self._send(struct.pack("<IIB23x", 0x200 | 0x8000 | 0x10000, 1 << 24, 33) + b"\0\0", 1)
        self._check(self._packet())

    def _send(self, payload, seq):
        self.sock.sendall(struct.pack("<I", len(payload))[:3] + bytes([seq]) + payload)

    def _read(self, n):
        data = b""
        while len(data) < n:
            chunk = self.sock.recv(n - len(data))
            if not chunk:
                raise ConnectionError("searchd closed the connection")
            data += chunk
        return data

    def _packet(self):
        header = self._read(4)
        return self._read(int.from_bytes(header[:3], "little"))

    @staticmethod
    def _check(packet):
        if packet[:1] == b"\xff":
            raise RuntimeError(packet[9:].decode(errors="replace"))
        return packet

    @staticmethod
    def _strings(packet):
        """The length-encoded strings of a row (every value searchd sends is short)."""
        values, i = [], 0
        while i < len(packet):
            n = packet[i]
            values.append(None if n == 0xFB else packet[i + 1:i + 1 + n].decode())
            i += 1 if n == 0xFB else 1 + n
        return values

    def _result(self):
        """(rows of one result set, whether another follows it)."""
        first = self._check(self._packet())
        if first[:1] == b"\x00":  # OK: no result set; its status follows two length-encoded integers
            return [], False
        while self._check(self._packet())[:1] != b"\xfe":  # column definitions
            pass
        rows = []
        while True:
            packet = self._check(self._packet())
            if packet[:1] == b"\xfe" and len(packet) < 9:
                status = int.from_bytes(packet[3:5], "little") if len(packet) >= 5 else 0
                return rows, bool(status & SERVER_MORE_RESULTS_EXIST)
            rows.append(self._strings(packet))

    def query(self, statement):
        """The rows of a statement's result, as lists of strings; [] for a statement without a result set."""
        self._send(b"\x03" + statement.encode(), 0)
        return self._result()[0]

    def batch(self, statements):
        """The rows of each result of statements sent together, separated by semicolons, in one round trip."""
        self._send(b"\x03" + statements.encode(), 0)
        results, more = [], True
        while more:
            rows, more = self._result()
            results.append(rows)
        return results

    def close(self):
        self.sock.close()


def characters(conf_text, key):
    """The code points of the first value of a setting that lists characters (ngram_chars, ignore_chars), as
    a configuration gives it; of a mapping (A->B), those mapped."""
    value = re.search(rf"^\s*{key}\s*=((?:.*\\\n)*.*)$", conf_text, flags=re.M).group(1)
    value = re.sub(r"\\\n|#.*", " ", value)
    found = set()
    for entry in value.split(","):
        source = entry.split("->")[0].strip()
        if source:
            first, _, last = source.partition("..")
            found.update(range(int(first[2:], 16), int((last or first)[2:], 16) + 1))
    return found


class FrontEnd:
    """What a front end sends for what a user typed, to the index "shares_cjk" of a configuration: each word of
    three letters or more as itself or as the start of a longer word, the word itself first, (metall | metall*);
    every other character a blank, so that nothing typed is an operator. A word is a run of letters, digits and
    marks outside the characters indexed one by one (ngram_chars), which stand alone and are never looked up as
    starts; its letters are those the index keeps, not the marks it ignores (ignore_chars)."""

    def __init__(self, conf_text):
        self.ngram = characters(conf_text, "ngram_chars")
        self.ignored = characters(conf_text, "ignore_chars")

    def query(self, typed):
        out, word = [], []

        def end_word():
            if word:
                text = "".join(word)
                letters = sum(ord(c) not in self.ignored and unicodedata.category(c) != "Cf" for c in text)
                out.append(f"({text} | {text}*)" if letters >= 3 else text)
                word.clear()

        for c in typed:
            if ord(c) in self.ngram:
                end_word()
                out.append(c)
            elif unicodedata.category(c)[0] in "LNM" or unicodedata.category(c) == "Cf" or ord(c) in self.ignored:
                word.append(c)
            else:
                end_word()
        end_word()
        return " ".join(out)
