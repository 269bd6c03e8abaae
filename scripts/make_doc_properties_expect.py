#!/usr/bin/python3
"""Writes tests/data/readers/doc_properties.txt: the document information of every Word 97-2003 file of the
corpus as python3-olefile reads it, for kwDOCDocumentInfo_test.

    make_doc_properties_expect.py [CORPUS_DIR]     (default /work/shared/corpus)

One line per file and non-empty field: "NAME<TAB>field<TAB>value", the fields named as the reader's setters
(Title, Subject, Author, KeyWords, Comments, LastModifiedBy, Revision, LastPrinted, Created, Modified,
Category, Creator, Language, Version). Files olefile cannot open, or that have neither property stream, give
no lines. Dates are written as year-month-dayThh:mm:ssZ. get_metadata() numbers the document summary
properties after 24 one too low, so Language (28) and Version (29) are taken by id from the stream itself.
"""
import datetime
import os
import sys

import olefile

SUMMARY = [('title', 'Title'), ('subject', 'Subject'), ('author', 'Author'), ('keywords', 'KeyWords'),
           ('comments', 'Comments'), ('last_saved_by', 'LastModifiedBy'), ('revision_number', 'Revision'),
           ('last_printed', 'LastPrinted'), ('create_time', 'Created'), ('last_saved_time', 'Modified')]
DOCUMENT_SUMMARY = [('category', 'Category'), ('company', 'Creator')]
DOCUMENT_SUMMARY_BY_ID = [(28, 'Language'), (29, 'Version')]
FILETIME_ORIGIN = datetime.datetime(1601, 1, 1)


def text(value, codepage):
    if isinstance(value, bytes):
        if codepage == 1200:
            return value.decode('utf-16-le', 'replace').split('\0')[0]
        encoding = 'utf-8' if codepage == 65001 else f'cp{codepage or 1252}'
        try:
            return value.split(b'\0')[0].decode(encoding, 'replace')
        except LookupError:
            return value.split(b'\0')[0].decode('cp1252', 'replace')
    if isinstance(value, datetime.datetime):
        return value.strftime('%Y-%m-%dT%H:%M:%SZ') if value != FILETIME_ORIGIN else '1601-01-01T00:00:00Z'
    return None


def fields(path):
    ole = olefile.OleFileIO(path)
    meta = ole.get_metadata()
    out = []
    for attribute, field in SUMMARY:
        value = text(getattr(meta, attribute), meta.codepage)
        if value:
            out.append((field, value))
    for attribute, field in DOCUMENT_SUMMARY:
        value = text(getattr(meta, attribute), meta.codepage_doc)
        if value:
            out.append((field, value))
    if ole.exists('\x05DocumentSummaryInformation'):
        properties = ole.getproperties('\x05DocumentSummaryInformation', convert_time=True)
        for pid, field in DOCUMENT_SUMMARY_BY_ID:
            value = text(properties.get(pid), meta.codepage_doc)
            if value:
                out.append((field, value))
    return out


def main(argv):
    corpus = argv[1] if len(argv) > 1 else '/work/shared/corpus'
    folder = os.path.join(corpus, 'doc')
    lines = []
    for name in sorted(os.listdir(folder)):
        try:
            found = fields(os.path.join(folder, name))
        except Exception:  # not a compound file, or damaged beyond olefile
            continue
        for field, value in found:
            value = value.replace('\t', ' ').replace('\r', ' ').replace('\n', ' ')
            lines.append(f'{name}\t{field}\t{value}')
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'data', 'readers',
                       'doc_properties.txt')
    with open(out, 'w', encoding='utf-8') as f:
        f.write('\n'.join(lines) + '\n')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
