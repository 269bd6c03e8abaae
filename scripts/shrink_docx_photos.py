#!/usr/bin/env python3
"""shrink_docx_photos.py IN.docx OUT.docx: the same word file with every JPEG part (word/media/*.jpg,
*.jpeg) replaced by an 8 x 8 grey JPEG (made by cjpeg), so that the time of writing a document's photos can
be told from the time of its pages."""
import subprocess
import sys
import zipfile


def tiny_jpeg():
    ppm = b"P6\n8 8\n255\n" + bytes((128, 128, 128)) * 64
    return subprocess.run(["cjpeg", "-quality", "80"], input=ppm, check=True, capture_output=True).stdout


def main(source, target):
    jpeg = tiny_jpeg()
    with zipfile.ZipFile(source) as zin, zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED) as zout:
        for item in zin.infolist():
            data = zin.read(item.filename)
            name = item.filename.lower()
            if name.startswith("word/media/") and name.endswith((".jpg", ".jpeg")):
                data = jpeg
            zout.writestr(item, data)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
