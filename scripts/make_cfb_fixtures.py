#!/usr/bin/env python3
"""Writes the compound-file fixtures of the DOC reader's tests and checks each with olefile.

    make_cfb_fixtures.py OUTDIR        the small fixtures committed in tests/data/readers
    make_cfb_fixtures.py --big OUTDIR  big.doc: a 7 MB WordDocument stream, more than 109 FAT sectors

Stream contents follow Pattern(seed) so the tests can rebuild them; a WordDocument stream starts with a FIB
whose 4-byte fields hold 0x10000 + their offset, except fcMin (0x80000001), fcClx (0x1234) and lcbClx (0x56).
The damaged fixtures (looping chains, a cut-off file) are checked to be seen as damaged by olefile.
"""
import io
import os
import random
import struct
import sys

FREE, END, FATSECT, DIFSECT = 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFD, 0xFFFFFFFC
STORAGE, STREAM, ROOT = 1, 2, 5
MINI_SIZE, CUTOFF = 64, 4096
FIB_FIELDS = [0x18, 0x1C, 0x4C, 0x50, 0x54, 0x5C, 0x60, 0x64, 0x68] + [
    o + d for o in (0xA2, 0xCA, 0xF2, 0xFA, 0x102, 0x112, 0x192, 0x1A2, 0x1DA, 0x1E2, 0x22A, 0x25A, 0x26A, 0x2E2,
                    0x2EA)
    for d in (0, 4)]


def pattern(seed, n):
    return bytes((i * 7 + (i >> 8) * 13 + seed * 29) & 0xFF for i in range(n))


def word_document(seed, n, ident=0xA5EC, nfib=0xC1, flags=0x1200):
    data = bytearray(pattern(seed, n))
    struct.pack_into('<HHH', data, 0, ident, nfib, 0)
    struct.pack_into('<HH', data, 0x0A, flags, 0)
    for offset in FIB_FIELDS:
        struct.pack_into('<I', data, offset, 0x10000 + offset)
    struct.pack_into('<I', data, 0x18, 0x80000001)
    struct.pack_into('<II', data, 0x1A2, 0x1234, 0x56)
    return bytes(data)


class Node:
    def __init__(self, name, data=None, children=None):
        self.name, self.data, self.children = name, data, children
        self.kind = STREAM if children is None else STORAGE
        self.start, self.index = END, 0


def sort_key(node):
    return (len(node.name), node.name.upper())


class Writer:
    """A compound file with the given root children; `shuffle` scatters every sector over the file."""

    def __init__(self, children, shift=9, shuffle=None):
        self.root = Node('Root Entry', children=children)
        self.root.kind = ROOT
        self.ss = 1 << shift
        self.shift = shift
        self.shuffle = shuffle
        self.nodes = []
        self.chains = {}      # node name path -> list of sectors (regular) or mini sectors
        self.fat_patch = []   # (stream path, index in chain, index it points to)
        self.mini_patch = []

    def _flatten(self, node, path):
        node.index = len(self.nodes)
        node.path = path
        self.nodes.append(node)
        for child in node.children or []:
            self._flatten(child, (path + '/' if path else '') + child.name)

    def _tree(self, siblings):
        """Index of the subtree root of a balanced sibling tree; sets left and right links."""
        if not siblings:
            return FREE
        mid = len(siblings) // 2
        node = siblings[mid]
        node.left = self._tree(siblings[:mid])
        node.right = self._tree(siblings[mid + 1:])
        return node.index

    def build(self):
        self.nodes = []
        self._flatten(self.root, '')
        for node in self.nodes:
            node.left = node.right = FREE
            node.child = FREE
        for node in self.nodes:
            if node.children is not None:
                node.child = self._tree(sorted(node.children, key=sort_key))
        streams = [n for n in self.nodes if n.kind == STREAM and n.data]
        # Mini stream: small streams one after another.
        mini = bytearray()
        minifat = []
        for node in streams:
            if len(node.data) < CUTOFF:
                count = (len(node.data) + MINI_SIZE - 1) // MINI_SIZE
                first = len(minifat)
                node.start = first
                self.chains[node.path] = list(range(first, first + count))
                minifat += list(range(first + 1, first + count)) + [END]
                mini += node.data + b'\0' * (count * MINI_SIZE - len(node.data))
        for path, at, to in self.mini_patch:
            minifat[self.chains[path][at]] = self.chains[path][to]
        minifat_bytes = struct.pack('<%dI' % len(minifat), *minifat) if minifat else b''
        per = self.ss // 128
        directory_count = (len(self.nodes) + per - 1) // per
        items = [('dir', b'\0' * (directory_count * self.ss))]
        if minifat_bytes:
            items.append(('minifat', minifat_bytes))
        if mini:
            items.append(('mini', bytes(mini)))
        items += [(n.path, n.data) for n in streams if len(n.data) >= CUTOFF]
        data_sectors = sum((len(d) + self.ss - 1) // self.ss for _, d in items)
        per_fat = self.ss // 4
        fat_count, difat_count = 1, 0
        while True:
            total = data_sectors + fat_count + difat_count
            need_fat = (total + per_fat - 1) // per_fat
            need_difat = max(0, (need_fat - 109 + per_fat - 2) // (per_fat - 1))
            if (need_fat, need_difat) == (fat_count, difat_count):
                break
            fat_count, difat_count = need_fat, need_difat
        total = data_sectors + fat_count + difat_count
        order = list(range(total))
        if self.shuffle is not None:
            random.Random(self.shuffle).shuffle(order)
        take = iter(order)
        fat = [FREE] * (fat_count * per_fat)
        fat_sectors = [next(take) for _ in range(fat_count)]
        difat_sectors = [next(take) for _ in range(difat_count)]
        for s in fat_sectors:
            fat[s] = FATSECT
        for s in difat_sectors:
            fat[s] = DIFSECT
        placed = {}
        for name, data in items:
            count = (len(data) + self.ss - 1) // self.ss
            sectors = [next(take) for _ in range(count)]
            for a, b in zip(sectors, sectors[1:]):
                fat[a] = b
            if sectors:
                fat[sectors[-1]] = END
            placed[name] = (sectors, data)
            if name not in ('dir', 'minifat', 'mini'):
                self.chains[name] = sectors
                next(n for n in streams if n.path == name).start = sectors[0]
        for path, at, to in self.fat_patch:
            fat[self.chains[path][at]] = self.chains[path][to]
        self.root.start = placed['mini'][0][0] if mini else END
        self.root.data = bytes(mini)
        placed['dir'] = (placed['dir'][0], self._directory(directory_count))
        out = bytearray(self.ss * (total + 1))

        def put(sector, chunk):
            at = (sector + 1) * self.ss
            out[at:at + len(chunk)] = chunk

        for name, (sectors, data) in placed.items():
            for i, s in enumerate(sectors):
                put(s, data[i * self.ss:(i + 1) * self.ss])
        fat_bytes = struct.pack('<%dI' % len(fat), *fat)
        for i, s in enumerate(fat_sectors):
            put(s, fat_bytes[i * self.ss:(i + 1) * self.ss])
        rest = fat_sectors[109:]
        for i, s in enumerate(difat_sectors):
            chunk = rest[i * (per_fat - 1):(i + 1) * (per_fat - 1)]
            chunk += [FREE] * (per_fat - 1 - len(chunk))
            nxt = difat_sectors[i + 1] if i + 1 < len(difat_sectors) else END
            put(s, struct.pack('<%dI' % per_fat, *(chunk + [nxt])))
        header = bytearray(512)
        header[0:8] = bytes.fromhex('D0CF11E0A1B11AE1')
        struct.pack_into('<HHHHH', header, 0x18, 0x3E, 3 if self.shift == 9 else 4, 0xFFFE, self.shift, 6)
        struct.pack_into('<IIII', header, 0x28, directory_count if self.shift != 9 else 0, fat_count,
                         placed['dir'][0][0], 0)
        struct.pack_into('<IIIII', header, 0x38, CUTOFF, placed['minifat'][0][0] if minifat_bytes else END,
                         len(placed['minifat'][0]) if minifat_bytes else 0,
                         difat_sectors[0] if difat_sectors else END, difat_count)
        head = fat_sectors[:109] + [FREE] * (109 - min(109, fat_count))
        struct.pack_into('<109I', header, 0x4C, *head)
        out[0:512] = header
        return bytes(out)

    def _directory(self, sector_count):
        out = bytearray(sector_count * self.ss)
        for i in range(sector_count * self.ss // 128):
            struct.pack_into('<III', out, i * 128 + 0x44, FREE, FREE, FREE)
        for node in self.nodes:
            at = node.index * 128
            name = node.name.encode('utf-16-le')
            out[at:at + len(name)] = name
            size = len(node.data or b'') if node.kind != STORAGE else 0
            struct.pack_into('<HBBIII', out, at + 0x40, len(name) + 2, node.kind, 1, node.left, node.right,
                             node.child)
            struct.pack_into('<IQ', out, at + 0x74, node.start if node.kind != STORAGE else 0, size)
        return bytes(out)


def streams_of(children, prefix=''):
    for node in children:
        path = prefix + node.name
        if node.children is None:
            yield path, node.data
        else:
            yield from streams_of(node.children, path + '/')


def check_with_olefile(data, children, damaged=()):
    """Every stream reads back through olefile; the streams named in `damaged` must not."""
    import olefile
    ole = olefile.OleFileIO(io.BytesIO(data))
    for path, content in streams_of(children):
        try:
            same = ole.openstream(path).read() == content
        except Exception:
            same = False
        if same == (path in damaged):
            raise SystemExit('olefile disagrees on %s' % path)


def full_document(seed_base=0, flags=0x1200):
    """The streams of a Word file, with an embedded object holding its own WordDocument and summary."""
    return [
        Node('WordDocument', word_document(1 + seed_base, 5000, flags=flags)),
        Node('1Table', pattern(2 + seed_base, 1500)),
        Node('0Table', pattern(3 + seed_base, 700)),
        Node('Data', pattern(4 + seed_base, 70000)),
        Node('\x05SummaryInformation', pattern(5 + seed_base, 4096)),
        Node('\x05DocumentSummaryInformation', pattern(6 + seed_base, 4095)),
        Node('\x01CompObj', pattern(7 + seed_base, 100)),
        Node('ObjectPool', children=[Node('_1207591883', children=[
            Node('WordDocument', word_document(8, 800)),
            Node('\x05SummaryInformation', pattern(9, 200))])]),
    ]


def small_document(wd=None, tables=('1Table',), extra=()):
    nodes = [Node('WordDocument', wd if wd is not None else word_document(1, 1024))]
    nodes += [Node(name, pattern(2 + i, 300)) for i, name in enumerate(tables)]
    return nodes + [Node(name, pattern(9, 200)) for name in extra]


def fixtures():
    """(file name, writer, damaged streams, bytes cut off the end)."""
    loop_fat = Writer([Node('WordDocument', word_document(1, 5120)), Node('1Table', pattern(2, 300))])
    loop_fat.fat_patch.append(('WordDocument', 3, 1))
    loop_mini = Writer([Node('WordDocument', word_document(1, 5120)), Node('1Table', pattern(2, 1500))])
    loop_mini.mini_patch.append(('1Table', 5, 2))
    return [
        ('scattered.doc', Writer(full_document(), shuffle=7), (), 0),
        ('sector4096.doc', Writer(full_document(), shift=12, shuffle=11), (), 0),
        ('loop_fat.doc', loop_fat, ('WordDocument',), 0),
        ('loop_mini.doc', loop_mini, ('1Table',), 0),
        ('truncated.doc', Writer([Node('1Table', pattern(2, 300)), Node('WordDocument', word_document(1, 8192))]),
         ('WordDocument',), 5 * 512 - 100),
        ('zero_table.doc', Writer(small_document(word_document(1, 1024, flags=0x1000), ('1Table', '0Table'))),
         (), 0),
        ('no_word_document.doc', Writer([Node('1Table', pattern(2, 300)), Node('Data', pattern(3, 300))]), (), 0),
        ('encrypted_package.doc', Writer([Node('EncryptionInfo', pattern(2, 200)),
                                          Node('EncryptedPackage', pattern(3, 5000))]), (), 0),
        ('word95.doc', Writer(small_document(word_document(1, 1024, 0xA5DC, 101, 0), ())), (), 0),
        ('nfib_c0.doc', Writer(small_document(word_document(1, 1024, nfib=0xC0))), (), 0),
        ('foreign_ident.doc', Writer(small_document(word_document(1, 1024, ident=0x6100))), (), 0),
        ('encrypted_fib.doc', Writer(small_document(word_document(1, 1024, flags=0x1300))), (), 0),
        ('obfuscated_fib.doc', Writer(small_document(word_document(1, 1024, flags=0x9200))), (), 0),
        ('missing_table.doc', Writer(small_document(word_document(1, 1024, flags=0x1000))), (), 0),
        # Other writers store the stream names in their own case.
        ('case_names.doc', Writer([Node('worddocument', word_document(1, 5000)), Node('1TABLE', pattern(2, 1500)),
                                   Node('data', pattern(4, 300))]), (), 0),
    ]


def write(path, writer, damaged=(), cut=0):
    data = writer.build()
    if cut:
        data = data[:-cut]
    check_with_olefile(data, writer.root.children, damaged)
    with open(path, 'wb') as f:
        f.write(data)


def main(argv):
    if len(argv) == 3 and argv[1] == '--big':
        big = Writer([Node('WordDocument', word_document(1, 7 * 1024 * 1024)), Node('1Table', pattern(2, 300))],
                     shuffle=3)
        write(os.path.join(argv[2], 'big.doc'), big)
        return 0
    if len(argv) != 2:
        sys.exit(__doc__)
    for name, writer, damaged, cut in fixtures():
        write(os.path.join(argv[1], name), writer, damaged, cut)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
