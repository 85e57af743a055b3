#!/usr/bin/env python3
"""Reads an exported spreadsheet back and prints it as JSON, for the tests.

planilha.py xlsx FILE: sheet name, frozen cell, merged ranges, column widths and every cell's
value, type, number format and fill, as openpyxl reads them.
planilha.py csv FILE: whether the file starts with the UTF-8 BOM, and its rows as Python's csv
module reads them with ';' between cells.
"""
import csv
import datetime
import json
import sys


def xlsx(path):
    import openpyxl
    from openpyxl.utils import get_column_letter

    book = openpyxl.load_workbook(path)
    sheet = book.worksheets[0]
    rows = []
    for line in sheet.iter_rows():
        cells = []
        for c in line:
            value = c.value
            if isinstance(value, (datetime.datetime, datetime.date)):
                value = value.isoformat()
            fill = None
            if c.fill is not None and c.fill.fill_type == "solid":
                fill = str(c.fill.fgColor.rgb)[-6:]
            cells.append({"v": value, "t": c.data_type, "f": c.number_format, "fill": fill,
                          "bold": bool(c.font and c.font.b)})
        rows.append(cells)
    widths = {}
    for i in range(1, sheet.max_column + 1):
        letter = get_column_letter(i)
        if letter in sheet.column_dimensions:
            widths[letter] = sheet.column_dimensions[letter].width
    return {"sheet": sheet.title, "freeze": sheet.freeze_panes,
            "merged": sorted(str(r) for r in sheet.merged_cells.ranges),
            "widths": widths, "rows": rows}


def csvfile(path):
    with open(path, "rb") as f:
        bom = f.read(3) == b"\xef\xbb\xbf"
    with open(path, newline="", encoding="utf-8-sig") as f:
        rows = list(csv.reader(f, delimiter=";"))
    return {"bom": bom, "rows": rows}


if __name__ == "__main__":
    kind, path = sys.argv[1], sys.argv[2]
    out = xlsx(path) if kind == "xlsx" else csvfile(path)
    json.dump(out, sys.stdout, ensure_ascii=False)
