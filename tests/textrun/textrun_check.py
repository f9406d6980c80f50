#!/usr/bin/python3
"""Independent reader and maker of workbooks for the text-run tests (openpyxl).

  textrun_check.py make FILE SHEET...   writes a workbook with these sheets
  textrun_check.py dump FILE            prints the workbook as JSON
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
            "color": wr.colour(c.font.color), "format": c.number_format},
            skip=lambda c: c.value is None and c.number_format == "General")
        widths = sorted({d.width for d in ws.column_dimensions.values() if d.width})
        sheets.append({"name": ws.title, "cells": cells, "widths": widths,
                       "defaultWidth": ws.sheet_format.defaultColWidth})
    print(json.dumps({"active": wb.active.title, "sheets": sheets}, ensure_ascii=False, default=str))


if __name__ == "__main__":
    wr.run({"make": lambda args: wr.make(args[0], args[1:]), "dump": lambda args: dump(args[0])})
