#!/usr/bin/env python3
"""Reads a report in a data format on standard input with Python's own json
or csv module, checks its form, and prints one line per row: the column
names and values as "name=value" joined by " | ", a JSON null as <null>.

Usage: data_rows.py json|csv

JSON Lines: every line one object, exactly as json.dumps writes it without
whitespace (keys in order, UTF-8 as it stands). CSV: RFC 4180 with CRLF line
ends and quotes only where needed, as the csv module writes it; the header
row first. Anything else is reported on standard error with exit status 1.
"""
import csv
import io
import json
import sys


def fail(message):
    sys.stderr.write(message + "\n")
    sys.exit(1)


def json_rows(text):
    if text and not text.endswith("\n"):
        fail("the last line has no line end")
    for line in text.split("\n")[:-1]:
        pairs = json.loads(line, object_pairs_hook=lambda items: items)
        if not isinstance(pairs, list):
            fail("not an object: " + line)
        again = json.dumps(dict(pairs), ensure_ascii=False, separators=(",", ":"))
        if again != line or len(dict(pairs)) != len(pairs):
            fail("not in the plain form: " + line)
        yield pairs


def csv_rows(text):
    records = list(csv.reader(io.StringIO(text, newline=""), strict=True))
    out = io.StringIO(newline="")
    csv.writer(out, lineterminator="\r\n").writerows(records)
    if out.getvalue() != text:
        fail("not in the plain form (CRLF, quotes only where needed):\n" + repr(text))
    if not records:
        fail("no header row")
    header = records[0]
    for record in records[1:]:
        if len(record) != len(header):
            fail("a row of %d fields under a header of %d" % (len(record), len(header)))
        yield list(zip(header, record))
    if len(records) == 1:
        print("header: " + ",".join(header))


def main():
    data = sys.stdin.buffer.read().decode("utf-8")  # strict: invalid UTF-8 fails
    rows = json_rows(data) if sys.argv[1] == "json" else csv_rows(data)
    for pairs in rows:
        print(" | ".join("%s=%s" % (k, "<null>" if v is None else v) for k, v in pairs))


main()
