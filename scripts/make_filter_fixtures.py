#!/usr/bin/env python3
"""Writes the compressed-stream fixtures of the filter tests to tests/data/pdf/filters.

Flate fixtures (*.zlib) are checked by the tests against zlib's own inflate; LZW fixtures (*.lzw) come with
the bytes they encode (*.bin). Everything is deterministic, so rerunning leaves the files unchanged.
"""
import random
import struct
import zlib
from pathlib import Path

OUT = Path(__file__).resolve().parent.parent / "tests" / "data" / "pdf" / "filters"


def text(seed, size):
    rng = random.Random(seed)
    words = [b"stream", b"endobj", b"BT", b"ET", b"Tf", b"0 0 1 rg", b"(Hello)", b"Tj", b"q", b"Q", b"cm", b"re f"]
    out = bytearray()
    while len(out) < size:
        out += rng.choice(words) + (b"\n" if rng.random() < 0.2 else b" ")
        if rng.random() < 0.05:
            out += bytes(rng.randrange(256) for _ in range(rng.randrange(1, 40)))
    return bytes(out[:size])


def stored_65535():
    # One stored block of the largest length, written by hand: zlib itself never makes one this long.
    data = text(1, 65535)
    block = b"\x01" + struct.pack("<HH", 0xFFFF, 0x0000) + data
    return b"\x78\x01" + block + struct.pack(">I", zlib.adler32(data))


def fixed_huffman():
    c = zlib.compressobj(9, zlib.DEFLATED, 15, 9, zlib.Z_FIXED)
    return c.compress(text(2, 20000)) + c.flush()


def level0():
    return zlib.compress(text(3, 40000), 0)


def sync_flush():
    # Many sync and full flushes: each ends with an empty stored block right after a Huffman block, where
    # the decoder's bit buffer can hold whole bytes of the stored header.
    c = zlib.compressobj(6)
    out = b""
    rng = random.Random(4)
    for i in range(60):
        out += c.compress(text(100 + i, rng.randrange(1, 700)))
        out += c.flush(zlib.Z_FULL_FLUSH if i % 7 == 0 else zlib.Z_SYNC_FLUSH)
    return out + c.flush()


def lzw_encode(data, early_change, clear_when_full=True):
    """LZW with 9- to 12-bit codes, most significant bit first, a clear code first and when the table is
    full (or, with clear_when_full false, a frozen table) and the end code last."""
    out_bits = []
    width = 9

    def emit(code):
        out_bits.append((code, width))

    table = {bytes([i]): i for i in range(256)}
    next_code = 258
    emit(256)
    w = b""
    for byte in data:
        wc = w + bytes([byte])
        if wc in table:
            w = wc
            continue
        emit(table[w])
        if next_code < 4096:
            table[wc] = next_code
            next_code += 1
            # The decoder adds this entry only when it reads the next code, so it is one entry behind.
            reach = next_code - 1 + early_change
            width = 12 if reach >= 2048 else 11 if reach >= 1024 else 10 if reach >= 512 else 9
        if next_code == 4096 and clear_when_full:
            emit(256)
            table = {bytes([i]): i for i in range(256)}
            next_code = 258
            width = 9
        w = bytes([byte])
    if w:
        emit(table[w])
        if next_code < 4096:
            next_code += 1
            reach = next_code - 1 + early_change
            width = 12 if reach >= 2048 else 11 if reach >= 1024 else 10 if reach >= 512 else 9
    emit(257)
    acc = 0
    nbits = 0
    out = bytearray()
    for code, bits in out_bits:
        acc = (acc << bits) | code
        nbits += bits
        while nbits >= 8:
            nbits -= 8
            out.append((acc >> nbits) & 0xFF)
    if nbits:
        out.append((acc << (8 - nbits)) & 0xFF)
    return bytes(out)


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    fixtures = {
        "stored_65535.zlib": stored_65535(),
        "fixed_huffman.zlib": fixed_huffman(),
        "level0.zlib": level0(),
        "sync_flush.zlib": sync_flush(),
    }
    lzw_data = text(5, 30000)
    fixtures["early1.bin"] = lzw_data
    fixtures["early1.lzw"] = lzw_encode(lzw_data, 1)
    fixtures["early0.lzw"] = lzw_encode(lzw_data, 0)
    # Past 4095 codes without a clear code: the table stays full and later codes use it as it is.
    fixtures["full_table.lzw"] = lzw_encode(lzw_data, 1, clear_when_full=False)
    for name, data in fixtures.items():
        (OUT / name).write_bytes(data)


if __name__ == "__main__":
    main()
