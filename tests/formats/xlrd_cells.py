#!/usr/bin/python3
"""Prints every cell, sheet and named range of an .xls file as xlrd reads it.

Lines (tab-separated, texts escaped with \\, \\t, \\n):
  BOOK <datemode>
  SHEET <index> <name>
  CELL <sheet> <row> <col> <kind> <number repr or text> <text form> <date tuple or ->
    kind: N number, D number with a date format, T text, B boolean, E error
  NAME <name> <sheet> <first row> <last row> <first col> <last col> simple|expression
  ERROR <message>
"""
import os
import sys

import xlrd


def esc(s):
    return s.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n").replace("\r", "\\r")


def date_tuple(value, datemode):
    try:
        t = xlrd.xldate_as_tuple(value, datemode)
    except Exception:
        return None
    if t[0] == 0 and value >= 1:
        return None
    return t


def main(path):
    try:
        book = xlrd.open_workbook(path, logfile=open(os.devnull, "w"))
    except Exception as e:  # encrypted or not a workbook
        print("ERROR\t" + esc(str(e)))
        return
    print("BOOK\t%d" % book.datemode)
    for si, sheet in enumerate(book.sheets()):
        print("SHEET\t%d\t%s" % (si, esc(sheet.name)))
        for r in range(sheet.nrows):
            for c in range(sheet.row_len(r)):
                cell = sheet.cell(r, c)
                t = cell.ctype
                if t in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                    continue
                date = "-"
                if t == xlrd.XL_CELL_TEXT:
                    kind, value, text = "T", esc(cell.value), esc(cell.value)
                elif t == xlrd.XL_CELL_BOOLEAN:
                    kind, value, text = "B", str(int(cell.value)), "TRUE" if cell.value else "FALSE"
                elif t == xlrd.XL_CELL_ERROR:
                    kind, value, text = "E", str(cell.value), ""
                else:
                    kind = "D" if t == xlrd.XL_CELL_DATE else "N"
                    value = repr(float(cell.value))
                    text = "%.15g" % cell.value
                    if kind == "D":
                        tup = date_tuple(cell.value, book.datemode)
                        if tup:
                            date = "%04d-%02d-%02d %02d:%02d:%02d" % tup
                print("CELL\t%d\t%d\t%d\t%s\t%s\t%s\t%s" % (si, r, c, kind, value, text, date))
    for name in book.name_obj_list:
        if name.builtin or name.hidden or name.scope != -1:
            continue
        try:
            sheet, rlo, rhi, clo, chi = name.area2d(clipped=False)
        except Exception:
            continue  # not a single block of cells
        # A name whose formula is one reference token, rather than an expression
        # that xlrd evaluates to a block (unions, intersections).
        simple = len(name.raw_formula) in (7, 11) and name.raw_formula[0] in (0x3A, 0x3B, 0x5A, 0x5B, 0x7A, 0x7B)
        print("NAME\t%s\t%d\t%d\t%d\t%d\t%d\t%s" % (esc(name.name), sheet.number, rlo, rhi - 1, clo, chi - 1,
                                                  "simple" if simple else "expression"))


if __name__ == "__main__":
    main(sys.argv[1])
