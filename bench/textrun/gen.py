#!/usr/bin/env python3
"""Writes PAIRS pairs of text files of LINES lines (~60 bytes a line) into
OUT/src and OUT/com, with about 1 % of the compare copy's lines changed,
inserted or deleted, and OUT/plan/<name>.plan: one letter a detail row
(E equal, C changed, A added, D deleted), in row order.

usage: gen.py OUT [PAIRS] [LINES] [SEED]
"""
import os
import random
import sys

WORDS = ("alpha bravo charlie delta echo foxtrot golf hotel india juliett kilo lima mike "
         "november oscar papa quebec romeo sierra tango uniform victor whiskey xray yankee "
         "zulu north south east west amber cobalt indigo scarlet").split()


def line(rnd, key):
    words = ",".join(rnd.choice(WORDS) for _ in range(4))
    text = f"{key:07d},{words},{rnd.randrange(10**6):06d},{rnd.randrange(10**4) / 100:.2f}"
    return (text + ",").ljust(59, "x")


def pair(rnd, lines, base):
    src = [line(rnd, base + i) for i in range(lines)]
    com, plan = [], []
    for i, text in enumerate(src):
        if rnd.random() >= 0.01:
            com.append(text)
            plan.append("E")
            continue
        kind = rnd.randrange(3)
        if kind == 0:  # changed in place
            com.append(text[:8] + text[8:].upper())
            plan.append("C")
        elif kind == 1:  # a new line before this one
            com.append(line(rnd, 9000000 + base + i))
            plan.append("A")
            com.append(text)
            plan.append("E")
        else:  # deleted
            plan.append("D")
    return src, com, plan


def main():
    out = sys.argv[1]
    pairs = int(sys.argv[2]) if len(sys.argv) > 2 else 100
    lines = int(sys.argv[3]) if len(sys.argv) > 3 else 10000
    rnd = random.Random(int(sys.argv[4]) if len(sys.argv) > 4 else 1)
    for sub in ("src", "com", "plan"):
        os.makedirs(os.path.join(out, sub), exist_ok=True)
    for n in range(pairs):
        name = f"file{n:03d}"
        src, com, plan = pair(rnd, lines, n * lines)
        with open(os.path.join(out, "src", name + ".txt"), "w", newline="\n") as f:
            f.write("\n".join(src) + "\n")
        with open(os.path.join(out, "com", name + ".txt"), "w", newline="\n") as f:
            f.write("\n".join(com) + "\n")
        with open(os.path.join(out, "plan", name + ".plan"), "w") as f:
            f.write("".join(plan) + "\n")


if __name__ == "__main__":
    main()
