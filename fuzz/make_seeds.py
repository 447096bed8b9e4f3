#!/usr/bin/env python3
"""Writes the seed corpora in corpus/<target>/ (run once; the files are kept)."""
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))


def put(target, name, data):
    d = os.path.join(here, "corpus", target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


def rev(b):
    return int(f"{b:08b}"[::-1], 2)


def plain_image(size):
    img = bytearray(size)
    img[0] = 0x78  # SEI at the reset handler
    img[0x1FFE:0x2000] = b"\x00\xe0"
    return img


# transforms: plain, bit-reversed, with a 512-byte header, a short file
pce = plain_image(0x2000)
# (first byte: below 0x80 the rest as it is, else a length filled by repetition)
put("fuzz_transforms", "plain_8k", b"\x00" + pce)
put("fuzz_transforms", "tgx_8k", b"\x00" + bytes(rev(b) for b in pce))
put("fuzz_transforms", "header_8k", b"\x00" + bytes(512) + pce)
put("fuzz_transforms", "short", b"\x00\x78\x00\xe0")
put("fuzz_transforms", "split_384k", b"\x80" + bytes(range(256)))
put("fuzz_transforms", "banked_header", b"\x89\x78\x00\xe0")
# region checks: plain, bit-reversed, two sharing a byte, one cut off at the end
check = bytes([0xAD, 0x00, 0x10, 0x29, 0x40, 0xF0, 0xAD, 0x00, 0x10, 0x29, 0x40, 0xF0, 0x0C])
put("fuzz_transforms", "region_checks",
    b"\x00" + check + bytes(rev(b) for b in check) + check[:6])

# identify: the first bytes of a card (the rest reads as erased)
put("fuzz_identify", "plain_512", pce[:512])
put("fuzz_identify", "plain_8k", pce)
put("fuzz_identify", "zeros", bytes(600))

# multirom: FuzzedDataProvider input, opaque bytes
for i, seed in enumerate([b"\x01" * 32, bytes(range(64)), b"game.pce\x00" * 8 + b"\xff" * 16]):
    put("fuzz_multirom", f"seed{i}", seed)

# mountinfo
put("fuzz_mountinfo", "sample",
    b"22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
    b"40 22 8:17 / /media/user/PCE\\040CARD rw,nosuid - vfat /dev/sdb1 rw,uid=1000\n"
    b"41 22 0:50 / /tmp/mnt rw,nosuid,nodev - fuse.quelpa-emu quelpa-emu:PCE_EMU rw\n"
    b"42 22 0:5 / /proc rw - proc proc rw\n")
put("fuzz_mountinfo", "short", b"1 2 3:4 / /x - vfat /dev/x rw\n")

# cli arguments, NUL-separated
put("fuzz_cli_args", "convert", b"convert\0in.pce\0out.pce\0--to\0tgx")
put("fuzz_cli_args", "options", b"multirom\0--menu=m.bin\0--json\0--\0-x\0games")
put("fuzz_cli_args", "device", b"info\0--device\0/media/PCE\0--mirror=1")


# emulator: setup byte, then actions (see fuzz_emulator_commands.cpp)
def block(opcode, params=b""):
    b = bytearray(512)
    b[0] = ord("Z")
    struct.pack_into("<H", b, 1, opcode)
    b[3:3 + len(params)] = params
    return bytes(b)  # the harness stamps the CRC


OP_CARD_START, OP_BUS_WRITE, OP_WRITE_V1, OP_WRITE_V3, OP_REQUEST_INFO = 0x0111, 0x0211, 0x0311, 0x0511, 0x04F0


def bus(addr, value):
    return block(OP_BUS_WRITE, struct.pack("<I", addr)[:3] + bytes([value]))


def command_file(*blocks):
    return bytes([len(blocks) - 1]) + b"".join(blocks)


read_dump = b"\xe9" + struct.pack(">IH", 0, 64)
read_info = b"\xe8" + struct.pack(">IH", 0, 64)
unlock = [bus(0xFFE4, v) for v in (0xA5, 0x5A, 0xC3, 0x3C, 0x96)]
put("fuzz_emulator_commands", "info", b"\x00" + command_file(block(OP_REQUEST_INFO)) + read_info)
put("fuzz_emulator_commands", "unlock_window",
    b"\x00" + command_file(block(OP_CARD_START), *unlock[:3]) + command_file(*unlock[3:],
    bus(0xFFE0, 3), bus(0xFFE2, 0x80)) + read_dump)
put("fuzz_emulator_commands", "erase",
    b"\x00" + command_file(*unlock, bus(0xFFE2, 0x80)) + command_file(
        bus(0xAAA, 0xAA), bus(0x555, 0x55), bus(0xAAA, 0x80), bus(0xAAA, 0xAA), bus(0x555, 0x55),
        bus(0xAAA, 0x10)) + read_dump + b"\xff\x40" + read_dump)
put("fuzz_emulator_commands", "write_v3",
    b"\x00" + command_file(block(OP_WRITE_V3, b"\xff" + struct.pack("<II", 0x100, 16) + bytes(range(16))))
    + read_dump)
put("fuzz_emulator_commands", "write_v1",
    b"\x04" + command_file(block(OP_WRITE_V1, struct.pack("<I", 0x200)[:3] + struct.pack("<H", 8) + b"12345678"))
    + read_dump)
put("fuzz_emulator_commands", "raw_write",
    b"\x01" + b"\xc0" + struct.pack(">HHB", 100, 512, 3) + block(OP_CARD_START) + b"\xe0\x00\x00\x00" + read_dump)


# firmware replies: flags, identity, then 8-byte replies after each command file
put("fuzz_firmware_replies", "old_firmware",
    b"\x00" + b"PCE_PCB02_FW301\x00" + bytes(range(1, 9)) + b"\x34\x12" + bytes(6) * 1)
put("fuzz_firmware_replies", "current", b"\x00" + b"PCE_PCB02_FW302\x00")
put("fuzz_firmware_replies", "boot_loader", b"\x00" + b"BOOT0301\x00" + bytes(7) + bytes(range(8)) * 4)
put("fuzz_firmware_replies", "faults", b"\x1f" + b"PCE_PCB02_FW301\x00" + bytes(range(64)))


# multi-game table: entries as the builder writes them, then the end mark
def entry(unit, name):
    e = bytearray(b"\x8a" + bytes([rev(unit)]) + b"\x87\x00\x00" + name.ljust(26, b" ") + b"\xff")
    return bytes(e)


put("fuzz_multigame_table", "two_games", entry(1, b"GAME ONE") + entry(2, b"SECOND") + b"\xff" * 32)
put("fuzz_multigame_table", "empty", b"\xff" * 64)
put("fuzz_multigame_table", "no_end", entry(1, b"A") * 4)


# DAT files: a Logiqx XML DAT, the same zipped, and the file they are kept in
import io
import zipfile

dat = (b'<?xml version="1.0"?>\n<datafile><header><name>Seed DAT</name><version>1</version></header>\n'
       b'<game name="One"><rom name="One.pce" size="8192" crc="0123abcd" '
       b'md5="00112233445566778899aabbccddeeff" sha1="00112233445566778899aabbccddeeff00112233"/></game>\n'
       b'<game name="Two"><rom name="Two.pce" size="0x40000" crc="89abcdef" status="baddump"/></game>\n'
       b'<game name="Three"><rom name="Three.pce" size="8192" status="nodump"/></game>\n</datafile>\n')
put("fuzz_dat_files", "dat", dat)
zipped = io.BytesIO()
with zipfile.ZipFile(zipped, "w", zipfile.ZIP_DEFLATED) as z:
    info = zipfile.ZipInfo("Seed DAT.dat", date_time=(2026, 1, 1, 0, 0, 0))
    z.writestr(info, dat, zipfile.ZIP_DEFLATED)
put("fuzz_dat_files", "zipped", zipped.getvalue())
put("fuzz_dat_files", "entities",
    b'<?xml version="1.0"?><!DOCTYPE datafile [<!ENTITY a "aa"><!ENTITY b "&a;&a;">]>'
    b'<datafile><header><name>&b;</name></header></datafile>')
put("fuzz_dat_files", "kept",
    b"# Quelpa DATs 1\nD\tSeed DAT\t1\t\nR\t8192\t0123abcd\t-\t-\tgood\tOne\tOne.pce\n")
# clrmamepro text DATs: the same entries, a header, unknown blocks, flags,
# CRLF and a BOM; zipped as a .txt
text = (b'\xef\xbb\xbf// seed\r\nclrmamepro (\r\n\tname "Seed DAT"\r\n\tversion 1\r\n)\r\n'
        b'game (\r\n\tname "One (Japan)"\r\n\trom ( name "One (Japan).pce" size 8192 crc 0123ABCD '
        b'md5 00112233445566778899aabbccddeeff sha1 00112233445566778899aabbccddeeff00112233 )\r\n)\r\n'
        b'machine ( name Two rom ( name Two.pce size 0x40000 crc 89abcdef flags baddump ) '
        b'disk ( name d ) )\r\n'
        b'resource ( NAME Three ROM ( NAME Three.pce SIZE 8192 STATUS nodump ) )\r\n'
        b'foo ( bar ( baz "(" ) )\r\n')
put("fuzz_dat_files", "clrmamepro", text)
zipped = io.BytesIO()
with zipfile.ZipFile(zipped, "w", zipfile.ZIP_DEFLATED) as z:
    info = zipfile.ZipInfo("Seed DAT.txt", date_time=(2026, 1, 1, 0, 0, 0))
    z.writestr(info, text, zipfile.ZIP_DEFLATED)
put("fuzz_dat_files", "clrmamepro_zipped", zipped.getvalue())
put("fuzz_dat_files", "clrmamepro_open", b'game ( name "One rom ( name x size 1 crc 0 )\n')
# control bytes in the kept file's texts: read as they are written back
put("fuzz_dat_files", "kept_control_bytes",
    b"# Quelpa DATs 1\nD\tSeed DAT\t1\t\nR\t8192\tcd0b312a\t-\t-\t" + bytes(90) + b"\t-\t" + bytes(40) + b"\n")

# IPS: the first byte chooses the image's length (0x80: "PATCH" put in front),
# then records, RLE runs, the truncation and the record at 0x454F46
def ips_record(offset, data):
    return offset.to_bytes(3, "big") + len(data).to_bytes(2, "big") + data


def ips_run(offset, count, value):
    return offset.to_bytes(3, "big") + b"\x00\x00" + count.to_bytes(2, "big") + bytes([value])


put("fuzz_ips", "records_run_truncation",
    b"\x84" + ips_record(0x10, b"abc") + ips_run(0x20, 16, 0xFF) + b"EOF" + b"\x00\x1f\x00")
put("fuzz_ips", "record_at_eof_offset", b"\x86" + ips_record(0x454F46, b"!") + b"EOF")
put("fuzz_ips", "header_file", b"\x85" + ips_record(0x200, b"T") + b"EOF")
put("fuzz_ips", "cut_short", b"\x03PATCH\x00\x00\x01\x00\x09ab")


import zlib


# BPS: the first byte chooses the mode (see fuzz_bps.cpp); the image of modes
# 0 and 1 is 4 KiB of (i * 13 + (i >> 7))
def bps_number(n):
    out = bytearray()
    while True:
        x = n & 0x7F
        n >>= 7
        if n == 0:
            out.append(0x80 | x)
            return bytes(out)
        out.append(x)
        n -= 1


def bps_relative(by):
    return bps_number(abs(by) << 1 | (1 if by < 0 else 0))


bps_source = bytes((i * 13 + (i >> 7)) & 0xFF for i in range(0x1000))
# SourceRead 16, TargetRead "xyz", SourceCopy 8 from 0x800, TargetCopy 5 from 18
bps_actions = (bps_number((16 - 1) << 2 | 0) + bps_number((3 - 1) << 2 | 1) + b"xyz"
               + bps_number((8 - 1) << 2 | 2) + bps_relative(0x800)
               + bps_number((5 - 1) << 2 | 3) + bps_relative(18))
bps_target = bytearray(bps_source[:16] + b"xyz" + bps_source[0x800:0x808])
for i in range(5):  # a copy of the target from byte 18, a byte at a time
    bps_target.append(bps_target[18 + i])
bps_target = bytes(bps_target)
bps_body = b"BPS1" + bps_number(len(bps_source)) + bps_number(len(bps_target)) + bps_number(0)
bps_whole = bps_body + bps_actions + struct.pack(
    "<II", zlib.crc32(bps_source), zlib.crc32(bps_target))
bps_whole += struct.pack("<I", zlib.crc32(bps_whole))
put("fuzz_bps", "whole_patch", b"\x00" + bps_whole)
put("fuzz_bps", "actions_only", b"\x01" + bps_body[4:] + bps_actions)
put("fuzz_bps", "made_here", b"\x02\x00\x20" + bytes(range(32)) + bytes(range(8, 40)) + b"\xaa" * 9)
