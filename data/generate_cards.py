#!/usr/bin/env python3
"""Writes data/cards.tsv, the source of the built-in HuCard table, from the
PC Engine HuCard software list (CC0-1.0) that Debian's mame-data package
installs. Run it by hand when the list changes; the build never runs it.

    python3 data/generate_cards.py [HASH_DIR]   (default /usr/share/games/mame/hash)

What it does, in order (data/README.md explains why):
  1. takes pce.xml's <software> entries in the list's own order, then
     tg16.xml's (American TurboChips), then sgx.xml's (SuperGrafx cards);
  2. leaves out the pce.xml entries named in LEFT_OUT;
  3. turns each entry into one row: title, year, company, Japanese title,
     size, full-image CRC32, SHA-1, and the CRC-32 of the card's first 512
     bytes where it is known (only the rows in KNOWN_ROWS; "-" elsewhere);
  4. writes the rows as tab-separated UTF-8 text, one row a line.
"""
import sys
import unicodedata
import xml.etree.ElementTree as ET

DEFAULT_DIR = "/usr/share/games/mame/hash"
# The lists in table order, each with the region of its rows. The Japanese
# rows come first and keep the row numbers they have always had (the learned
# cards file and the tests refer to them); the others are appended.
LISTS = [("pce.xml", "Japan", 321), ("tg16.xml", "USA", 98), ("sgx.xml", "Japan-SGX", 5)]
ROW_COUNT = sum(n for _, _, n in LISTS)

# Entries of the list that the table leaves out: two prototypes that were
# never sold as cards, and the first release of R-Type Part-2, which the list
# keeps beside its v1.1 revision.
LEFT_OUT = {
    "offtwall": "prototype, never sold",
    "tatsujinp": "prototype, never sold",
    "rtypep2a": "first release; the v1.1 revision stays",
}

# Rows the program has always recognised, carried over unchanged from the
# table this one replaces, with the CRC-32 of the card's first 512 bytes
# (the list gives only whole-image checksums). The list's entry expected at
# that row is checked so that a changed list cannot shift them silently.
KNOWN_ROWS = {
    0: ("1943kai", "1943 Kai", "1991", "Naxat", "1943改", 0x80000, 0xEA24571B),
    2: ("advislnd", "Adventure Island", "1991", "Hudson", "HC91035", 0x40000, 0x129D13B5),
    3: ("aeroblst", "Aero Blasters", "1990", "Hudson", "エアロブラスターズ", 0x80000, 0xA5286446),
    21: ("bikkuri", "Bikkuriman World", "1987", "Hudson", "ビックリマンワールド", 0x40000, 0xC0CB86D2),
    22: ("bikkuri1", "Bikkuriman World (Alt)", "1987", "Hudson", "ビックリマンワールド", 0x40000,
         0xC0CB86D2),
    264: ("sf2ce", "Street Fighter II' - Champion Edition", "1993", "NEC Home Electronics",
          "ストリートファイターIIダッシュ", 0x280000, 0x5FEF923F),
    319: ("gecd", "Games Express CD Card", "19??", "Games Express", "", 0x8000, 0xC3DC6F4F),
    320: ("scdsys", "Super CD-Rom System Card (v3.0)", "19??", "Hudson", "", 0x40000, 0x36D2958C),
}

# Characters of the list's Japanese titles that code page 936 (GBK) lacks,
# and what the table stores instead.
GBK_SUBSTITUTES = {
    "\u30fb": "\u00b7",  # KATAKANA MIDDLE DOT -> MIDDLE DOT (GBK A1A4)
}

TITLE_MAX = 89      # 90-byte field with its terminating zero
COMPANY_MAX = 49
LOCAL_MAX = 89
YEARS = {str(y) for y in range(1987, 1995)} | {"19??"}


def ascii_fold(text):
    """Latin letters with marks lose their marks; anything else non-ASCII is an error."""
    folded = "".join(c for c in unicodedata.normalize("NFKD", text)
                     if not unicodedata.combining(c))
    if not folded.isascii():
        raise SystemExit(f"not representable in ASCII: {text!r}")
    return folded


def local_title(text, name, report):
    out = []
    for c in text:
        try:
            c.encode("gbk")
            out.append(c)
        except UnicodeEncodeError:
            if c not in GBK_SUBSTITUTES:
                raise SystemExit(f"{name}: U+{ord(c):04X} has no GBK form and no substitute")
            out.append(GBK_SUBSTITUTES[c])
            report.setdefault(name, set()).add(c)
    result = "".join(out)
    if len(result.encode("gbk")) > LOCAL_MAX:
        raise SystemExit(f"{name}: Japanese title too long")
    return result


def read_list(path, list_file, region, rows, substituted):
    root = ET.parse(path).getroot()
    for sw in root.findall("software"):
        name = sw.get("name")
        if list_file == "pce.xml" and name in LEFT_OUT:
            continue
        roms = sw.findall("part/dataarea/rom")
        if len(roms) != 1:
            raise SystemExit(f"{name}: expected one ROM, found {len(roms)}")
        rom = roms[0]
        info = {i.get("name"): i.get("value") for i in sw.findall("info")}
        title = ascii_fold(sw.findtext("description")).replace("(alt)", "(Alt)")
        row = {
            "name": name,
            "title": title,
            "year": sw.findtext("year"),
            "company": ascii_fold(sw.findtext("publisher")),
            "local": local_title(info.get("alt_title", ""), name, substituted),
            "size": int(rom.get("size")),
            "crc32": int(rom.get("crc"), 16),
            "sha1": rom.get("sha1").lower(),
            "head": None,
            "region": region,
        }
        rows.append(row)


def main():
    directory = sys.argv[1] if len(sys.argv) > 1 and sys.argv[1] != "-" else DEFAULT_DIR
    rows = []
    substituted = {}
    for list_file, region, expected in LISTS:
        before = len(rows)
        read_list(f"{directory}/{list_file}", list_file, region, rows, substituted)
        if len(rows) - before != expected:
            raise SystemExit(f"{list_file}: {len(rows) - before} rows instead of {expected}: "
                             "the list changed")

    for index, (name, title, year, company, local, size, head) in KNOWN_ROWS.items():
        row = rows[index]
        if row["name"] != name:
            raise SystemExit(f"row {index} is {row['name']}, expected {name}: the list changed")
        row.update(title=title, year=year, company=company, local=local, size=size, head=head)

    for i, row in enumerate(rows):
        for field in ("title", "company", "local"):
            if "\t" in row[field] or "\n" in row[field]:
                raise SystemExit(f"row {i}: control character in {field}")
        if len(row["title"]) > TITLE_MAX or len(row["company"]) > COMPANY_MAX:
            raise SystemExit(f"row {i}: text too long")
        if row["year"] not in YEARS:
            raise SystemExit(f"row {i}: unexpected year {row['year']!r}")
    # An American card may share its title with the Japanese one; the region
    # tells them apart.
    if len({(r["title"], r["region"]) for r in rows}) != ROW_COUNT:
        raise SystemExit("titles are not unique within a region")
    if len({r["crc32"] for r in rows}) != ROW_COUNT:
        raise SystemExit("full-image CRC32s are not unique")

    out = sys.stdout if "-" in sys.argv[2:] else open(
        __file__.rsplit("/", 1)[0] + "/cards.tsv", "w", encoding="utf-8", newline="\n")
    out.write("# The built-in HuCard table: one card a line, in table order, tab-separated UTF-8.\n"
              "# Written by data/generate_cards.py from the PC Engine, TurboGrafx-16 and\n"
              "# SuperGrafx software lists (CC0-1.0); see data/README.md. Columns:\n"
              "#   row  list-name  title  year  company  japanese-title  size  crc32  sha1  head-crc32  region\n"
              "# size is in bytes (hex); crc32 and sha1 are of the whole image; head-crc32 is the\n"
              "# CRC-32 of the card's first 512 bytes, \"-\" where it is not known; region is\n"
              "# Japan, USA (a TurboGrafx-16 TurboChip) or Japan-SGX (a SuperGrafx card).\n")
    for i, r in enumerate(rows):
        head = "-" if r["head"] is None else f"{r['head']:08x}"
        out.write("\t".join([str(i), r["name"], r["title"], r["year"], r["company"], r["local"],
                             f"0x{r['size']:x}", f"{r['crc32']:08x}", r["sha1"], head, r["region"]]) + "\n")
    if out is not sys.stdout:
        out.close()

    for name, chars in sorted(substituted.items()):
        shown = ", ".join(f"U+{ord(c):04X}" for c in sorted(chars))
        print(f"{name}: {shown} stored as its GBK substitute", file=sys.stderr)


if __name__ == "__main__":
    main()
