#!/usr/bin/env python3
"""Prints the FIB fields that the DOC reader keeps, one "name value" line each, for a Word 97-2003 file.

    dump_doc_fib.py FILE.doc

The WordDocument stream is taken with olefile and the fields are unpacked with struct, so the output is an
independent reading of the same bytes.
"""
import struct
import sys

import olefile

# (name, offset) of the 4-byte fields, in the order of the FIB.
FIELDS = [('fcMin', 0x18), ('fcMac', 0x1C), ('ccpText', 0x4C), ('ccpFtn', 0x50), ('ccpHdd', 0x54),
          ('ccpAtn', 0x5C), ('ccpEdn', 0x60), ('ccpTxbx', 0x64), ('ccpHdrTxbx', 0x68)]
for name, offset in [('Stshf', 0xA2), ('PlcfSed', 0xCA), ('PlcfHdd', 0xF2), ('PlcfBteChpx', 0xFA),
                     ('PlcfBtePapx', 0x102), ('SttbfFfn', 0x112), ('Dop', 0x192), ('Clx', 0x1A2),
                     ('PlcSpaMom', 0x1DA), ('PlcSpaHdr', 0x1E2), ('DggInfo', 0x22A), ('PlcftxbxTxt', 0x25A),
                     ('PlcfHdrtxbxTxt', 0x26A), ('PlfLst', 0x2E2), ('PlfLfo', 0x2EA)]:
    FIELDS += [('fc' + name, offset), ('lcb' + name, offset + 4)]


def main(path):
    data = olefile.OleFileIO(path).openstream('WordDocument').read()
    flags, = struct.unpack_from('<H', data, 0x0A)
    print('FWhichTableStream', 1 if flags & 0x0200 else 0)
    for name, offset in FIELDS:
        print(name, struct.unpack_from('<I', data, offset)[0])


if __name__ == '__main__':
    main(sys.argv[1])
