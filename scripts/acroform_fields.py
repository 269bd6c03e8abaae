#!/usr/bin/python3
"""Prints the AcroForm fields of a PDF as another reader sees them, one line per field, tab-separated.

  acroform_fields.py qpdf FILE   object number, full name, type, flags, value, default value, quadding,
                                 appearance state and alternative name of every widget, from qpdf --json
  acroform_fields.py pypdf FILE  full name and value of every field, from pypdf's PdfReader.get_fields()

Values print as /Name for names, the text for strings, "-" when absent. Tabs, line ends and backslashes in
texts are escaped as \\t, \\r, \\n and \\\\. Used by tests/pdf/model/kwvPDFormFieldCorpus_test.cpp.
"""
import json
import subprocess
import sys


def escape(text):
    return text.replace("\\", "\\\\").replace("\t", "\\t").replace("\r", "\\r").replace("\n", "\\n")


def qpdf_value(value):
    if value is None:
        return "-"
    if isinstance(value, list):
        return "[" + ",".join(qpdf_value(v) for v in value) + "]"
    if isinstance(value, str) and value.startswith("u:"):
        return escape(value[2:])
    if isinstance(value, str) and value.startswith("b:"):
        return escape(bytes.fromhex(value[2:]).decode("latin-1"))
    return escape(str(value))


def from_qpdf(path):
    out = subprocess.run(["qpdf", "--json", "--json-key=acroform", path], capture_output=True, check=False)
    for field in json.loads(out.stdout)["acroform"]["fields"]:
        annotation = field.get("annotation", {})
        print("\t".join([field["object"].split()[0], escape(field["fullname"]), field["fieldtype"] or "-",
                         str(field["fieldflags"]), qpdf_value(field["value"]), qpdf_value(field["defaultvalue"]),
                         str(field["quadding"]), annotation.get("appearancestate") or "-",
                         escape(field.get("alternativename") or "")]))


def from_pypdf(path):
    from pypdf import PdfReader
    for name, field in (PdfReader(path).get_fields() or {}).items():
        value = field.get("/V")
        print(escape(name) + "\t" + ("-" if value is None else escape(str(value))))


if __name__ == "__main__":
    {"qpdf": from_qpdf, "pypdf": from_pypdf}[sys.argv[1]](sys.argv[2])
