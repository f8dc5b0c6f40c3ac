#!/usr/bin/env python3
"""Writes the layout corpus: small text files laid out in the ways files arrive, each with <name>.expected.json.

Every file is made here from tables written in this script; run it from anywhere to write them again beside it.
The expected file holds the options that read the file (as command-line words), the column names and the rows
the server stores with them, and for a file whose layout cannot be judged, why.
"""

import json
import os
import re

HERE = os.path.dirname(os.path.abspath(__file__))
MADE = []


def clean(name):
    return re.sub(r"[^A-Za-z0-9]", "", name)


def column_names(header_rows, count, repair=True):
    if not header_rows:
        return ["c%d" % (i + 1) for i in range(count)]
    names = []
    for i in range(count):
        texts = [row[i] for row in header_rows if i < len(row) and row[i] != ""]
        names.append(clean(" ".join(texts)))
    if not repair:
        return names
    repaired = []
    taken = set()
    for i, name in enumerate(names):
        if name == "":
            name = "c%d" % (i + 1)
        name = name[:64]
        if name.lower() in taken:
            n = 2
            while (name + str(n)).lower() in taken:
                n += 1
            name = name + str(n)
        taken.add(name.lower())
        repaired.append(name)
    return repaired


def field_text(value, sep, quote, escape, quote_all, null_text):
    if value is None:
        return null_text if null_text is not None else ""
    if escape:
        out = ""
        for c in value:
            if c in (escape, sep[0]) or (quote and c == quote):
                out += escape
            out += c
        return quote + out + quote if (quote and quote_all) else out
    if quote and (quote_all or sep in value or quote in value or "\n" in value):
        return quote + value.replace(quote, quote * 2) + quote
    return value


def write(name, rows, sep=",", quote=None, quote_all=False, escape=None, line_end="\n", preamble=(),
          header=(("id", "name", "amount", "day"),), footer=(), encoding="utf-8", null_text=None, flags=None,
          repair=True, names=None, raw=None, cannot_judge=None, expected_rows=None, final_line_end=True):
    """rows: the values the server stores (None for NULL); header: the header lines' fields."""
    count = len(rows[0]) if rows else len(header[0])
    lines = list(preamble)
    for row in header:
        lines.append(sep.join(field_text(v, sep, quote if quote_all else None, escape, quote_all, None)
                              for v in row))
    for row in rows:
        lines.append(sep.join(field_text(v, sep, quote, escape, quote_all, null_text) for v in row))
    lines += list(footer)
    text = line_end.join(lines) + (line_end if final_line_end else "")
    if raw is not None:
        text = raw
    if encoding == "utf-16le":
        data = b"\xff\xfe" + text.encode("utf-16-le")
    elif encoding == "utf-16be":
        data = b"\xfe\xff" + text.encode("utf-16-be")
    elif encoding == "utf-8-bom":
        data = b"\xef\xbb\xbf" + text.encode("utf-8")
    else:
        data = text.encode(encoding)
    with open(os.path.join(HERE, name), "wb") as out:
        out.write(data)
    expected = {"flags": flags,
                "columns": names if names is not None else column_names(list(header), count, repair),
                "rows": expected_rows if expected_rows is not None else [list(r) for r in rows]}
    if cannot_judge:
        expected["cannot_judge"] = cannot_judge
    parts = ['  "%s": %s' % (key, json.dumps(expected[key], ensure_ascii=False))
             for key in ("flags", "columns", "cannot_judge") if key in expected]
    parts.append('  "rows": [' + ",".join("\n    " + json.dumps(row, ensure_ascii=False)
                                          for row in expected["rows"]) + ("\n  ]" if expected["rows"] else "]"))
    with open(os.path.join(HERE, name + ".expected.json"), "w") as out:
        out.write("{\n" + ",\n".join(parts) + "\n}\n")
    MADE.append(name)


R = "--repair-names"
ORDERS = [["1", "Anvil", "12.50", "2024-01-03"], ["2", "Bucket", "3", "2024-01-04"],
          ["3", "Chisel", "7.25", "2024-01-09"], ["4", "Drill", "89.90", "2024-02-01"],
          ["5", "Easel", "40", "2024-02-11"], ["6", "File", "2.10", "2024-03-15"]]
CITIES = [["Aberdeen", "57.15", "-2.09"], ["Bergen", "60.39", "5.32"], ["Cork", "51.90", "-8.47"],
          ["Dundee", "56.46", "-2.97"], ["Esbjerg", "55.47", "8.45"]]
PEOPLE = [["1", "Ann Lee", "34"], ["2", "Bo Chen", "41"], ["3", "Cy Diaz", "29"], ["4", "Di Evans", "52"]]
WORDS = [["apple", "red", "sweet"], ["lemon", "yellow", "sour"], ["lime", "green", "sour"],
         ["plum", "purple", "sweet"]]

# Separators, one table each.
write("comma-plain.csv", ORDERS, flags=["--comma", R])
write("semicolon-plain.csv", ORDERS, sep=";", flags=["--separator", ";", R])
write("tab-plain.tsv", ORDERS, sep="\t", flags=["--separator", "{TAB}", R])
write("pipe-plain.txt", ORDERS, sep="|", flags=["--separator", "|", R])
write("colon-plain.txt", [["1", "Anvil", "12.50"], ["2", "Bucket", "3"], ["3", "Chisel", "7.25"],
                          ["4", "Drill", "89.90"]], sep=":", header=(("id", "name", "amount"),),
      flags=["--separator", ":", R])
write("comma-space.csv", PEOPLE, sep=", ", header=(("id", "name", "age"),), flags=["--comma-space", R])
write("space-plain.txt", [["1", "anvil", "12.5"], ["2", "bucket", "3"], ["3", "chisel", "7.25"],
                          ["4", "drill", "89.9"]], sep=" ", header=(("id", "name", "amount"),),
      flags=["--separator", " ", R])
write("semicolon-decimal-comma.csv", [["Aberdeen", "57,15", "-2,09"], ["Bergen", "60,39", "5,32"],
                                      ["Cork", "51,90", "-8,47"], ["Dundee", "56,46", "-2,97"]],
      sep=";", header=(("city", "lat", "lon"),), flags=["--separator", ";", R])

# Preambles of one to three lines, several shapes.
write("preamble-title.csv", ORDERS, preamble=["Orders of the first quarter"], flags=["--comma", "--skip-lines", "1", R])
write("preamble-padded.csv", ORDERS, preamble=["PREAMBLE,,,"], flags=["--comma", "--skip-lines", "1", R])
write("preamble-two-lines.csv", CITIES, header=(("city", "lat", "lon"),),
      preamble=["Exported from the harbour register", "Date: 2024-05-01"], flags=["--comma", "--skip-lines", "2", R])
write("preamble-three-lines.tsv", ORDERS, sep="\t",
      preamble=["Stock report", "Warehouse\tNorth", ""], flags=["--separator", "{TAB}", "--skip-lines", "3", R])
write("preamble-blank-line.csv", PEOPLE, header=(("id", "name", "age"),),
      preamble=["# made by the nightly export", ""], flags=["--comma", "--skip-lines", "2", R])
write("preamble-semicolon.csv", ORDERS, sep=";", preamble=["Bestellungen;;;", "Stand: 2024-04-30;;;"],
      flags=["--separator", ";", "--skip-lines", "2", R])
write("preamble-quoted.csv", ORDERS, quote='"', quote_all=True, preamble=['"Quarterly orders"'],
      flags=["--comma", "--quoted", "--skip-lines", "1", R])

# Header lines: none, two, three.
write("no-header.csv", ORDERS, header=(), flags=["--comma", "--header-lines", "0", R])
write("no-header-semicolon.csv", CITIES, sep=";", header=(), flags=["--separator", ";", "--header-lines", "0", R])
write("two-header-rows.csv", [["North", "10", "12", "2024-01-31"], ["South", "8", "15", "2024-01-31"],
                              ["East", "11", "9", "2024-02-29"], ["West", "5", "7", "2024-02-29"]],
      header=(("region", "units", "units", "month"), ("", "sold", "returned", "end")),
      flags=["--comma", "--header-lines", "2", R])
write("three-header-rows.tsv", [["A1", "3", "4.5", "1.25"], ["B2", "6", "7.5", "2.5"], ["C3", "9", "10.5", "3.75"],
                                ["D4", "12", "13.5", "5"], ["E5", "15", "16.5", "6.25"]], sep="\t",
      header=(("part", "count", "weight", "price"), ("", "units", "kg", "EUR"), ("", "on hand", "each", "net")),
      flags=["--separator", "{TAB}", "--header-lines", "3", R])
write("preamble-and-two-headers.csv", [["1", "9.5", "10.5"], ["2", "8", "9"], ["3", "7.5", "8.25"],
                                      ["4", "6", "6.5"]],
      header=(("run", "time", "time"), ("", "first", "second")), preamble=["Lap times"],
      flags=["--comma", "--skip-lines", "1", "--header-lines", "2", R])

# Quotes and escapes.
write("double-quotes.csv", [["1", "Anvil, large", "12.50"], ["2", 'The "Bucket"', "3"], ["3", "Chisel", "7.25"],
                            ["4", "Drill; cordless", "89.90"]], quote='"', header=(("id", "name", "amount"),),
      flags=["--comma", "--quoted", R])
write("double-quotes-all.csv", ORDERS, quote='"', quote_all=True, flags=["--comma", "--quoted", R])
write("single-quotes.csv", [["1", "Anvil, large", "12.50"], ["2", "Bucket", "3"], ["3", "Chisel, fine", "7.25"],
                            ["4", "Drill", "89.90"]], quote="'", header=(("id", "name", "amount"),),
      flags=["--comma", "--quote", "'", R])
write("single-quotes-all.csv", [["1", "Anvil", "12.50"], ["2", "Bob's bucket", "3"], ["3", "Chisel", "7.25"],
                                ["4", "Drill", "89.90"]], quote="'", quote_all=True,
      header=(("id", "name", "amount"),), flags=["--comma", "--quote", "'", R])
write("quoted-line-break.csv", [["1", "first line\nsecond line", "3"], ["2", "plain", "4"], ["3", "x\ny\nz", "5"],
                                ["4", "end", "6"]], quote='"', header=(("id", "note", "n"),),
      flags=["--comma", "--quoted", R])
write("backslash-escapes.csv", [["1", "a,b", "12"], ["2", "c\\d", "13"], ["3", "e,f,g", "14"], ["4", "plain", "15"]],
      escape="\\", header=(("id", "text", "n"),), flags=["--comma", "--escape", "\\", R])
write("backslash-escaped-quotes.csv", [["1", 'say "hi"', "12"], ["2", "a, b", "13"], ["3", 'x"y', "14"],
                                       ["4", "plain", "15"]],
      quote='"', quote_all=True, escape="\\", header=(("id", "text", "n"),),
      flags=["--comma", "--quoted", "--escape", "\\", R])
write("semicolon-quoted.csv", [["1", "Anvil; large", "12,50"], ["2", "Bucket", "3"], ["3", "Chisel", "7,25"],
                               ["4", "Drill", "89,90"]], sep=";", quote='"', header=(("id", "name", "amount"),),
      flags=["--separator", ";", "--quoted", R])

# Line ends.
write("crlf.csv", ORDERS, line_end="\r\n", flags=["--comma", R])
write("cr-only.csv", ORDERS, line_end="\r", flags=["--comma", "--line-end", "cr", R])
write("cr-only-tab.txt", CITIES, sep="\t", header=(("city", "lat", "lon"),), line_end="\r",
      flags=["--separator", "{TAB}", "--line-end", "cr", R])
write("no-final-line-end.csv", ORDERS, final_line_end=False, flags=["--comma", R])

# Footers.
write("footer-total.csv", ORDERS, footer=["Total: 6 orders"], flags=["--comma", "--footer-lines", "1", R])
write("footer-two-lines.tsv", CITIES, sep="\t", header=(("city", "lat", "lon"),),
      footer=["", "5 ports", "end of report"], flags=["--separator", "{TAB}", "--footer-lines", "2", R])
write("footer-padded.csv", ORDERS, footer=["END OF FILE,,,"], flags=["--comma", "--footer-lines", "1", R])
write("preamble-and-footer.csv", ORDERS, sep=";", preamble=["Orders"], footer=["6 rows"],
      flags=["--separator", ";", "--skip-lines", "1", "--footer-lines", "1", R])

# Names that need repairs.
write("empty-name.csv", ORDERS, header=(("id", "", "amount", "day"),), flags=["--comma", R])
write("duplicate-names.csv", ORDERS, header=(("id", "name", "name", "day"),), flags=["--comma", R])
write("case-duplicate-names.csv", ORDERS, header=(("Id", "ID", "amount", "AMOUNT"),), flags=["--comma", R])
LONG = "x" * 65
write("long-name.csv", ORDERS, header=(("id", LONG, "amount", "day"),), flags=["--comma", R])
write("names-with-spaces.csv", ORDERS, header=(("Order id", "Item name", "Amount (EUR)", "Day of sale"),),
      flags=["--comma", R])

# NULL markers.
write("null-na.csv", [["1", "Anvil", "12.50", "2024-01-03"], ["2", "Bucket", None, "2024-01-04"],
                      ["3", "Chisel", "7.25", None], ["4", "Drill", "89.90", "2024-02-01"]],
      null_text="NA", flags=["--comma", "--null", "NA", R])
write("null-backslash-n.tsv", [["1", "Anvil", "12.50"], ["2", "Bucket", None], ["3", "Chisel", "7.25"],
                               ["4", "Drill", None]], sep="\t", null_text="\\N", header=(("id", "name", "amount"),),
      flags=["--separator", "{TAB}", "--null", "\\N", R])
write("null-word.csv", [["1", "Anvil", "12.50"], ["2", "Bucket", None], ["3", "Chisel", "7.25"],
                        ["4", "Drill", "89.90"]], sep="|", null_text="NULL", header=(("id", "name", "amount"),),
      flags=["--separator", "|", "--null", "NULL", R])

# Encodings.
ACCENTED = [["1", "Crème brûlée", "4.50"], ["2", "Smørbrød", "6"], ["3", "Señor Café", "3.20"],
            ["4", "Zoë", "1.10"]]
write("windows-1252.csv", ACCENTED, sep=";", header=(("id", "dish", "price"),), encoding="cp1252",
      flags=["--separator", ";", "--encoding", "windows-1252", R])
write("utf16le.txt", ACCENTED, sep="\t", header=(("id", "dish", "price"),), encoding="utf-16le",
      flags=["--separator", "{TAB}", "--encoding", "utf-16le", R])
write("utf16be.csv", ACCENTED, header=(("id", "dish", "price"),), encoding="utf-16be",
      flags=["--comma", "--encoding", "utf-16be", R])
write("utf8-bom.csv", ACCENTED, header=(("id", "dish", "price"),), encoding="utf-8-bom", flags=["--comma", R])

# Text-only tables: the first line names the columns.
write("all-text.csv", WORDS, header=(("fruit", "colour", "taste"),), flags=["--comma", R])

# Files whose layout cannot be judged: the options given read them (no row has two fields).
write("one-column.txt", [], header=(("Anvil",), ("Bucket",), ("Chisel",), ("Drill",)), flags=["--comma", R],
      names=["Anvil"], expected_rows=[], cannot_judge="it reads as one column")
write("one-line.csv", [], header=(("id", "name", "amount"),), flags=["--comma", R],
      expected_rows=[], cannot_judge="too few lines")

with open(os.path.join(HERE, "files.txt"), "w") as out:
    out.write("\n".join(sorted(MADE)) + "\n")
print(len(MADE), "files")
