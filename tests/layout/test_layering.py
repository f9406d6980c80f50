#!/usr/bin/python3
"""The library's folders build on one another in one direction:
common <- model <- engine <- server. No folder includes one above it."""
import os
import re
import sys
import unittest

LIBRARY = os.path.join(sys.argv.pop(1) if len(sys.argv) > 1 else ".", "library")
ORDER = ["common", "model", "engine", "server"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/', re.M)


def upward_includes():
    found = []
    for level, area in enumerate(ORDER):
        for root, _, files in os.walk(os.path.join(LIBRARY, area)):
            for name in files:
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(root, name)
                with open(path, encoding="utf-8") as f:
                    for top in INCLUDE.findall(f.read()):
                        if top in ORDER and ORDER.index(top) > level:
                            found.append(f"{os.path.relpath(path, LIBRARY)} includes {top}/")
    return found


class LayeringTest(unittest.TestCase):
    def test_the_library_has_its_four_areas(self):
        self.assertEqual(sorted(d for d in os.listdir(LIBRARY) if os.path.isdir(os.path.join(LIBRARY, d))),
                         sorted(ORDER))

    def test_no_folder_includes_one_above_it(self):
        self.assertEqual(upward_includes(), [])


if __name__ == "__main__":
    unittest.main()
