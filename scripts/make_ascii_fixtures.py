#!/usr/bin/env python3
"""Writes the ASCII85 and ASCIIHex fixtures of the filter tests to tests/data/pdf/filters.

a85_*.txt is Python's base64.a85encode(adobe=True, wrapcol=72) of a85_*.bin without the leading "<~" (which a
PDF stream never has). asciihex_corpus.* is the ASCIIHexDecode stream of the corpus document
asciihexdecode.pdf, raw and as qpdf decodes it. Deterministic: rerunning leaves the files unchanged.
"""
import base64
import random
import subprocess
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
OUT = ROOT / "tests" / "data" / "pdf" / "filters"
CORPUS = ROOT.parent.parent / "shared" / "corpus" / "pdf" / "asciihexdecode.pdf"


def main():
    rng = random.Random(85)
    for name, size in (("a85_tail3", 1003), ("a85_even", 512)):
        data = bytearray(rng.randrange(256) for _ in range(size))
        data[40:52] = bytes(12)   # whole zero groups become "z"
        data[101:104] = bytes(3)  # zeros across a group boundary do not
        text = base64.a85encode(bytes(data), adobe=True, wrapcol=72)
        assert text.startswith(b"<~")
        (OUT / f"{name}.bin").write_bytes(bytes(data))
        (OUT / f"{name}.txt").write_bytes(text[2:])
    if CORPUS.exists():
        for level, suffix in (("none", "raw"), ("generalized", "bin")):
            data = subprocess.run(["qpdf", "--show-object=4", "--raw-stream-data" if level == "none" else "--filtered-stream-data",
                                   str(CORPUS)], check=True, capture_output=True).stdout
            (OUT / f"asciihex_corpus.{suffix}").write_bytes(data)


if __name__ == "__main__":
    main()
