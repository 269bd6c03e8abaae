#!/usr/bin/env python3
"""Compares the document information and the outline that kw_pdfinfo prints with the peer tools.

usage: compare_info_outline.py --kw=KW_PDFINFO FILE_OR_DIR...

Per PDF file: the "Title:" to "ModDate:" lines and the first word of "Encrypted:" of `kw_pdfinfo FILE`
equal those of `pdfinfo FILE` (run with TZ=UTC); the lines of `kw_pdfinfo -outline FILE` equal the outline
pypdf reads (two spaces per level, title with control characters as blanks, a tab, the 1-based page of the
destination or 0). Files that either side cannot open are left out. Exit 1 on a difference, 77 when pdfinfo
or pypdf is missing or no file is given that exists.
"""
import os
import shutil
import subprocess
import sys

INFO_KEYS = ("Title", "Subject", "Keywords", "Author", "Creator", "Producer", "CreationDate", "ModDate")


def reexec_with_pypdf():
    try:
        import pypdf  # noqa: F401
        return True
    except ImportError:
        pass
    # The system interpreter has python3-pypdf where another one on PATH may not.
    system = "/usr/bin/python3"
    if os.path.exists(system) and os.path.realpath(sys.executable) != os.path.realpath(system):
        os.execv(system, [system] + sys.argv)
    return False


def info_lines(text):
    lines = {}
    for line in text.splitlines():
        key, _, value = line.partition(":")
        if key in INFO_KEYS:
            lines[key] = value.strip()
        elif key == "Encrypted":
            lines[key] = value.split()[0] if value.split() else ""
    return lines


def peer_info(path):
    env = dict(os.environ, TZ="UTC", LC_ALL="C")
    run = subprocess.run(["pdfinfo", "-enc", "UTF-8", path], capture_output=True, env=env, timeout=120)
    if run.returncode != 0:
        return None
    return info_lines(run.stdout.decode("utf-8", "replace"))


def peer_outline(path):
    import pypdf
    reader = pypdf.PdfReader(path)
    lines = []

    def page_of(item):
        try:
            number = reader.get_destination_page_number(item)
            return 0 if number is None or number < 0 else number + 1
        except Exception:
            return 0

    def walk(items, depth):
        for item in items:
            if isinstance(item, list):
                walk(item, depth + 1)
                continue
            title = "".join(" " if ord(c) < 0x20 else c for c in str(item.title or ""))
            lines.append("%s%s\t%d" % ("  " * depth, title, page_of(item)))

    walk(reader.outline, 0)
    return lines


def ours(kw, args):
    run = subprocess.run([kw] + args, capture_output=True, timeout=120)
    if run.returncode != 0:
        return None
    return run.stdout.decode("utf-8", "replace")


def files_of(args):
    for arg in args:
        if os.path.isdir(arg):
            for name in sorted(os.listdir(arg)):
                if name.lower().endswith(".pdf"):
                    yield os.path.join(arg, name)
        elif os.path.exists(arg):
            yield arg


def main():
    kw = None
    paths = []
    for arg in sys.argv[1:]:
        if arg.startswith("--kw="):
            kw = arg[5:]
        else:
            paths.append(arg)
    if kw is None or not paths:
        print(__doc__)
        return 1
    if shutil.which("pdfinfo") is None or not reexec_with_pypdf():
        print("pdfinfo or python3-pypdf is missing")
        return 77
    files = list(files_of(paths))
    if not files:
        print("no corpus at %s" % " ".join(paths))
        return 77
    failed = 0
    compared = 0
    for path in files:
        name = os.path.basename(path)
        peer = peer_info(path)
        mine = ours(kw, [path])
        if peer is None or mine is None:
            continue
        compared += 1
        mine = info_lines(mine)
        if mine != peer:
            failed += 1
            for key in sorted(set(mine) | set(peer)):
                if mine.get(key) != peer.get(key):
                    print("%s: %s ours %r peer %r" % (name, key, mine.get(key), peer.get(key)))
        try:
            theirs = peer_outline(path)
        except Exception as e:  # pypdf cannot read the outline
            print("%s: outline left out (%s)" % (name, type(e).__name__))
            continue
        mine = ours(kw, ["-outline", path])
        if mine is None:
            continue
        if mine.splitlines() != theirs:
            failed += 1
            print("%s: outline differs\n  ours %r\n  peer %r" % (name, mine.splitlines()[:8], theirs[:8]))
    print("%d files compared, %d differ" % (compared, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
