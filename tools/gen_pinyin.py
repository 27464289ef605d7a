#!/usr/bin/env python3
"""Generates the pinyin tables used by core/pinyin.cpp:

- core/pinyintable.inc: the syllable list and the GBK character table used by PinyinOfChar.
  Readings come from the Unicode Han database (Debian package unicode-data), field kMandarin,
  first reading, tones removed, "ü" written as "v". Characters the database gives no Mandarin
  reading for are added by hand below.
- core/pinyinwords.inc: the initials of words whose characters read otherwise than alone
  (长安 chang'an, not zhang'an). Words and readings come from the Luna Pinyin dictionary of the
  Rime input method (Debian package rime-data-luna-pinyin, luna_pinyin.dict.yaml), written in
  traditional characters and turned into simplified ones with OpenCC's t2s conversion (Debian
  package opencc, the `opencc` command).

Licences: the Unicode Han database is under the Unicode licence. The Luna Pinyin dictionary is
LGPL-3.0 (copyright GONG Chen and Kunki Chiu; it refines data of Chewing (LGPL), OpenCC and the
Android Pinyin IME (Apache-2.0) and moedict (CC0)); the word table derived from it is therefore
LGPL-3.0 too, which the generated file's header and the README state. OpenCC and its conversion
tables are Apache-2.0.

Run by hand when the data changes; the output is committed, so building needs none of this:

    apt-get install unicode-data rime-data-luna-pinyin opencc
    python3 tools/gen_pinyin.py [--unihan FILE] [--words FILE] core/
"""

import argparse
import bz2
import os
import re
import subprocess
import sys
import unicodedata

DEFAULT_READINGS = "/usr/share/unicode/Unihan_Readings.txt.bz2"
DEFAULT_WORDS = "/usr/share/rime-data/luna_pinyin.dict.yaml"

# Lead bytes 0x81..0xFE, trail bytes 0x40..0xFE.
ROWS = 126
COLUMNS = 191

# Readings the database lacks. Unit characters written as one glyph but read as several
# syllables (兙 shíkè, 瓩-style watt units, 嗧 jiālún) take their first syllable, which is
# all the initials need.
HAND_READINGS = {
    0x3007: "ling",  # 〇
    0x5159: "shi",  # 兙 shíkè
    0x5161: "bai",  # 兡 bǎikè
    0x55E7: "jia",  # 嗧 jiālún
    0x74E7: "shi",  # 瓧 shíwǎ
    0x74F0: "fen",  # 瓰 fēnwǎ
    0x74F1: "hao",  # 瓱 háowǎ
    0x74FC: "li",  # 瓼 lǐwǎ
    0x7505: "li",  # 甅 líwǎ
    0xFA11: "qi",  # 﨑, the database's semantic variant of 崎
}


def plain_syllable(reading):
    """Tone marks removed, ü as v, lower case ASCII."""
    out = []
    for ch in unicodedata.normalize("NFD", reading.lower()):
        if ch == "\u0308":  # the diaeresis of ü
            if out and out[-1] == "u":
                out[-1] = "v"
        elif unicodedata.combining(ch):
            continue
        else:
            out.append(ch)
    syllable = "".join(out)
    if not syllable.isascii() or not syllable.isalpha():
        raise ValueError(f"unexpected reading {reading!r}")
    return syllable


def load_readings(path):
    readings = {}
    with bz2.open(path, "rt", encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            code, field, value = line.rstrip("\n").split("\t")
            if field == "kMandarin":
                readings[int(code[2:], 16)] = plain_syllable(value.split()[0])
    return readings


def is_han(ch):
    name = unicodedata.name(ch, "")
    return ch == "\u3007" or name.startswith(("CJK UNIFIED IDEOGRAPH", "CJK COMPATIBILITY IDEOGRAPH"))


def gbk_characters():
    """(row, column, character) for every two-byte GBK code outside the symbol rows."""
    for lead in range(0x81, 0xFF):
        for trail in range(0x40, 0xFF):
            if trail == 0x7F:
                continue
            try:
                ch = bytes([lead, trail]).decode("gbk")
            except UnicodeDecodeError:
                continue
            if len(ch) == 1:
                yield lead - 0x81, trail - 0x40, ch


def reading_of(ch, readings):
    code = ord(ch)
    if code in HAND_READINGS:
        return HAND_READINGS[code]
    if code in readings:
        return readings[code]
    # Compatibility ideographs read as their canonical form.
    canonical = unicodedata.normalize("NFC", ch)
    if canonical != ch:
        return readings.get(ord(canonical))
    return None


def character_readings(readings):
    """{GBK character: syllable} for every GBK Han character with a reading."""
    return {ch: s for _, _, ch in gbk_characters() if is_han(ch) and (s := reading_of(ch, readings))}


def write_character_table(out, readings):
    table = [0] * (ROWS * COLUMNS)
    assigned = {}
    han_total = han_covered = 0
    unread = []
    for row, column, ch in gbk_characters():
        syllable = reading_of(ch, readings)
        if is_han(ch):
            han_total += 1
            if syllable:
                han_covered += 1
            else:
                unread.append(ch)
        if syllable:
            assigned[row * COLUMNS + column] = syllable

    syllables = sorted(set(assigned.values()))
    number = {s: i + 1 for i, s in enumerate(syllables)}
    for index, syllable in assigned.items():
        table[index] = number[syllable]

    out.write("// Generated by tools/gen_pinyin.py from the Unicode Han database; do not edit.\n")
    out.write(f"// GBK Han characters with a reading: {han_covered} of {han_total}")
    out.write(f" (without one: {' '.join(unread)}).\n\n")
    out.write(f"static const char *const kSyllables[{len(syllables)}] = {{\n")
    for i in range(0, len(syllables), 10):
        out.write("    " + " ".join(f'"{s}",' for s in syllables[i:i + 10]) + "\n")
    out.write("};\n\n")
    out.write(f"static const unsigned short kCharTable[{ROWS} * {COLUMNS}] = {{\n")
    for i in range(0, len(table), 16):
        out.write("    " + " ".join(f"{v}," for v in table[i:i + 16]) + "\n")
    out.write("};\n")
    print(f"{len(syllables)} syllables, {len(assigned)} GBK characters, "
          f"Han {han_covered}/{han_total}", file=sys.stderr)


def load_dictionary(path):
    """(version, [(word, reading)]) of a Rime dictionary's entries of two characters or more."""
    version = "?"
    entries = []
    with open(path, encoding="utf-8") as f:
        in_body = False
        for line in f:
            if not in_body:
                in_body = line.startswith("...")
                if found := re.match(r'version:\s*"?([^"\n]+)', line):
                    version = found.group(1)
                continue
            if line.startswith("#") or not line.strip():
                continue
            word, reading = line.rstrip("\n").split("\t")[:2]
            if len(word) > 1:
                entries.append((word, reading))
    return version, entries


def simplified(words):
    result = subprocess.run(["opencc", "-c", "t2s.json"], input="\n".join(words) + "\n",
                            capture_output=True, text=True, check=True)
    converted = result.stdout.split("\n")[:len(words)]
    if len(converted) != len(words):
        raise RuntimeError("opencc returned fewer lines than it was given")
    return converted


def initials_by_character(text, words, longest, initial):
    """The initials the program computes: the longest word of `words` first, else each character."""
    out = []
    i = 0
    while i < len(text):
        for n in range(min(longest, len(text) - i), 1, -1):
            if text[i:i + n] in words:
                out.append(words[text[i:i + n]])
                i += n
                break
        else:
            out.append(initial[text[i]])
            i += 1
    return "".join(out)


def word_readings(entries, initial):
    """{simplified word: initials} of the dictionary, leaving out words it reads with different
    initials (三省 sānxǐng or sānshěng) and words with a character outside GBK or without a reading."""
    converted = simplified([word for word, _ in entries])
    candidates = {}
    for (_, reading), word in zip(entries, converted):
        syllables = reading.split()
        if len(syllables) != len(word) or not all(ch in initial for ch in word):
            continue
        candidates.setdefault(word, set()).add("".join(s[0] for s in syllables))
    return {word: next(iter(found)) for word, found in candidates.items() if len(found) == 1}


def needed_words(readings, initial):
    """The words the table must hold for the program to give exactly what the whole list gives.

    A word goes when reading it character by character (with the shorter words kept) gives its
    initials anyway and no kept word can start inside it: such a kept word would otherwise win
    the match there and read across the word's end (旅长 lǚzhǎng reads as its characters do, yet
    without it 旅长调度 would read 长调 as a word).
    """
    kept = {}
    prefixes = set()
    changed = True
    while changed:
        changed = False
        longest = max((len(w) for w in kept), default=1)
        for word in sorted(readings, key=lambda w: (len(w), w)):
            if word in kept:
                continue
            tails = [word[p:] for p in range(1, len(word))]
            crossed = any(t in prefixes or any(t[:n] in kept for n in range(2, len(t) + 1)) for t in tails)
            if crossed or initials_by_character(word, kept, longest, initial) != readings[word]:
                kept[word] = readings[word]
                prefixes.update(word[:n] for n in range(1, len(word) + 1))
                longest = max(longest, len(word))
                changed = True
    return kept


def write_word_table(out, version, total, words):
    out.write("// Generated by tools/gen_pinyin.py; do not edit.\n")
    out.write(f"// Words from the Rime Luna Pinyin dictionary (luna_pinyin.dict.yaml, version {version},\n")
    out.write("// Debian package rime-data-luna-pinyin), copyright GONG Chen and Kunki Chiu, licensed under\n")
    out.write("// the GNU LGPL version 3; turned into simplified characters with OpenCC (Apache-2.0).\n")
    out.write("// This table, derived from that dictionary, is under the GNU LGPL version 3 as well.\n")
    out.write(f"// {len(words)} of its {total} words of GBK characters with one set of initials: those\n")
    out.write("// read otherwise than their characters and those that keep a longer match from crossing them.\n\n")
    out.write(f"static const WordReading kWords[{len(words)}] = {{\n")
    for word in sorted(words):
        out.write(f'    {{u"{word}", "{words[word]}"}},\n')
    out.write("};\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--unihan", default=DEFAULT_READINGS)
    parser.add_argument("--words", default=DEFAULT_WORDS)
    parser.add_argument("folder", help="where the .inc files go (core/)")
    args = parser.parse_args()

    readings = load_readings(args.unihan)
    with open(os.path.join(args.folder, "pinyintable.inc"), "w", encoding="utf-8") as out:
        write_character_table(out, readings)

    initial = {ch: syllable[0] for ch, syllable in character_readings(readings).items()}
    version, entries = load_dictionary(args.words)
    readings_of_words = word_readings(entries, initial)
    words = needed_words(readings_of_words, initial)
    with open(os.path.join(args.folder, "pinyinwords.inc"), "w", encoding="utf-8") as out:
        write_word_table(out, version, len(readings_of_words), words)
    print(f"{len(words)} of {len(readings_of_words)} words kept", file=sys.stderr)


if __name__ == "__main__":
    main()
