#!/usr/bin/env python3
"""Extracts the JBIG2 image streams (and their globals) of ../shared/corpus/jbig2 into
tests/data/pdf/filters/jbig2 and records jbig2dec's decoding of each: width, height, the CRC-32 of its
rows (1 = black, padding bits cleared) and whether jbig2dec decoded every segment ("ok") or skipped some
and still wrote a page ("partial"). Needs qpdf and jbig2dec (scripts/setup.sh). Run from anywhere."""
import json
import os
import subprocess
import sys
import tempfile
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CORPUS = os.path.join(ROOT, "..", "shared", "corpus", "jbig2")
OUT = os.path.join(ROOT, "tests", "data", "pdf", "filters", "jbig2")


def raw_stream(pdf, number):
    return subprocess.run(["qpdf", f"--show-object={number}", "--raw-stream-data", pdf],
                          check=True, capture_output=True).stdout


def jbig2_images(pdf):
    doc = json.loads(subprocess.run(["qpdf", "--json=2", "--json-key=qpdf", pdf],
                                    check=True, capture_output=True).stdout)
    for key, value in doc["qpdf"][1].items():
        stream = value.get("stream") if isinstance(value, dict) else None
        if not stream or "JBIG2Decode" not in json.dumps(stream["dict"].get("/Filter")):
            continue
        globals_ref = (stream["dict"].get("/DecodeParms") or {}).get("/JBIG2Globals")
        yield int(key.split(":")[1].split()[0]), int(globals_ref.split()[0]) if globals_ref else None


def clear_padding(raster, width, height):
    stride = (width + 7) // 8
    mask = (0xFF << (stride * 8 - width)) & 0xFF
    rows = bytearray(raster)
    for y in range(height):
        if stride:
            rows[y * stride + stride - 1] &= mask
    return bytes(rows)


def decode(stream_path, globals_path):
    with tempfile.TemporaryDirectory() as tmp:
        pbm = os.path.join(tmp, "page.pbm")
        args = ["jbig2dec", "-e", "-t", "pbm", "-o", pbm] + ([globals_path] if globals_path else []) + [stream_path]
        run = subprocess.run(args, capture_output=True, text=True)
        if run.returncode != 0 or not os.path.exists(pbm):
            return None
        # jbig2dec leaves out segments it cannot decode and still answers success.
        partial = "FATAL ERROR" in run.stderr or "failed to decode" in run.stderr
        data = open(pbm, "rb").read()
    fields = data.split(b"\n", 2)  # "P4", "width height", raster
    width, height = (int(v) for v in fields[1].split())
    raster = clear_padding(fields[2][: ((width + 7) // 8) * height], width, height)
    return width, height, zlib.crc32(raster), "partial" if partial else "ok"


def main():
    os.makedirs(OUT, exist_ok=True)
    lines = ["# name width height crc32-of-rows status (ok, partial, or '- - - failed')"]
    for pdf_name in sorted(os.listdir(CORPUS)):
        if not pdf_name.endswith(".pdf"):
            continue
        pdf = os.path.join(CORPUS, pdf_name)
        for number, globals_number in jbig2_images(pdf):
            name = f"{pdf_name[:-4]}-{number}"
            stream_path = os.path.join(OUT, name + ".jb2")
            open(stream_path, "wb").write(raw_stream(pdf, number))
            globals_path = None
            if globals_number is not None:
                globals_path = os.path.join(OUT, name + ".glb")
                open(globals_path, "wb").write(raw_stream(pdf, globals_number))
            result = decode(stream_path, globals_path)
            lines.append(f"{name} " + ("- - - failed" if result is None else "%d %d %08x %s" % result))
    open(os.path.join(OUT, "references.txt"), "w").write("\n".join(lines) + "\n")
    print(f"{len(lines) - 1} streams", file=sys.stderr)


if __name__ == "__main__":
    main()
