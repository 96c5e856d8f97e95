#!/usr/bin/python3
# Independent reference for the workbook tests: sheet names, their size and
# every text cell of an .xls file as python3-xlrd reads it, one line each:
#   S <name> <rows> <columns>        T <row> <column> <text>
# Tabs, line breaks and backslashes in texts are escaped as \t \n \r \\.
import sys

import xlrd


def escape(text):
    return text.replace('\\', '\\\\').replace('\t', '\\t').replace('\n', '\\n').replace('\r', '\\r')


book = xlrd.open_workbook(sys.argv[1])
with open(sys.argv[2], 'w', encoding='utf-8') as out:
    for sheet in book.sheets():
        out.write('S\t%s\t%d\t%d\n' % (escape(sheet.name), sheet.nrows, sheet.ncols))
        for row in range(sheet.nrows):
            for column in range(sheet.ncols):
                cell = sheet.cell(row, column)
                if cell.ctype == xlrd.XL_CELL_TEXT:
                    out.write('T\t%d\t%d\t%s\n' % (row, column, escape(cell.value)))
