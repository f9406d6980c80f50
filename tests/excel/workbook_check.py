#!/usr/bin/python3
"""Independent reader for the workbook tests (openpyxl).

  workbook_check.py dump FILE         prints the workbook as JSON
  workbook_check.py make-rich FILE IMG writes a workbook with content the server does not model
  workbook_check.py make-bomb FILE     a workbook whose sheet part inflates a thousandfold
"""
import json
import os
import sys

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
        sheet = {"name": ws.title, "cells": cells, "columns": {}, "images": []}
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
    import zipfile
    with zipfile.ZipFile(path) as z:
        parts = {n: z.read(n) for n in z.namelist()}
    parts["xl/worksheets/sheet1.xml"] = parts["xl/worksheets/sheet1.xml"].replace(
        b"<sheetData></sheetData>", b"<sheetData>" + b"<row/>" * (12 << 20) + b"</sheetData>")
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for n, b in parts.items():
            z.writestr(n, b)


if __name__ == "__main__":
    wr.run({"dump": lambda args: dump(args[0]),
            "make-rich": lambda args: make_rich(args[0], args[1]),
            "make-bomb": lambda args: make_bomb(args[0])}, strict=False)
