#!/usr/bin/python3
"""Independent reader for the workbook tests (openpyxl).

  workbook_check.py dump FILE         prints the workbook as JSON
  workbook_check.py make-rich FILE IMG writes a workbook with content the server does not model
  workbook_check.py make-bomb FILE     a workbook whose sheet part inflates a thousandfold
  workbook_check.py make-padded FILE N a workbook with N more parts of 16 MiB of one repeated byte
"""
import json
import os
import struct
import sys
import zipfile
import zlib

import openpyxl
from openpyxl.drawing.image import Image
from openpyxl.workbook.defined_name import DefinedName

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import workbook_reader as wr  # noqa: E402


def dump(path):
    wb = wr.load(path)
    out = {"sheets": [], "active": wb.index(wb.active),
           "definedNames": sorted(d.name for d in wb.defined_names.definedName)}
    for ws in wb.worksheets:
        cells = wr.cells(ws, lambda c: {
            "value": c.value, "type": c.data_type, "bold": bool(c.font.b),
            "color": wr.colour(c.font.color), "fill": wr.fill(c), "format": c.number_format})
        sheet = {"name": ws.title, "cells": cells, "columns": {}, "images": [],
                 "selected": bool(ws.sheet_view.tabSelected)}
        for key, dim in ws.column_dimensions.items():
            if dim.width:
                sheet["columns"][key] = {"min": dim.min, "max": dim.max, "width": dim.width}
        for img in ws._images:
            sheet["images"].append(dict(wr.picture(img), format=img.format, pixels=[img.width, img.height]))
        out["sheets"].append(sheet)
    print(json.dumps(out, ensure_ascii=False))


def make_rich(path, image):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Data"
    ws["A1"] = 2
    ws["A2"] = "=A1*21"
    ws["B1"] = "bold"
    ws["B1"].font = openpyxl.styles.Font(bold=True, italic=True)
    ws.add_image(Image(image), "C3")
    wb.defined_names.append(DefinedName("Answer", attr_text="Data!$A$2"))
    other = wb.create_sheet("Notes")
    other["A1"] = "kept"
    wb.save(path)


def make_bomb(path):
    wb = openpyxl.Workbook()
    wb.save(path)
    with zipfile.ZipFile(path) as z:
        parts = {n: z.read(n) for n in z.namelist()}
    parts["xl/worksheets/sheet1.xml"] = parts["xl/worksheets/sheet1.xml"].replace(
        b"<sheetData></sheetData>", b"<sheetData>" + b"<row/>" * (12 << 20) + b"</sheetData>")
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for n, b in parts.items():
            z.writestr(n, b)


def deflated(data):
    c = zlib.compressobj(9, zlib.DEFLATED, -15)
    return c.compress(data) + c.flush()


def make_padded(path, count):
    """Written by hand, so that the padding is deflated once, not once per part."""
    wb = openpyxl.Workbook()
    wb.save(path)
    with zipfile.ZipFile(path) as z:
        entries = [(n, z.read(n)) for n in z.namelist()]
    entries = [(n, zlib.crc32(b), deflated(b), len(b)) for n, b in entries]
    blob = b"A" * (16 << 20)
    pad = (zlib.crc32(blob), deflated(blob), len(blob))
    entries += [("xl/media/pad%d.bin" % i,) + pad for i in range(count)]
    with open(path, "wb") as f:
        central = b""
        for name, crc, packed, size in entries:
            n = name.encode()
            central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, 8, 0, 0x21, crc, len(packed), size,
                                   len(n), 0, 0, 0, 0, 0, f.tell()) + n
            f.write(struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, 8, 0, 0x21, crc, len(packed), size, len(n), 0) + n)
            f.write(packed)
        start = f.tell()
        f.write(central)
        f.write(struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(entries), len(entries), len(central), start, 0))


if __name__ == "__main__":
    wr.run({"dump": lambda args: dump(args[0]),
            "make-rich": lambda args: make_rich(args[0], args[1]),
            "make-bomb": lambda args: make_bomb(args[0]),
            "make-padded": lambda args: make_padded(args[0], int(args[1]))}, strict=False)
