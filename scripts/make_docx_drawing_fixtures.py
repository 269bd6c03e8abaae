#!/usr/bin/env python3
"""Writes the DOCX picture fixture with python-docx: make_docx_drawing_fixtures.py OUTPUT.

The document holds a paragraph "Before", then three inline pictures of 1 x 0.5 inch, a PNG, a JPEG (made by
ImageMagick's convert) and a GIF, each in a paragraph of its own, and a paragraph "After"; its page header
holds a PNG half an inch wide and high.
The tests (kwDOCXDrawingsDocument_test) run this script at test time; nothing it makes is committed.
"""
import io
import struct
import subprocess
import sys
import zlib

from docx import Document
from docx.shared import Inches


def png(width, height):
    """A small opaque grey PNG."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + b"\x80" * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


# One red pixel.
GIF = (b"GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00"
       b"\x02\x02D\x01\x00;")


def main(out):
    jpeg = subprocess.run(["convert", "-size", "8x8", "xc:blue", "jpg:-"], check=True, capture_output=True).stdout
    document = Document()
    document.add_paragraph("Before")
    for data in (png(8, 4), jpeg, GIF):
        document.add_picture(io.BytesIO(data), width=Inches(1), height=Inches(0.5))
    document.add_paragraph("After")
    header = document.sections[0].header.paragraphs[0]
    header.add_run().add_picture(io.BytesIO(png(4, 4)), width=Inches(0.5), height=Inches(0.5))
    document.save(out)


if __name__ == "__main__":
    main(sys.argv[1])
