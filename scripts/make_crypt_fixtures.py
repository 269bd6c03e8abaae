#!/usr/bin/env python3
"""Builds the security-handler fixtures in tests/data/pdf/crypt/ with qpdf.

Each case is a small PDF encrypted by `qpdf --encrypt` plus a sidecar <case>.txt with what the tests need
before an object store exists: the Encrypt values and /ID[0] as they stand in the file, the file key that
`qpdf --show-encryption-key` prints, and three objects (a content stream, the /Title string, the metadata
stream) both as stored in the file and in clear; aes_128_objstm.pdf keeps its dictionaries in object streams and
has no sidecar. Run from anywhere; needs qpdf on PATH.
"""
import os
import re
import subprocess
import sys
import tempfile

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "pdf", "crypt")

CONTENT = b"BT /F1 12 Tf 72 720 Td (Hello from an encrypted page) Tj ET"
TITLE = b"Secret title"
METADATA = b'<?xpacket begin="" id="W5M0MpCehiHzreSzNTczkc9d"?><x:xmpmeta xmlns:x="adobe:ns:meta/"/><?xpacket end="w"?>'

# name, user, owner, key bits, extra qpdf options
CASES = [
    ("rc4_40", "user", "owner", "40", ["--print=n", "--modify=n"]),
    ("rc4_128", "user", "owner", "128", ["--use-aes=n", "--print=none", "--extract=n"]),
    ("rc4_128_none", "user", "owner", "128",
     ["--use-aes=n", "--print=none", "--modify=none", "--extract=n", "--accessibility=n", "--annotate=n",
      "--assemble=n", "--form=n", "--modify-other=n"]),
    ("aes_128", "user", "owner", "128", ["--use-aes=y"]),
    ("aes_128_clearmeta", "user", "owner", "128", ["--use-aes=y", "--cleartext-metadata"]),
    ("rc4_128_v4_clearmeta", "user", "owner", "128", ["--use-aes=n", "--force-V4", "--cleartext-metadata"]),
    ("empty_owner_128", "", "", "128", ["--use-aes=n", "--print=none"]),
]

# Files whose /ID[0] is kept from the source: qpdf writes it in hex, the fixture puts it back as a literal.
ID_CASES = [
    ("id32_literal_128", "user", "owner", "128", ["--use-aes=n"], b"0123456789abcdef0123456789ABCDEF"),
    ("id8_aes_128", "user", "owner", "128", ["--use-aes=y"], b"8bytes!!"),
]


def base_pdf(file_id=None):
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R /Metadata 6 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
        b"<< /Length %d >>\nstream\n" % len(CONTENT) + CONTENT + b"\nendstream",
        b"<< /Title (" + TITLE + b") >>",
        b"<< /Type /Metadata /Subtype /XML /Length %d >>\nstream\n" % len(METADATA) + METADATA + b"\nendstream",
    ]
    out = bytearray(b"%PDF-1.6\n")
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    trailer_id = b" /ID [(%s)(%s)]" % (file_id, file_id) if file_id else b""
    out += b"trailer\n<< /Size %d /Root 1 0 R /Info 5 0 R%s >>\nstartxref\n%d\n%%%%EOF\n" % (
        len(objects) + 1, trailer_id, xref)
    return bytes(out)


def unescape_literal(raw):
    """The bytes of a literal string body (without its parentheses)."""
    out = bytearray()
    i = 0
    escapes = {ord("n"): 10, ord("r"): 13, ord("t"): 9, ord("b"): 8, ord("f"): 12}
    while i < len(raw):
        c = raw[i]
        if c != 0x5C:
            out.append(c)
            i += 1
            continue
        i += 1
        c = raw[i]
        if c in escapes:
            out.append(escapes[c])
            i += 1
        elif 0x30 <= c <= 0x37:
            digits = re.match(rb"[0-7]{1,3}", raw[i:i + 3]).group(0)
            out.append(int(digits, 8) & 0xFF)
            i += len(digits)
        elif c in (10, 13):
            i += 1 + (c == 13 and i + 1 < len(raw) and raw[i + 1] == 10)
        else:
            out.append(c)
            i += 1
    return bytes(out)


def literal_end(data, start):
    """Index just past the ")" that closes the literal string opening at data[start]."""
    depth = 0
    i = start
    while True:
        c = data[i]
        if c == 0x5C:
            i += 2
            continue
        if c == 0x28:
            depth += 1
        elif c == 0x29:
            depth -= 1
            if depth == 0:
                return i + 1
        i += 1


def string_value(data, at):
    """(written form, raw bytes) of the string starting at data[at]."""
    if data[at:at + 1] == b"<":
        end = data.index(b">", at) + 1
        digits = re.sub(rb"\s", b"", data[at + 1:end - 1])
        return data[at:end], bytes.fromhex(digits.decode() + ("0" if len(digits) % 2 else ""))
    end = literal_end(data, at)
    return data[at:end], unescape_literal(data[at + 1:end - 1])


def find_object(data, number):
    match = re.search(rb"(?<![0-9])%d 0 obj" % number, data)
    return match.end()


def object_holding(data, marker):
    """Number of the first object whose text holds marker; qpdf renumbers objects."""
    at = data.index(marker)
    numbers = list(re.finditer(rb"(?<![0-9])(\d+) 0 obj", data[:at]))
    return int(numbers[-1].group(1))


def referenced(data, key):
    """Object number that the first /key n 0 R refers to."""
    return int(re.search(rb"/" + key + rb"\s+(\d+)\s+0\s+R", data).group(1))


def dict_string(data, start, key):
    match = re.compile(rb"/" + key + rb"\s*([(<])").search(data, start)
    return string_value(data, match.start(1))


def dict_token(data, start, key):
    match = re.compile(rb"/" + key + rb"\s*(/?[A-Za-z0-9.+-]+)").search(data, start)
    return match.group(1).decode() if match else ""


def stream_bytes(data, number):
    start = find_object(data, number)
    length = int(re.compile(rb"/Length\s+(\d+)").search(data, start).group(1))
    body = re.compile(rb"stream\r?\n").search(data, start).end()
    return data[body:body + length]


def encrypt_number(data):
    trailer = data.rindex(b"trailer")
    return int(re.compile(rb"/Encrypt\s+(\d+)\s+0\s+R").search(data, trailer).group(1))


def run_case(work, source, name, user, owner, bits, options, file_id=None):
    target = os.path.join(OUT, name + ".pdf")
    static_id = [] if file_id else ["--static-id"]
    subprocess.run(["qpdf", "--allow-weak-crypto", *static_id, "--static-aes-iv", "--object-streams=disable",
                    "--compress-streams=n", "--decode-level=none", "--encrypt", user, owner, bits, *options, "--",
                    source, target], check=True)
    data = open(target, "rb").read()
    if file_id:
        # The trailer follows every object and the xref table, so no offset moves.
        trailer = data.rindex(b"trailer")
        hex_id = b"<" + file_id.hex().encode() + b">"
        data = data[:trailer] + data[trailer:].replace(hex_id, b"(" + file_id + b")", 1)
        open(target, "wb").write(data)
    show = subprocess.run(["qpdf", "--show-encryption-key", "--show-encryption", "--password=" + user, target],
                          check=True, capture_output=True, text=True).stdout
    file_key = re.search(r"Encryption key = ([0-9a-f]+)", show).group(1)
    enc = find_object(data, encrypt_number(data))
    enc_top = re.sub(rb"/CF\s*<<.*?>>\s*>>", b"", data[enc:data.index(b"endobj", enc)], flags=re.S)
    o_form, _ = dict_string(data, enc, b"O")
    u_form, _ = dict_string(data, enc, b"U")
    trailer = data.rindex(b"trailer")
    id_at = re.compile(rb"/ID\s*\[\s*").search(data, trailer).end()
    id_form, _ = string_value(data, id_at)
    info_number = object_holding(data, b"/Title")
    _, title = dict_string(data, find_object(data, info_number), b"Title")
    content_number = referenced(data, b"Contents")
    metadata_number = object_holding(data, b"/Type /Metadata")
    lines = [
        "user=" + user, "owner=" + owner,
        "V=" + dict_token(enc_top, 0, b"V"), "R=" + dict_token(enc_top, 0, b"R"),
        "Length=" + (dict_token(enc_top, 0, b"Length") or "40"), "P=" + dict_token(enc_top, 0, b"P"),
        "CFM=" + dict_token(data, enc, b"CFM").lstrip("/"),
        "EncryptMetadata=" + (dict_token(enc_top, 0, b"EncryptMetadata") or "true"),
        # written forms: hex of the bytes as they stand between the delimiters of each string
        "O=" + o_form.hex(), "U=" + u_form.hex(), "ID=" + id_form.hex(),
        "FileKey=" + file_key,
        "Content=%d " % content_number + stream_bytes(data, content_number).hex() + " " + CONTENT.hex(),
        "Title=%d " % info_number + title.hex() + " " + TITLE.hex(),
        "Metadata=%d " % metadata_number + stream_bytes(data, metadata_number).hex() + " " + METADATA.hex(),
    ]
    with open(os.path.join(OUT, name + ".txt"), "w") as out:
        out.write("\n".join(lines) + "\n")


def write_objstm_case(source):
    """aes_128_objstm.pdf: the same document with its dictionaries in object streams under a cross-reference
    stream; no sidecar (the tests damage it and read its objects through a store)."""
    subprocess.run(["qpdf", "--static-id", "--static-aes-iv", "--object-streams=generate", "--encrypt", "user",
                    "owner", "128", "--use-aes=y", "--", source, os.path.join(OUT, "aes_128_objstm.pdf")], check=True)


def main():
    os.makedirs(OUT, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        source = os.path.join(work, "base.pdf")
        with open(source, "wb") as out:
            out.write(base_pdf())
        for case in CASES:
            run_case(work, source, *case)
        for *case, file_id in ID_CASES:
            with_id = os.path.join(work, "with_id.pdf")
            with open(with_id, "wb") as out:
                out.write(base_pdf(file_id))
            run_case(work, with_id, *case, file_id=file_id)
        write_objstm_case(source)
    return 0


if __name__ == "__main__":
    sys.exit(main())
