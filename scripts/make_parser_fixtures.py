#!/usr/bin/env python3
"""Fills the offsets of the parser's hand-written PDF templates and makes the qpdf-written variants.

tests/data/pdf/parser/templates/<name>.pdf.in -> tests/data/pdf/parser/<name>.pdf. Placeholders:
  @OFF(n)@  offset of the nearest "n 0 obj" before the placeholder, or else the first one after it
  @AT(l)@   offset of the label @L(l)@ (the label itself takes no room)
  @LEN@     length of the data of the next stream (from after "stream" EOL to before the EOL of endstream)
  @HEX(..)@ the bytes of the hexadecimal digits
  @B2(n)@   offset of object n as two big-endian bytes (cross-reference stream data)
Numbers are written with ten digits, so that filling them in moves nothing.
qpdf variants of base.pdf: tests/data/pdf/parser/qpdf/{objstm,qdf,linear,plain}.pdf.
"""
import os
import re
import subprocess

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DATA = os.path.join(ROOT, "tests", "data", "pdf", "parser")
TOKEN = re.compile(rb"@(OFF|B2|AT|L|LEN|HEX)(?:\(([^)]*)\))?@")


def fill(template: bytes) -> bytes:
    # Pass 1: lay out with fixed-width slots.
    out, slots, labels = bytearray(), [], {}
    pos = 0
    for m in TOKEN.finditer(template):
        out += template[pos:m.start()]
        kind, arg = m.group(1).decode(), (m.group(2) or b"").decode()
        if kind == "L":
            labels[arg] = len(out)
        elif kind == "HEX":
            out += bytes.fromhex(arg)
        else:
            slots.append((len(out), kind, arg))
            out += b"0" * (2 if kind == "B2" else 10)
        pos = m.end()
    out += template[pos:]
    objects = [(m.start(), int(m.group(1))) for m in re.finditer(rb"(?m)^(\d+) 0 obj", bytes(out))]
    # Pass 2: fill the slots.
    for at, kind, arg in slots:
        if kind in ("OFF", "B2"):
            n = int(arg)
            before = [o for o, num in objects if num == n and o < at]
            after = [o for o, num in objects if num == n and o > at]
            value = before[-1] if before else after[0]
        elif kind == "AT":
            value = labels[arg]
        else:
            start = out.index(b"stream", at) + len(b"stream")
            start += 2 if out[start:start + 2] == b"\r\n" else 1
            end = out.index(b"endstream", start)
            end -= 2 if out[end - 2:end] == b"\r\n" else 1
            value = end - start
        if kind == "B2":
            out[at:at + 2] = value.to_bytes(2, "big")
        else:
            out[at:at + 10] = b"%010d" % value
    return bytes(out)


def main():
    templates = os.path.join(DATA, "templates")
    for name in sorted(os.listdir(templates)):
        if name.endswith(".pdf.in"):
            with open(os.path.join(templates, name), "rb") as f:
                data = fill(f.read())
            with open(os.path.join(DATA, name[:-3]), "wb") as f:
                f.write(data)
    qdir = os.path.join(DATA, "qpdf")
    os.makedirs(qdir, exist_ok=True)
    base = os.path.join(DATA, "base.pdf")
    variants = {"objstm": ["--object-streams=generate"], "plain": ["--object-streams=disable"],
                "qdf": ["--qdf", "--object-streams=disable"], "linear": ["--linearize"]}
    for variant, args in variants.items():
        subprocess.run(["qpdf", "--static-id", *args, base, os.path.join(qdir, variant + ".pdf")], check=True)


if __name__ == "__main__":
    main()
