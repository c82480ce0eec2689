#!/usr/bin/env python3
"""Makes an installable manual page from a source in man/LANG/: fills in the version and, for a Japanese page,
lets groff break lines between Japanese characters.

render.py SOURCE OUTPUT VERSION

groff (1.22) breaks lines only at spaces, and Japanese text has none: a long sentence would run past the
right margin. A zero-width break point (\\:) after each Japanese character allows a break there, except
before closing punctuation and after opening brackets, where Japanese typesetting never breaks. Two source
lines of Japanese are joined without the space that groff would put between them (\\c), and lines are not
stretched to the right margin (.ad l): Japanese has no spaces to stretch.
"""
import re
import sys

JAPANESE = "\u3000-\u30ff\u4e00-\u9fff\uff00-\uffef"
NO_BREAK_BEFORE = "、。，．・：；？！ー）」』】〕ぁぃぅぇぉっゃゅょァィゥェォッャュョ"
NO_BREAK_AFTER = "（「『【〔"
BREAK = re.compile(f"([{JAPANESE}])(?=[^\\s{NO_BREAK_BEFORE}])")


def allow_breaks(line):
    if line.startswith('.\\"'):
        return line
    return BREAK.sub(lambda m: m.group(1) if m.group(1) in NO_BREAK_AFTER else m.group(1) + "\\:", line)


def japanese_page(lines):
    out = []
    for index, line in enumerate(lines):
        line = allow_breaks(line)
        following = lines[index + 1] if index + 1 < len(lines) else ""
        if (not line.startswith(".") and re.search(f"[{JAPANESE}]$", line.rstrip("\n"))
                and re.match(f"[{JAPANESE}]", following)):
            line = line.rstrip("\n") + "\\c\n"
        out.append(line)
        if line.startswith(".TH "):
            out.append(".ad l\n")
    return "".join(out)


def main():
    source, output, version = sys.argv[1:4]
    with open(source, encoding="utf-8") as f:
        text = f.read().replace("@ZORVAN_VERSION@", version)
    if "/ja/" in source.replace("\\", "/"):
        text = japanese_page(text.splitlines(keepends=True))
    with open(output, "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main()
