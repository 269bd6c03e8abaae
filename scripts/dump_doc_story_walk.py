#!/usr/bin/env python3
"""Prints the seven stories of Word 97-2003 files as a walk along the property runs reads them.

    dump_doc_story_walk.py FILE.doc [FILE.doc ...]

This is the other way of reading a document's text: the paragraph runs are taken in file order (a paragraph
page counts only when it continues the page before), each story takes the next paragraph runs until it has
its length, and the text of each run is read byte by byte from the WordDocument stream, the current piece of
the piece table deciding between one and two bytes a character; property pages met on the way are skipped
and zero characters dropped. 8-bit text is decoded as code page 1252.

Per file a line "file NAME", then per story:
    story NAME COUNT
    text XXXX XXXX ...        the UTF-16 code units in hex
    p CP ISTD KEY             one line per paragraph run: its story position, style and record key
    c CP KEY                  one line per character run piece
KEY is the stream offset of the first modifier's operand in the run's property record, -1 for none.
Files that are not Word 97-2003 documents print "unreadable".
"""
import struct
import sys

import olefile

PAGE = 512
STORY_COUNTS = [('MainDocument', 0x4C), ('FootNote', 0x50), ('Header', 0x54), ('Annotations', 0x5C),
                ('EndNote', 0x60), ('TextBox', 0x64), ('HeaderTextBox', 0x68)]
SPRM_TDEFTABLE = 0xD608
FIXED_SIZE = {0: 1, 1: 1, 2: 2, 3: 4, 4: 2, 5: 2, 7: 3}


def u16(data, at):
    return struct.unpack_from('<H', data, at)[0]


def u32(data, at):
    return struct.unpack_from('<I', data, at)[0]


def first_operand(word, at, length):
    """The offset of the first modifier's operand in the `length` bytes of modifiers at `at`, or -1."""
    if length < 2 or at + 2 > len(word):
        return -1
    sprm = u16(word, at)
    spra = sprm >> 13
    operand, size = at + 2, FIXED_SIZE.get(spra)
    if size is None:
        if sprm == SPRM_TDEFTABLE:
            if length < 4:
                return -1
            size, operand = max(u16(word, at + 2) - 1, 0), at + 4
        else:
            if length < 3:
                return -1
            size, operand = word[at + 2], at + 3
    return operand if operand + size <= at + length and operand + size <= len(word) else -1


def property_runs(word, table, fc, lcb, paragraphs, fc_min):
    """[(fc, istd, key)] in file order, closed by (last fc, 0, -1); the page numbers read."""
    runs, pages = [], []
    if lcb < 4 or fc + lcb > len(table):
        return [], pages
    count = (lcb - 4) // 8
    last_used = None
    for i in range(count):
        page = (u32(table, fc + (count + 1) * 4 + i * 4) & 0x3FFFFF) * PAGE
        pages.append(page // PAGE)
        if page + PAGE > len(word):
            continue
        crun = word[page + PAGE - 1]
        fcs = [u32(word, page + j * 4) for j in range(crun + 1)]
        if i == 0 and fcs[0] != fc_min:
            fcs[0] = fc_min
        if paragraphs and last_used is not None and fcs[0] != last_used:
            continue
        last_used = fcs[-1]
        for j in range(crun):
            b = word[page + (crun + 1) * 4 + j * (13 if paragraphs else 1)]
            istd, key = 0, -1
            if paragraphs:
                at = page + 2 * b
                cb = word[at]
                at += 1
                if cb == 0:
                    length = 2 * word[at]
                    at += 1
                else:
                    length = 2 * cb - 1
                istd = u16(word, at)
                key = first_operand(word, at + 2, length - 2)
            elif b != 0:
                at = page + 2 * b
                key = first_operand(word, at + 1, word[at])
            runs.append((fcs[j], istd, key))
        closing = fcs[-1]
    if runs:
        runs.append((closing, 0, -1))
    return runs, pages


class Walk:
    def __init__(self, word, boundaries, compressed, total, skip):
        self.word, self.boundaries, self.compressed = word, boundaries, compressed
        self.total, self.skip = total, set(skip)
        self.read_count, self.clx = 0, 0

    def read_text(self, start, end):
        out, pos, q = [], start, 0
        word = self.word
        while end - start > q and pos < len(word):
            if pos // PAGE in self.skip:
                pos += PAGE
                q += PAGE
                continue
            if self.clx < len(self.boundaries) and self.boundaries[self.clx] == self.read_count:
                self.clx += 1
            if self.read_count > self.total or self.compressed[self.clx - 1]:
                value = word[pos]
                if pos % PAGE == 0 and value == 0:
                    pos += PAGE - 1
                    q += PAGE - 1
                pos += 1
                char = bytes([value]).decode('cp1252', errors='ignore') or chr(value) if value else ''
            else:
                if pos % 2:
                    pos += 1
                    q += 1
                value = u16(word, pos) if pos + 2 <= len(word) else 0
                if pos % PAGE == 0 and value == 0:
                    pos += PAGE - 2
                    q += PAGE - 2
                pos += 2
                q += 1
                char = chr(value) if value else ''
            q += 1
            if char:
                self.read_count += 1
                out.append(char)
        return ''.join(out)


def dump(path):
    print('file', path.rsplit('/', 1)[-1])
    try:
        ole = olefile.OleFileIO(path)
        word = ole.openstream('WordDocument').read()
        flags = u16(word, 0x0A)
        if flags & 0x0100 or u16(word, 0x02) < 0xC1:
            raise OSError('encrypted, or older than Word 97')
        table = ole.openstream('1Table' if flags & 0x0200 else '0Table').read()
    except (OSError, struct.error):
        print('unreadable')
        return
    counts, cp = [], 0
    for name, offset in STORY_COUNTS:  # a character takes at least one byte: larger counts are damage
        counts.append((name, min(u32(word, offset), max(len(word) - cp, 0))))
        cp += counts[-1][1]
    total = sum(count for _, count in counts)
    fc_clx, lcb_clx = u32(word, 0x1A2), u32(word, 0x1A6)
    clx = table[fc_clx:fc_clx + lcb_clx]
    at = 0
    while at < len(clx) and clx[at] == 1:
        at += 3 + u16(clx, at + 1)
    length = u32(clx, at + 1)
    at += 5
    pieces = (length - 4) // 12
    boundaries = [u32(clx, at + i * 4) for i in range(pieces + 1)]
    fcs = [u32(clx, at + (pieces + 1) * 4 + i * 8 + 2) for i in range(pieces)]
    compressed = [bool(f & 0x40000000) for f in fcs]
    fc_min = fcs[0] & 0x3FFFFFFF
    if compressed[0]:
        fc_min //= 2
    paragraphs, skip = property_runs(word, table, u32(word, 0x102), u32(word, 0x106), True, fc_min)
    characters, _ = property_runs(word, table, u32(word, 0xFA), u32(word, 0xFE), False, fc_min)
    walk = Walk(word, boundaries, compressed, total, skip)
    p, c = 0, 0
    for name, count in counts:
        text, story_paragraphs, story_characters = '', [], []
        while len(text) < count:
            if p + 1 >= len(paragraphs):  # no run left: spaces make up the story
                if p < len(paragraphs):
                    story_paragraphs.append((len(text), paragraphs[p][1], paragraphs[p][2]))
                text += ' ' * (count - len(text))
                p += 1
                break
            story_paragraphs.append((len(text), paragraphs[p][1], paragraphs[p][2]))
            start, end = paragraphs[p][0], paragraphs[p + 1][0] - 1
            while c + 1 < len(characters) and characters[c + 1][0] <= start:
                c += 1
            k = c
            while k + 1 < len(characters) and characters[k][0] <= end:
                piece_end = min(characters[k + 1][0], end + 1)
                story_characters.append((len(text), characters[k][2]))
                text += walk.read_text(max(start, characters[k][0]), piece_end)
                if characters[k + 1][0] > end:
                    break
                k += 1
            c = k
            p += 1
        print('story', name, count)
        print('text', ' '.join('%04x' % unit for unit in struct.unpack('<%dH' % (len(text[:count].encode(
            'utf-16-le')) // 2), text[:count].encode('utf-16-le'))))
        for cp, istd, key in story_paragraphs:
            print('p', cp, istd, key)
        for cp, key in story_characters:
            print('c', cp, key)


if __name__ == '__main__':
    for name in sys.argv[1:]:
        dump(name)
