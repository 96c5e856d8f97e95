"""Prints a CSV file as read by Python's csv module, in the line format of
dbf_reference.py (empty fields as N). UTF-8 (with or without a byte-order
mark), else Windows-1252; a UTF-16 file prints "ERROR<TAB>UTF-16". An
optional second argument names the delimiter ("tab" for a tab)."""
import csv
import io
import sys

from dbf_reference import text  # noqa: E402  (same value format)


def main():
    raw = open(sys.argv[1], "rb").read()
    if raw[:2] in (b"\xff\xfe", b"\xfe\xff"):
        print("ERROR\tUTF-16")
        return
    try:
        data = raw.decode("utf-8-sig")
    except UnicodeDecodeError:
        data = raw.decode("cp1252", errors="replace")
    delimiter = sys.argv[2] if len(sys.argv) > 2 else ","
    if delimiter == "tab":
        delimiter = "\t"
    rows = list(csv.reader(io.StringIO(data, newline=""), delimiter=delimiter))
    rows = [r for r in rows if r]
    for r in rows:
        print("\t".join("N" if v == "" else text(v) for v in r))


main()
