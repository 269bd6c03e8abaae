#!/usr/bin/env python3
"""Writes tests/data/reflow/wide-columns.ptext: a letter page whose two columns of text run from 36 to 576
points, wider than the text area between 72-point margins, set on glyph boxes 0.12 points high (as some
producers give them for 10-point text), with a heading whose words climb 2 points each (tilted text).

Also writes tests/data/reflow/narrow-labels.ptext: prose beside a column of short labels, one set a letter a
line ("8" over "9") and one a line of three words ("3 : 4"), which a column as narrow as their widest word
would break into lines of a letter or two.

Also writes tests/data/reflow/form-labels.ptext: a form's band where a block of labels down the left margin
stands beside the rows of the form, a word set upright as letters stacked down the page between them, and
below the form, single letters and digits at one X that are no stacked word (list marks too far apart, digits).

Also writes tests/data/reflow/padded-contents.ptext: a newsletter's left column whose contents entries are
padded out to their page numbers with blanks (or set as a label and a number apart), blank lines between them,
above prose that runs down to 48 points from the foot of the page; the page's text starts 38 points from its top.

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


def form_labels(out_dir):
    out = ["# Written by scripts/make_reflow_page_fit_fixtures.py: labels beside a form's rows, letters stacked",
           "# down the page, and single letters and digits at one X that are no word.",
           "page 1 612 792"]
    # Labels at the left margin, one short line each, 25 points apart: one block, a paragraph each (headings
    # and notes take turns in two sizes).
    for i, label in enumerate(["Name", "Address", "Filing", "Status", "Exemptions"]):
        size = 12 if i % 2 == 0 else 8
        y = 70 + 25 * i
        out.append(f"element 36 {y:g} {size} Arial")
        for k, c in enumerate(label):
            out.append(f"char {ord(c):04X} {36 + k * size / 2:g} {y - size * 0.8:g} {size / 2:g} {size * 0.8:g}")
    # The rows of the form beside them, 10 points apart.
    for i in range(11):
        run(out, 150, 72 + 10 * i, f"Row {WORDS[i]} of the form with its field", 8)
    # A line across the whole band, just below it, ties labels and rows into one column.
    run(out, 36, 178, "Campaign check here if you want three dollars to go to this fund " + " ".join(WORDS[:3]), 8)
    # Upright letters between labels and rows: one glyph a line, 7.8 points apart, a double step between words.
    y = 70
    for word in ["PRINT", "CLEARLY"]:
        for c in word:
            out.append(f"element 110 {y:g} 6 Arial")
            out.append(f"char {ord(c):04X} 110 {y - 7.75:g} 5 7.75")
            y += 7.8
        y += 7.8
    # Below: list marks 18 points apart and digits at the pitch of a stacked word stay apart.
    for i, c in enumerate("xyz"):
        run(out, 60, 300 + 18 * i, c, 7.75)
    for i, c in enumerate("123"):
        out.append(f"element 300 {300 + 7.8 * i:g} 6 Arial")
        out.append(f"char {ord(c):04X} 300 {300 + 7.8 * i - 7.75:g} 5 7.75")
    with open(os.path.join(out_dir, "form-labels.ptext"), "w") as f:
        f.write("\n".join(out) + "\n")


def narrow_labels(out_dir):
    out = ["# Written by scripts/make_reflow_page_fit_fixtures.py: prose from 36 to 556 points beside a column",
           "# of short labels at 576: on page 1 a label set a letter a line, on page 2 one line of three words.",
           "page 1 612 792"]
    column(out, 36, 520, 120, 12, 3)
    for i, c in enumerate("89"):
        run(out, 576, 130 + 10 * i, c, 8)
    out.append("page 2 612 792")
    column(out, 36, 520, 120, 12, 7)
    run(out, 576, 130, "3 : 4", 8)
    with open(os.path.join(out_dir, "narrow-labels.ptext"), "w") as f:
        f.write("\n".join(out) + "\n")


def padded_contents(out_dir):
    out = ["# Written by scripts/make_reflow_page_fit_fixtures.py: contents entries padded to their numbers with",
           "# blanks in a left column, prose below them down to 48 points above the foot of the page.",
           "page 1 612 792"]
    run(out, 36, 48, "NEWS OF THE SQUADRON", 10)
    run(out, 36, 100, "IN THIS ISSUE:", 10)
    entries = [("Handgrips and triggers", 2), ("Myth busters", 3), ("Behind the scenes", 3),
               ("New members join us", 3), ("Schedule", 4), ("Corner", 5), ("Spotlight", 8)]
    for i, (label, number) in enumerate(entries):
        y = 122 + 22.5 * i
        if i == 3:
            # The label and its number as elements of their own, the blanks between them left out.
            run(out, 36, y, label, 10)
            run(out, 150, y, str(number), 10)
        else:
            run(out, 36, y, label + " " * (27 - len(label)) + str(number) + " ", 10)
        # A line of one blank at the column's right edge between two entries.
        run(out, 172, y + 11.25, " ", 10)
    k = 0
    for n in range(38):
        y = 300 + 12 * n
        x = 36
        while True:
            word = WORDS[k % len(WORDS)]
            if x + len(word) * CHAR > 177:
                break
            run(out, x, y, word, 10)
            x += (len(word) + 1) * CHAR
            k += 1
    with open(os.path.join(out_dir, "padded-contents.ptext"), "w") as f:
        f.write("\n".join(out) + "\n")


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
    form_labels(out_dir)
    narrow_labels(out_dir)
    padded_contents(out_dir)


if __name__ == "__main__":
    main()
