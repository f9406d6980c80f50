#!/usr/bin/python3
"""Independent reader and maker of workbooks for the text-run tests (openpyxl).

  textrun_check.py make FILE SHEET...   writes a workbook with these sheets
  textrun_check.py dump FILE            prints the workbook as JSON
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
                if c.value is None and c.number_format == "General":
                    continue
                cells[c.coordinate] = {
                    "value": c.value, "type": c.data_type, "bold": bool(c.font.b),
                    "color": colour(c.font.color), "format": c.number_format}
        widths = sorted({d.width for d in ws.column_dimensions.values() if d.width})
        sheets.append({"name": ws.title, "cells": cells, "widths": widths,
                       "defaultWidth": ws.sheet_format.defaultColWidth})
    print(json.dumps({"active": wb.active.title, "sheets": sheets}, ensure_ascii=False, default=str))


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2], sys.argv[3:])
    elif sys.argv[1] == "dump":
        dump(sys.argv[2])
    else:
        sys.exit("unknown command")
