#!/usr/bin/env python3
"""IDL compiler: reads a MIDL file and writes, into the output folder,
  <lib>_h.h    abstract interfaces, identifiers, enums, structs
  <lib>_i.cpp  identifier constants and the IDispatch type tables
  <lib>.tlh    #import-style wrapper declarations
where <lib> is the name of the IDL's library block.

Usage: midl.py <file.idl> <output folder>
A file is rewritten only when its content changes.
"""

import os
import sys

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import gen_dispatch  # noqa: E402
import gen_header  # noqa: E402
import gen_tlh  # noqa: E402
from idlparse import IdlError, parse  # noqa: E402


def _write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, path)


def compile_idl(idl_path, out_dir):
    with open(idl_path, encoding="utf-8") as f:
        text = f.read()
    source = os.path.basename(idl_path)
    idl = parse(text, idl_path)
    lib = idl.library.name
    header = f"{lib}_h.h"
    outputs = {
        header: gen_header.generate(idl, source),
        f"{lib}_i.cpp": gen_dispatch.generate(idl, source, header),
        f"{lib}.tlh": gen_tlh.generate(idl, source),
    }
    os.makedirs(out_dir, exist_ok=True)
    for name, content in outputs.items():
        _write_if_changed(os.path.join(out_dir, name), content)


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        compile_idl(argv[1], argv[2])
    except IdlError as e:
        print(f"error: {e}", file=sys.stderr)
        return 1
    except OSError as e:
        print(f"error: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
