#!/usr/bin/python3
"""Writes the seed corpus of one fuzz target from the tests' fixtures.

usage: make_seeds.py TARGET OUTDIR   (TARGET: project, text, workbook, registry, image)
"""
import glob
import io
import os
import re
import struct
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def write(out, name, data):
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)


def copy_files(out, pattern, prefix=b""):
    for path in sorted(glob.glob(os.path.join(ROOT, pattern), recursive=True)):
        with open(path, "rb") as f:
            write(out, os.path.basename(path), prefix + f.read())


def raw_strings(path):
    """The C++ raw string literals uR"(...)" of a source file."""
    with open(path, encoding="utf-8") as f:
        return re.findall(r'uR"\((.*?)\)"', f.read(), re.S)


def project(out):
    copy_files(out, "tests/project/fixtures/*.mbxproj")
    # One of every element, as the writer lays them out.
    full = """<?xml version="1.0" encoding="Shift_JIS" standalone="yes"?>\r
<MBXPROJECTS>\r
  <ProjectSet>\r
    <ProjectDirectory>C:\\work</ProjectDirectory>\r
    <ProjectName>p</ProjectName>\r
    <ExtensionSet><Txts>csv:txt</Txts><Imgs>bmp:png</Imgs><TxtNone>0</TxtNone></ExtensionSet>\r
  </ProjectSet>\r
  <TextSets>\r
    <TextSet><CD>TXT00001</CD><Name>設定～①&#128512;</Name><FileType>1</FileType><SampleRow>3</SampleRow>\r
      <TitleRow>2</TitleRow><QuotationMarks>0</QuotationMarks><DelimiterID>4</DelimiterID><Delimiter>&#9;</Delimiter>\r
      <Fixedlengthinfo><Longs>3</Longs><Longs>-10</Longs></Fixedlengthinfo>\r
      <Exclusioninfo><Regular>^&lt;a&gt;&amp;$</Regular><SettingType>1</SettingType><StartNo>-2</StartNo>\r
        <Len>3</Len><COLNO>4</COLNO><MEMO>メモ&#13;\n二行目</MEMO></Exclusioninfo>\r
    </TextSet>\r
  </TextSets>\r
  <ImageSet>\r
    <ImageCommonSet><SetRect><Taisyo>-1</Taisyo><RECT><LEFT>1</LEFT><TOP>2</TOP><RIGHT>3</RIGHT><BOTTOM>4</BOTTOM></RECT></SetRect></ImageCommonSet>\r
    <ImageIndividualSets><ImageIndividualSet><CD>IMG00001</CD><Name>画像</Name>\r
      <SetRect><Taisyo>1</Taisyo><RECT><LEFT>0</LEFT><TOP>0</TOP><RIGHT>640</RIGHT><BOTTOM>480</BOTTOM></RECT></SetRect>\r
    </ImageIndividualSet></ImageIndividualSets>\r
  </ImageSet>\r
  <FileIndividualSets><FileIndividualSet><FileName>sub/a.txt</FileName><IndividualSetCD>TXT00001</IndividualSetCD>\r
    <EvidenceString1>e1</EvidenceString1><EvidenceString2>e2</EvidenceString2><IMGComSetFlas>1</IMGComSetFlas>\r
  </FileIndividualSet></FileIndividualSets>\r
</MBXPROJECTS>\r
"""
    write(out, "full.mbxproj", full.encode("cp932"))


def text(out):
    copy_files(out, "tests/textline/cases/*.txt")


def workbook(out):
    copy_files(out, "tests/**/*.xlsx")
    import openpyxl
    from openpyxl.styles import Font, PatternFill

    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = "結果"
    sheet["A1"] = "見出し"
    sheet["A1"].font = Font(bold=True, color="FF0000")
    sheet["B2"] = 12.5
    sheet["B2"].number_format = "0.00"
    sheet["C3"].fill = PatternFill("solid", fgColor="C5D9F1")
    sheet.column_dimensions["A"].width = 30
    book.create_sheet("Sheet2")["A1"] = "=1+1"
    data = io.BytesIO()
    book.save(data)
    write(out, "openpyxl.xlsx", data.getvalue())


def registry(out):
    scripts = raw_strings(os.path.join(ROOT, "library/server/Scripts.cpp"))
    scripts += raw_strings(os.path.join(ROOT, "tests/com/RegistryTest.cpp"))
    for i, script in enumerate(scripts):
        write(out, "script-%02d" % i, b"\x01" + script.encode("utf-8"))
    hive = ("MOBRIX registry 1\nK\nK\tCLSID\nK\tCLSID\t{FC41EBA0-AACD-4E41-9ED3-688E69C0CD12}\n"
            "V\t\ts\tMBXProjectData Class\nV\tAppID\ts\t{492A1257-2D6A-4E58-925D-6FCF8DE4B65E}\n"
            "K\tCLSID\t{FC41EBA0-AACD-4E41-9ED3-688E69C0CD12}\tInprocServer32\nV\t\ts\t/lib/libVelmora.so\n"
            "V\tThreadingModel\ts\tBoth\nK\tSoftware\tKORVANE\nV\tApplicationLook\td\t215\n"
            "V\tescaped\\tname\ts\tline\\none\\\\two\\r\n")
    write(out, "hive", b"\x00" + hive.encode("utf-8"))


def rle_bmp(width, height, bits, rle):
    """A BMP whose pixels are the run-length data `rle` (BI_RLE8 or BI_RLE4), four colours."""
    offset = 14 + 40 + 16
    head = b"BM" + struct.pack("<IIII", offset + len(rle), 0, offset, 40)
    info = struct.pack("<iiHHIIiiII", width, height, 1, bits, 1 if bits == 8 else 2, len(rle), 2835, 2835, 4, 0)
    palette = bytes.fromhex("1e140a00 0000ff00 00ff0000 ff000000")
    return head + info + palette + rle


def lzw(indexes, min_size):
    """GIF's LZW data of `indexes`: the code size, then sub-blocks of codes (a clear code first and whenever the
    table is full), then the empty sub-block."""
    clear = 1 << min_size
    codes, bits, count = bytearray(), 0, 0
    size, next_code, table = min_size + 1, clear + 2, {}

    def put(code):
        nonlocal bits, count
        bits |= code << count
        count += size
        while count >= 8:
            codes.append(bits & 0xFF)
            bits >>= 8
            count -= 8

    put(clear)
    prefix = None
    for index in indexes:
        if prefix is None:
            prefix = index
        elif (prefix, index) in table:
            prefix = table[prefix, index]
        else:
            put(prefix)
            if next_code < 4096:
                table[prefix, index] = next_code
                next_code += 1
                if next_code > 1 << size and size < 12:
                    size += 1
            else:
                put(clear)
                size, next_code, table = min_size + 1, clear + 2, {}
            prefix = index
    if prefix is not None:
        put(prefix)
        if next_code == 1 << size and size < 12:  # the entry the decoder makes of the last code
            size += 1
    put(clear + 1)
    if count:
        codes.append(bits & 0xFF)
    blocks = b"".join(bytes([len(codes[at:at + 255])]) + codes[at:at + 255] for at in range(0, len(codes), 255))
    return bytes([min_size]) + blocks + b"\0"


def gif(screen, frame, indexes, global_table=(), local_table=(), background=0, transparent=None, interlaced=False,
        frames=1):
    """A GIF of `frames` frames at `frame` (left, top, width, height) on `screen` (width, height), each of
    `indexes` (row by row); colour tables of 0xRRGGBB colours, 2, 4 ... 256 of them or none."""

    def table_flags(table):
        return 0x80 | (len(table).bit_length() - 2) if table else 0

    def colours(table):
        return b"".join(struct.pack(">I", rgb)[1:] for rgb in table)

    left, top, width, height = frame
    rows = [indexes[row * width:(row + 1) * width] for row in range(height)]
    if interlaced:
        rows = [rows[row] for first, step in ((0, 8), (4, 8), (2, 4), (1, 2)) for row in range(first, height, step)]
    data = lzw([index for row in rows for index in row], 8)
    out = b"GIF89a" + struct.pack("<HHBBB", *screen, table_flags(global_table), background, 0) + colours(global_table)
    for _ in range(frames):
        if transparent is not None:
            out += b"!\xf9\x04" + struct.pack("<BHB", 1, 0, transparent) + b"\0"
        out += b"," + struct.pack("<HHHHB", left, top, width, height, table_flags(local_table) | (0x40 * interlaced))
        out += colours(local_table) + data
    return out + b";"


def image(out):
    copy_files(out, "tests/image/fixtures/*")
    # Runs, ends of line, a delta, absolute runs and the end of bitmap.
    write(out, "rle8.bmp", rle_bmp(8, 6, 8, bytes.fromhex("0401 0000 0003 01020300 0002 0201 0203 0000 0001")))
    write(out, "rle4.bmp", rle_bmp(8, 6, 4, bytes.fromhex("0412 0000 0005 312031 00 0002 0101 0130 0001")))
    # GIFs of every shape of a first frame on its screen.
    colours, other = [0x0A141E, 0xFF0000, 0x00FF00, 0x0000FF], [0x112233, 0x445566, 0x778899, 0xAABBCC]
    pixels = [(x * y + x // 3 + y) % 4 for y in range(24) for x in range(24)]
    for name, screen, frame, tables, more in [
        ("the-screen", (24, 24), (0, 0, 24, 24), (colours, ()), {}),
        ("smaller", (40, 30), (0, 0, 24, 24), (colours, ()), {"background": 2}),
        ("offset-own-table", (40, 30), (10, 4, 24, 24), (colours, other), {"background": 1}),
        ("offset-own-table-only", (40, 30), (10, 4, 24, 24), ((), other), {}),
        ("larger", (16, 12), (0, 0, 24, 24), (colours, ()), {}),
        ("larger-offset-interlaced", (30, 20), (12, 5, 24, 24), (colours, ()), {"interlaced": True}),
        ("empty", (40, 30), (3, 2, 0, 0), (colours, other), {"background": 3}),
        ("no-table", (40, 30), (10, 4, 24, 24), ((), ()), {}),
        ("transparent-offset", (40, 30), (10, 4, 24, 24), (colours, ()), {"transparent": 1}),
        ("screen-0", (0, 0), (10, 4, 24, 24), (colours, ()), {}),
        ("two-frames-offset", (40, 30), (10, 4, 24, 24), (colours, other), {"frames": 2}),
    ]:
        write(out, "gif-%s.gif" % name, gif(screen, frame, pixels[:frame[2] * frame[3]], *tables, **more))


if __name__ == "__main__":
    target, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    {"project": project, "text": text, "workbook": workbook, "registry": registry, "image": image}[target](out)
