"""Prints a dBase file as read by dbfread, an independent reader, one line a
record: the field names first, then the rows. Values are tab-separated; N
stands for NULL, any other value is S followed by the text with backslash,
tab, CR and LF escaped. Logicals are 1/0, dates ISO, bytes hex, numbers
their text. A file dbfread cannot read prints "ERROR<TAB>message"."""
import datetime
import decimal
import sys

import dbfread
from dbfread import memo as dbfmemo
from dbfread.codepages import codepages


def _db4_memo(self, index):
    # dbfread 2.0.7 reads a dBase IV memo's length as if it left out the
    # 8-byte block header; the length counts it. Read the memo itself.
    if index <= 0:
        return None
    self._seek(index * 512)
    header = dbfmemo.DB4MemoHeader.read(self.file)
    data = self._read(max(header.length - 8, 0))
    return data.split(b"\x1f", 1)[0].split(b"\x1a", 1)[0]


dbfmemo.DB4MemoFile.__getitem__ = _db4_memo


def text(v):
    if v is None:
        return "N"
    if isinstance(v, bool):
        v = "1" if v else "0"
    elif isinstance(v, datetime.datetime):
        v = v.strftime("%Y-%m-%d %H:%M:%S")
    elif isinstance(v, datetime.date):
        v = v.isoformat()
    elif isinstance(v, bytes):
        v = v.hex().upper()
    elif isinstance(v, float):
        v = repr(v)
    elif isinstance(v, (int, decimal.Decimal)):
        v = str(v)
    v = str(v).replace("\\", "\\\\").replace("\t", "\\t").replace("\r", "\\r").replace("\n", "\\n")
    return "S" + v


def read(path, encoding):
    # Records as plain lists: a table may repeat a field name.
    table = dbfread.DBF(path, load=False, encoding=encoding, recfactory=lambda items: [v for _, v in items],
                        char_decode_errors="strict" if encoding == "utf-8" else "replace")
    varchar = [f.type == "V" for f in table.fields]
    rows = []
    for record in table:
        values = list(record)
        for i, v in enumerate(values):
            # dbfread keeps a short varchar's length byte; the value is what precedes it.
            if varchar[i] and isinstance(v, str):
                values[i] = v.rstrip(" \0" + "".join(chr(c) for c in range(32)))
        rows.append(values)
    return table.field_names, rows


def main():
    path = sys.argv[1]
    try:
        probe = dbfread.DBF(path, load=False, ignore_missing_memofile=True)
        if probe.header.language_driver in codepages and probe.header.language_driver != 0:
            names, rows = read(path, None)
        else:
            try:
                names, rows = read(path, "utf-8")
            except UnicodeDecodeError:
                names, rows = read(path, "cp1252")
    except Exception as e:
        print("ERROR\t%s: %s" % (type(e).__name__, e))
        return
    print("\t".join(text(n) for n in names))
    for row in rows:
        print("\t".join(text(v) for v in row))


if __name__ == "__main__":
    main()
