"""What the tests' workbook readers and makers share (openpyxl).

A script imports it from its own location:

    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
    import workbook_reader
"""
import io
import sys
import warnings
import zipfile

import openpyxl
from openpyxl.drawing.image import PILImage


def colour(c):
    """A colour's "AARRGGBB" text, or None when it is not an RGB colour or unset."""
    if c is None or c.type != "rgb" or c.rgb in (None, "00000000"):
        return None
    return c.rgb


def fill(c):
    """The cell's solid fill colour, or None."""
    return colour(c.fill.fgColor) if c.fill.fill_type == "solid" else None


def unstyled_empty(c):
    return c.value is None and not c.has_style


def load(path):
    """The workbook read as bytes, so that any extension (".xls" too) works.
    Ends the script with the reason when a picture cannot be read: openpyxl
    drops such pictures silently (all of them when Pillow is missing)."""
    with open(path, "rb") as f:
        data = f.read()
    if not PILImage and _has_pictures(data):
        sys.exit(f"cannot read the pictures of {path}: Pillow (python3-pil) is not installed")
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        wb = openpyxl.load_workbook(io.BytesIO(data))
    for w in caught:
        if w.filename.replace("\\", "/").endswith("openpyxl/reader/drawings.py"):
            sys.exit(f"cannot read the pictures of {path}: {w.message}")
    return wb


def _has_pictures(data):
    with zipfile.ZipFile(io.BytesIO(data)) as z:
        return any(n.startswith("xl/media/") for n in z.namelist())


def make(path, names, name_in_a1=False):
    """Writes a workbook with these sheets, as bytes; with name_in_a1 each A1 holds its sheet's name."""
    wb = openpyxl.Workbook()
    wb.active.title = names[0]
    for name in names[1:]:
        wb.create_sheet(name)
    if name_in_a1:
        for ws in wb.worksheets:
            ws["A1"] = ws.title
    out = io.BytesIO()
    wb.save(out)
    with open(path, "wb") as f:
        f.write(out.getvalue())


def cells(ws, describe, skip=unstyled_empty):
    """The sheet's cells by coordinate, each as describe(cell), but those skip(cell) passes over."""
    found = {}
    for row in ws.iter_rows():
        for c in row:
            if skip(c):
                continue
            found[c.coordinate] = describe(c)
    return found


def picture_bytes(img):
    """A picture's embedded file, base64-encoded."""
    import base64
    return base64.b64encode(img._data()).decode("ascii")


def picture(img):
    """A picture's anchor: its top-left cell, the offsets in it and its extent."""
    a = img.anchor
    return {"col": a._from.col, "row": a._from.row, "colOff": a._from.colOff, "rowOff": a._from.rowOff,
            "cx": a.ext.width if a.ext is not None else None,
            "cy": a.ext.height if a.ext is not None else None}


def run(commands, strict=True):
    """Runs the command sys.argv[1] names on the list of arguments after it;
    an unknown one ends with "unknown command" when strict, else does nothing."""
    command = commands.get(sys.argv[1])
    if command is not None:
        command(sys.argv[2:])
    elif strict:
        sys.exit("unknown command")
