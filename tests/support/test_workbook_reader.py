#!/usr/bin/python3
"""The workbook reader ends the checker with the reason when it cannot read a picture,
instead of handing on a workbook that silently lost it."""
import io
import os
import subprocess
import sys
import tempfile
import unittest
import zipfile

import openpyxl
from openpyxl.drawing.image import Image
from PIL import Image as PILImage

HERE = os.path.dirname(os.path.abspath(__file__))

# Loads the workbook argv[1]; with argv[2] == "no-pil" as if Pillow were not installed.
LOADER = """
import sys
if sys.argv[2] == "no-pil":
    sys.modules["PIL"] = None
sys.path.insert(0, %r)
import workbook_reader
wb = workbook_reader.load(sys.argv[1])
print(sum(len(ws._images) for ws in wb.worksheets))
""" % HERE


def load(path, pil):
    return subprocess.run([sys.executable, "-c", LOADER, path, "pil" if pil else "no-pil"],
                          capture_output=True, text=True)


class WorkbookReaderTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.png = os.path.join(self.dir.name, "a.png")
        PILImage.new("RGB", (4, 3), "red").save(self.png)

    def tearDown(self):
        self.dir.cleanup()

    def workbook(self, name, picture=True):
        path = os.path.join(self.dir.name, name)
        wb = openpyxl.Workbook()
        wb.active["A1"] = "x"
        if picture:
            wb.active.add_image(Image(self.png), "B2")
        wb.save(path)
        return path

    def test_pictures_read_with_pillow(self):
        r = load(self.workbook("p.xlsx"), pil=True)
        self.assertEqual((r.returncode, r.stdout.strip()), (0, "1"), r.stderr)

    def test_without_pillow_a_workbook_with_pictures_fails_with_the_reason(self):
        r = load(self.workbook("p.xlsx"), pil=False)
        self.assertNotEqual(r.returncode, 0, r.stdout)
        self.assertIn("python3-pil", r.stderr)

    def test_without_pillow_a_workbook_without_pictures_reads(self):
        r = load(self.workbook("t.xlsx", picture=False), pil=False)
        self.assertEqual((r.returncode, r.stdout.strip()), (0, "0"), r.stderr)

    def test_an_unreadable_picture_fails_with_the_reason(self):
        good = self.workbook("p.xlsx")
        bad = os.path.join(self.dir.name, "bad.xlsx")
        with zipfile.ZipFile(good) as zin, zipfile.ZipFile(bad, "w") as zout:
            for n in zin.namelist():
                zout.writestr(n, b"not a picture" if n.startswith("xl/media/") else zin.read(n))
        r = load(bad, pil=True)
        self.assertNotEqual(r.returncode, 0, r.stdout)
        self.assertIn("cannot read the pictures", r.stderr)


if __name__ == "__main__":
    unittest.main()
