#!/usr/bin/env python3
"""Writes tests/data/reflow/wide-columns.ptext: a letter page whose two columns of text run from 36 to 576
points, wider than the text area between 72-point margins, set on glyph boxes 0.12 points high (as some
producers give them for 10-point text), with a heading whose words climb 2 points each (tilted text).

usage: make_reflow_page_fit_fixtures.py [OUT_DIR]   (default: tests/data/reflow)
"""
import os
import sys

WORDS = ("alpha beta gamma delta epsilon zeta theta iota kappa lambda sigma omega "
         "north south east west river mountain valley forest meadow harbour island").split()
CHAR = 5.0      # advance of every character
SIZE = 10
THIN = 0.12     # glyph box height


def run(out, x, y, text, height=THIN):
    """One element: its characters side by side from x, on baseline y."""
    out.append(f"element {x:g} {y:g} {SIZE} Arial")
    for i, c in enumerate(text):
        out.append(f"char {ord(c):04X} {x + i * CHAR:g} {y - height:g} {CHAR:g} {height:g}")


def column(out, left, width, top, lines, seed):
    """Lines of words filling width, the last one shorter; one element per word."""
    k = seed
    for n in range(lines):
        y = top + 12 * n
        x = left
        limit = left + (width if n + 1 < lines else width / 2)
        while True:
            word = WORDS[k % len(WORDS)]
            if x + len(word) * CHAR > limit:
                break
            run(out, x, y, word)
            x += (len(word) + 1) * CHAR
            k += 1


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "tests", "data",
                                                                   "reflow")
    out = ["# Written by scripts/make_reflow_page_fit_fixtures.py: two columns from 36 to 576 points on glyph",
           "# boxes 0.12 points high, under a heading whose words climb 2 points each.",
           "page 1 612 792"]
    x = 200
    for i, word in enumerate(["A", "tilted", "heading"]):
        run(out, x, 80 - 2 * i, word, 10)
        x += (len(word) + 1) * CHAR
    column(out, 36, 260, 120, 8, 0)
    column(out, 316, 260, 120, 8, 5)
    with open(os.path.join(out_dir, "wide-columns.ptext"), "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
