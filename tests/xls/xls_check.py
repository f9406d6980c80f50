#!/usr/bin/python3
"""Independent reader and maker of workbooks for the Excel layer tests (openpyxl).

  xls_check.py make FILE SHEET...   writes a workbook with these sheets (each A1 = its name)
  xls_check.py dump FILE            prints sheet names and cells as JSON
Files are written and read as bytes, so that any extension (".xls" too) works.
"""
import io
import json
import sys

import openpyxl


def colour(c):
    if c is None or c.type != "rgb" or c.rgb in (None, "00000000"):
        return None
    return c.rgb


def make(path, names):
    wb = openpyxl.Workbook()
    wb.active.title = names[0]
    for name in names[1:]:
        wb.create_sheet(name)
    for ws in wb.worksheets:
        ws["A1"] = ws.title
    out = io.BytesIO()
    wb.save(out)
    with open(path, "wb") as f:
        f.write(out.getvalue())


def dump(path):
    with open(path, "rb") as f:
        wb = openpyxl.load_workbook(io.BytesIO(f.read()))
    sheets = []
    for ws in wb.worksheets:
        cells = {}
        for row in ws.iter_rows():
            for c in row:
                if c.value is None and not c.has_style:
                    continue
                cells[c.coordinate] = {
                    "value": c.value, "type": c.data_type, "bold": bool(c.font.b),
                    "color": colour(c.font.color),
                    "fill": colour(c.fill.fgColor) if c.fill.fill_type == "solid" else None}
        sheets.append({"name": ws.title, "cells": cells})
    print(json.dumps({"sheets": sheets}, ensure_ascii=False, default=str))


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2], sys.argv[3:])
    elif sys.argv[1] == "dump":
        dump(sys.argv[2])
    else:
        sys.exit("unknown command")
