#!/usr/bin/env python3
"""Writes tests/data/pdf/parser/corpus/<file>.expect: one line "<object number> <hash>" per object qpdf
finds in each corpus PDF, so that the parser test compares against qpdf without running it.

The hash is FNV-1a 64 over a canonical text of the object (kept in step with CanonicalText in
tests/pdf/parser/kwvPDXRefCorpus_test.cpp):
  null true false | integers in decimal | reals "%.4f" | names "/" + hex of the bytes
  strings "(u" + hex of the UTF-8 text + ")" for text strings, else "(" + hex of the bytes + ")" | references "R(n,g)" | arrays "[a b]"
  dictionaries "<<" + entries "key value" sorted by key bytes, null values left out + ">>"
  streams "stream" + dictionary + " data:" + hash of the decoded bytes, when every filter is Flate or LZW
Run: scripts/make_parser_corpus_expect.py [corpus dir ...]
"""
import base64
import json
import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "tests", "data", "pdf", "parser", "corpus")
CORPORA = [os.path.join(ROOT, "..", "..", "shared", "corpus", d) for d in ("pdf", "jbig2")]
DECODABLE = {"FlateDecode", "Fl", "LZWDecode", "LZW"}


def fnv(data: bytes) -> int:
    h = 0xcbf29ce484222325
    for b in data:
        h = ((h ^ b) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return h


def name_bytes(text: str) -> bytes:
    if text.startswith("n:"):
        raw, out, i = text[3:], bytearray(), 0
        while i < len(raw):
            if raw[i] == "#" and i + 2 < len(raw) + 0 and i + 3 <= len(raw):
                out.append(int(raw[i + 1:i + 3], 16))
                i += 3
            else:
                out += raw[i].encode("utf-8")
                i += 1
        return bytes(out)
    return text[1:].encode("utf-8")


def string_canon(text: str) -> str:
    # qpdf shows text strings (UTF-16BE with its mark, or PDFDocEncoding) as "u:" + UTF-8, other strings
    # as "b:" + hex; the test classifies our bytes the same way.
    if text.startswith("b:"):
        return "(" + text[2:].lower() + ")"
    return "(u" + text[2:].encode("utf-8", "surrogatepass").hex() + ")"


def canon(value) -> str:
    if value is None:
        return "null"
    if value is True:
        return "true"
    if value is False:
        return "false"
    if isinstance(value, int):
        return str(value)
    if isinstance(value, float):
        return "%.4f" % value
    if isinstance(value, list):
        return "[" + " ".join(canon(v) for v in value) + "]"
    if isinstance(value, dict):
        items = sorted((name_bytes(k), canon(v)) for k, v in value.items() if v is not None)
        return "<<" + " ".join("/" + k.hex() + " " + v for k, v in items) + ">>"
    if value.startswith("/") or value.startswith("n:"):
        return "/" + name_bytes(value).hex()
    if value.startswith("u:") or value.startswith("b:"):
        return string_canon(value)
    n, g, _ = value.split()
    return "R(%s,%s)" % (n, g)


def filters(d):
    f = d.get("/Filter")
    if f is None:
        return []
    return [f] if isinstance(f, str) else f


def objects(path, data):
    args = ["qpdf", "--json=2", "--json-key=qpdf", "--json-stream-data=" + ("inline" if data else "none"),
            "--decode-level=generalized", path]
    run = subprocess.run(args, capture_output=True)
    if not run.stdout:
        return None
    return json.loads(run.stdout)["qpdf"][1]


def expect_lines(path):
    plain = objects(path, False)
    if plain is None:
        return None
    inline = objects(path, True) or {}
    lines = []
    for key, obj in plain.items():
        if not key.startswith("obj:"):
            continue
        num = int(key.split()[0][4:])
        if "stream" in obj:
            d = obj["stream"]["dict"]
            text = "stream" + canon(d)
            fs = filters(d)
            data = inline.get(key, {}).get("stream", {}).get("data")
            if data is not None and all(isinstance(f, str) and f[1:] in DECODABLE for f in fs):
                text += " data:%016x" % fnv(base64.b64decode(data))
        else:
            text = canon(obj["value"])
        lines.append((num, fnv(text.encode("latin-1", "replace"))))
    return sorted(lines)


def main():
    corpora = sys.argv[1:] or CORPORA
    os.makedirs(OUT, exist_ok=True)
    for corpus in corpora:
        sub = os.path.basename(os.path.normpath(corpus))
        for name in sorted(os.listdir(corpus)):
            if not name.lower().endswith(".pdf"):
                continue
            lines = expect_lines(os.path.join(corpus, name))
            if lines is None:
                continue
            with open(os.path.join(OUT, sub + "_" + name + ".expect"), "w") as out:
                for num, h in lines:
                    out.write("%d %016x\n" % (num, h))


if __name__ == "__main__":
    main()
