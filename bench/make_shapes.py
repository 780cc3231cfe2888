#!/usr/bin/env python3
"""Generates the data of the search shapes that stress the matcher, long
lines and output.

usage: make_shapes.py DIR [MEGABYTES]

DIR/logs: log lines in 4 files, MEGABYTES in all (100 by default). No line
  holds six digits in a row; about one in ten ends in an address whose last
  digit is 1, and about one in ten holds "user" with four digits ending in 7
  and a blank.
DIR/long: lines of 1 MB (MEGABYTES / 2 of them) of words, each with the
  word "needle" once, in its middle; "zqxjv" is in none.
DIR/out: lines of about 50 bytes, MEGABYTES in all, each holding "hit".
DIR/greek, DIR/cyrillic: sentences of Greek and of Russian words, each
  MEGABYTES / 2 in all, a capital at the start of each; "ΨΨΨ" is in
  neither, about one Greek line in three holds "λα" in some case, and
  about one Russian line in two "до".

The same arguments always give the same data.
"""
import os
import random
import sys

WORDS = ("the of and to in is for that with on as this by are from at be or "
         "an it was int char return static void const struct include define "
         "while printf value buffer length index result error file line "
         "Search Pattern Drive Option").split()
LEVELS = ("INFO", "WARN", "DEBUG", "ERROR")
VERBS = ("GET", "POST", "PUT", "DELETE")


def log_line(rng, i):
    return ("2026-12-%02d %02d:%02d:%02d.%03d %s [worker-%d] user%04d %s "
            "/api/v1/items/%d?page=%d took %d ms from %d.%d.%d.%d\n" % (
                1 + i % 28, rng.randrange(24), rng.randrange(60),
                rng.randrange(60), rng.randrange(1000), rng.choice(LEVELS),
                rng.randrange(64), rng.randrange(10000), rng.choice(VERBS),
                rng.randrange(10000), rng.randrange(100), rng.randrange(1000),
                rng.randrange(1, 255), rng.randrange(256), rng.randrange(256),
                rng.randrange(256)))


def write_logs(path, size, rng):
    os.makedirs(path, exist_ok=True)
    pool = [log_line(rng, i) for i in range(50000)]
    per_file = size // 4
    for f in range(4):
        with open(os.path.join(path, "app%d.log" % f), "w") as out:
            written = 0
            chunk = []
            while written < per_file:
                line = rng.choice(pool)
                chunk.append(line)
                written += len(line)
                if len(chunk) == 10000:
                    out.write("".join(chunk))
                    chunk = []
            out.write("".join(chunk))


def write_long(path, lines, rng):
    os.makedirs(path, exist_ok=True)
    words = []
    length = 0
    while length < 1 << 20:
        words.append(rng.choice(WORDS))
        length += len(words[-1]) + 1
    half = len(words) // 2
    with open(os.path.join(path, "long.txt"), "w") as out:
        for _ in range(lines):
            rng.shuffle(words)
            out.write(" ".join(words[:half] + ["needle"] + words[half:]))
            out.write("\n")


def write_out(path, size, rng):
    os.makedirs(path, exist_ok=True)
    with open(os.path.join(path, "hits.txt"), "w") as out:
        written = 0
        i = 0
        chunk = []
        while written < size:
            line = "record %d hit value %d of %s\n" % (
                i, rng.randrange(100000), rng.choice(WORDS))
            chunk.append(line)
            written += len(line)
            i += 1
            if len(chunk) == 10000:
                out.write("".join(chunk))
                chunk = []
        out.write("".join(chunk))

GREEK = ("και το της η να από για με που στο είναι θα δεν τα ο σε την "
         "όλα γάλα λαός θάλασσα πλατεία κλασικός σχολείο άνθρωπος ψωμί "
         "χρόνια μέρα καλός πόλη δρόμος νερό ήλιος φίλος σπίτι παιδί "
         "ψυχή έψαξα γράμμα").split()
RUSSIAN = ("и в не на я что он с как а то все она так его но да ты к у же "
           "вы за бы по только ее мне было вот от меня еще нет о из ему "
           "дом надо дорога должен доктор город время человек жизнь "
           "рука работа слово место лицо друг глаз вопрос").split()


def write_words(path, name, words, size, rng):
    os.makedirs(path, exist_ok=True)
    with open(os.path.join(path, name), "w", encoding="utf-8") as out:
        written = 0
        chunk = []
        while written < size:
            sentence = [rng.choice(words) for _ in range(rng.randrange(4, 14))]
            sentence[0] = sentence[0].capitalize()
            line = " ".join(sentence) + ".\n"
            chunk.append(line)
            written += len(line.encode("utf-8"))
            if len(chunk) == 10000:
                out.write("".join(chunk))
                chunk = []
        out.write("".join(chunk))


def main():
    root = sys.argv[1]
    megabytes = int(sys.argv[2]) if len(sys.argv) > 2 else 100
    rng = random.Random(20)
    write_logs(os.path.join(root, "logs"), megabytes << 20, rng)
    write_long(os.path.join(root, "long"), max(1, megabytes // 2), rng)
    write_out(os.path.join(root, "out"), megabytes << 20, rng)
    write_words(os.path.join(root, "greek"), "greek.txt", GREEK,
                megabytes << 19, rng)
    write_words(os.path.join(root, "cyrillic"), "russian.txt", RUSSIAN,
                megabytes << 19, rng)


if __name__ == "__main__":
    main()
