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


def image(out):
    copy_files(out, "tests/image/fixtures/*")
    # Runs, ends of line, a delta, absolute runs and the end of bitmap.
    write(out, "rle8.bmp", rle_bmp(8, 6, 8, bytes.fromhex("0401 0000 0003 01020300 0002 0201 0203 0000 0001")))
    write(out, "rle4.bmp", rle_bmp(8, 6, 4, bytes.fromhex("0412 0000 0005 312031 00 0002 0101 0130 0001")))


if __name__ == "__main__":
    target, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    {"project": project, "text": text, "workbook": workbook, "registry": registry, "image": image}[target](out)
