#!/usr/bin/python3
"""Independent reader and maker of workbooks for the Excel layer tests (openpyxl).

  xls_check.py make FILE SHEET...   writes a workbook with these sheets (each A1 = its name)
  xls_check.py dump FILE            prints sheet names and cells as JSON
Files are written and read as bytes, so that any extension (".xls" too) works.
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
            "value": c.value, "type": c.data_type, "bold": bool(c.font.b),
            "color": wr.colour(c.font.color), "fill": wr.fill(c)})
        sheets.append({"name": ws.title, "cells": cells})
    print(json.dumps({"sheets": sheets}, ensure_ascii=False, default=str))


if __name__ == "__main__":
    wr.run({"make": lambda args: wr.make(args[0], args[1:], name_in_a1=True), "dump": lambda args: dump(args[0])})
