#!/usr/bin/python3
"""Independent reader of the image-run and evidence-file workbooks (openpyxl).

  imagerun_check.py dump FILE   prints sheets, cells, column widths and pictures as JSON
"""
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import workbook_reader as wr  # noqa: E402


def dump(path):
    wb = wr.load(path)
    sheets = []
    for ws in wb.worksheets:
        cells = wr.cells(ws, lambda c: {
            "value": c.value, "bold": bool(c.font.b), "color": wr.colour(c.font.color), "fill": wr.fill(c)})
        widths = {k: d.width for k, d in ws.column_dimensions.items() if d.width}
        pictures = [dict(wr.picture(img), data=wr.picture_bytes(img)) for img in ws._images]
        sheets.append({"name": ws.title, "cells": cells, "widths": widths, "pictures": pictures})
    print(json.dumps({"sheets": sheets}, ensure_ascii=False, default=str))


if __name__ == "__main__":
    wr.run({"dump": lambda args: dump(args[0])})
