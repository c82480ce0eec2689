#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target from the string literals of the engine's own tests.

Usage: fuzz/seed_corpus.py   (rewrites fuzz/corpus/<target>/; run it again when the tests change)

Every C++ string literal of tests/regex/*.cpp (adjacent literals joined) becomes a pattern seed; a
literal with Japanese characters is added once more in code page 932, since the tests convert such
text before use. The replacement target gets each literal as a pattern, paired with a template and a
text taken in turn from the same literals, under the two line separators in turn.
"""
import hashlib
import pathlib
import re
import shutil

ROOT = pathlib.Path(__file__).resolve().parent.parent
TESTS = sorted((ROOT / "tests" / "regex").glob("re_*_test.cpp"))
CORPUS = ROOT / "fuzz" / "corpus"
TEMPLATES = [b"[&]", b"-", b"\\&", b"\\\\", b"\\t&", b"&&", b"\\x41\\101", b"", b"\\n"]
SIMPLE_ESCAPES = {"n": 10, "r": 13, "t": 9, "0": 0, "\\": 92, '"': 34, "'": 39, "a": 7, "b": 8, "f": 12,
                  "v": 11, "?": 63}


def decode_literal(body):
    """Returns the bytes of a C++ literal's body (UTF-8 source, C++ escapes)."""
    out = bytearray()
    i = 0
    while i < len(body):
        ch = body[i]
        if ch != "\\":
            out += ch.encode("utf-8")
            i += 1
            continue
        nxt = body[i + 1]
        if nxt == "x":
            m = re.match(r"[0-9a-fA-F]+", body[i + 2:])
            out.append(int(m.group(0), 16) & 0xFF)
            i += 2 + len(m.group(0))
        elif nxt in "01234567":
            m = re.match(r"[0-7]{1,3}", body[i + 1:])
            out.append(int(m.group(0), 8) & 0xFF)
            i += 1 + len(m.group(0))
        else:
            out.append(SIMPLE_ESCAPES.get(nxt, ord(nxt)))
            i += 2
    return bytes(out)


def literals(source):
    """Yields the literals of a source file, adjacent ones joined, #include lines skipped."""
    text = "\n".join(l for l in source.splitlines() if not l.lstrip().startswith("#"))
    token = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
    pos = 0
    current = None
    while True:
        m = token.search(text, pos)
        if not m:
            break
        between = text[pos:m.start()]
        if current is not None and between.strip() == "":
            current += decode_literal(m.group(1))
        else:
            if current is not None:
                yield current
            current = decode_literal(m.group(1))
        pos = m.end()
    if current is not None:
        yield current


def seeds():
    found = []
    for path in TESTS:
        for lit in literals(path.read_text(encoding="utf-8")):
            variants = [lit]
            try:
                s = lit.decode("utf-8")
                if any(ord(c) > 0x7F for c in s):
                    variants.append(s.encode("cp932"))
            except (UnicodeDecodeError, UnicodeEncodeError):
                pass
            for v in variants:
                if v not in found and len(v) <= 4096:
                    found.append(v)
    return found


def write(target, units):
    folder = CORPUS / target
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    for unit in units:
        (folder / hashlib.sha1(unit).hexdigest()).write_bytes(unit)


def main():
    pats = seeds()
    for target in ("pattern_fuzzer", "escapes_fuzzer", "preprocessor_fuzzer"):
        write(target, pats)
    replace = []
    for i, pat in enumerate(pats):
        templ = TEMPLATES[i % len(TEMPLATES)]
        text = pats[(i * 7 + 3) % len(pats)]
        replace.append(bytes([i % 2]) + pat + b"\0\0" + templ + b"\0\0" + text)
    write("replace_fuzzer", replace)
    print(f"{len(pats)} literals, {len(replace)} replacement seeds")


if __name__ == "__main__":
    main()
