#!/usr/bin/python3
"""Independent reader of the image-run and evidence-file workbooks (openpyxl).

  imagerun_check.py dump FILE   prints sheets, cells, column widths and pictures as JSON
"""
import io
import json
import sys

import openpyxl


def colour(c):
    if c is None or c.type != "rgb" or c.rgb in (None, "00000000"):
        return None
    return c.rgb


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
                    "value": c.value, "bold": bool(c.font.b), "color": colour(c.font.color),
                    "fill": colour(c.fill.fgColor) if c.fill.fill_type == "solid" else None}
        widths = {k: d.width for k, d in ws.column_dimensions.items() if d.width}
        pictures = []
        for img in ws._images:
            a = img.anchor
            pictures.append({"col": a._from.col, "row": a._from.row,
                             "colOff": a._from.colOff, "rowOff": a._from.rowOff,
                             "cx": a.ext.width if a.ext is not None else None,
                             "cy": a.ext.height if a.ext is not None else None})
        sheets.append({"name": ws.title, "cells": cells, "widths": widths, "pictures": pictures})
    print(json.dumps({"sheets": sheets}, ensure_ascii=False, default=str))


if __name__ == "__main__":
    if sys.argv[1] == "dump":
        dump(sys.argv[2])
    else:
        sys.exit("unknown command")
