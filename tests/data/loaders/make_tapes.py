#!/usr/bin/env python3
"""Makes the test tapes with loaders of their own, and the screens they must show.

Assembles each loader in this folder with pasmo, draws each tape's picture, and writes
NAME.tzx or NAME.tap with NAME.scr (the 6912-byte screen a Spectrum shows at the end of the
load) beside this script. Everything is deterministic: running it again gives the same bytes.
Usage: make_tapes.py [FOLDER]   (FOLDER defaults to this script's own)
"""
import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # No cache beside the committed tapes.
from screens import drawn_screen, picture, scramble

HERE = os.path.dirname(os.path.abspath(__file__))

HOLDS = {}  # Each program's address of the loop where it waits once it has finished.
SOURCES = {"turbo_screen_pzx.pzx": "turbo_screen"}  # Programs not named after their tape.


def assemble(source):
    """The machine code of source.asm, assembled with pasmo."""
    with tempfile.TemporaryDirectory() as folder:
        output = os.path.join(folder, "code.bin")
        symbols = os.path.join(folder, "code.sym")
        subprocess.run(["pasmo", "--bin", os.path.join(HERE, source + ".asm"), output, symbols],
                       check=True, cwd=HERE)
        with open(symbols) as file:
            for line in file:
                if line.split()[0] == "finish_hold":
                    HOLDS[source] = int(line.split()[2].rstrip("H"), 16)
        with open(output, "rb") as file:
            return file.read()


def u16(value):
    return value.to_bytes(2, "little")


def u24(value):
    return value.to_bytes(3, "little")


def number(value):
    """A number in a BASIC line: its digits, then 0x0E and the integer in five bytes."""
    return str(value).encode() + b"\x0e\x00\x00" + u16(value) + b"\x00"


CLEAR, LOAD, CODE, RANDOMIZE, USR, REM = b"\xfd", b"\xef", b"\xaf", b"\xf9", b"\xc0", b"\xea"


def line(number_, body):
    """A BASIC line: its number (big-endian), the length of the rest, the text and ENTER."""
    return number_.to_bytes(2, "big") + u16(len(body) + 1) + body + b"\r"


def basic_loader(clear, start):
    """10 [CLEAR clear:] LOAD "" CODE : RANDOMIZE USR start, as a program's bytes."""
    body = b""
    if clear is not None:
        body += CLEAR + number(clear) + b":"
    body += LOAD + b'""' + CODE + b":" + RANDOMIZE + USR + number(start)
    return line(10, body)


def rem_loader(code):
    """1 REM code, 2 RANDOMIZE USR 23760: the code runs where it stands in the loaded program,
    which starts at 23755 on a Spectrum without interfaces."""
    return line(1, REM + code) + line(2, RANDOMIZE + USR + number(23760))


def checksummed(flag, data):
    """A ROM block: the flag, the data and the XOR of both."""
    check = flag
    for byte in data:
        check ^= byte
    return bytes([flag]) + data + bytes([check])


def header(kind, name, length, first, second):
    """A ROM header block: type, ten-character name, length and the two parameters."""
    return checksummed(0, bytes([kind]) + name.ljust(10).encode() + u16(length) + u16(first) +
                       u16(second))


def program_blocks(name, program, autostart=10):
    return [header(0, name, len(program), autostart, len(program)), checksummed(0xFF, program)]


def code_blocks(name, start, code):
    return [header(3, name, len(code), start, 32768), checksummed(0xFF, code)]


def with_xor(data):
    """Data for the loaders of their own: the bytes and their XOR."""
    check = 0
    for byte in data:
        check ^= byte
    return data + bytes([check])


def tzx(blocks):
    return b"ZXTape!\x1a\x01\x14" + b"".join(blocks)


def standard(data, pause=1000):
    return b"\x10" + u16(pause) + u16(len(data)) + data


def turbo(data, pilot, sync1, sync2, zero, one, pilot_count, pause=500):
    return (b"\x11" + u16(pilot) + u16(sync1) + u16(sync2) + u16(zero) + u16(one) +
            u16(pilot_count) + b"\x08" + u16(pause) + u24(len(data)) + data)


def pure_tone(length, count):
    return b"\x12" + u16(length) + u16(count)


def pulses(lengths):
    return b"\x13" + bytes([len(lengths)]) + b"".join(u16(length) for length in lengths)


def pure_data(data, zero, one, pause=500):
    return b"\x14" + u16(zero) + u16(one) + b"\x08" + u16(pause) + u24(len(data)) + data


def generalized(data, pilot, pilot_count, syncs, zero, one, pause=500):
    """A 0x19 block: a leader and two sync pulses from a table of two symbols, then each bit of
    data a symbol of two equal pulses."""
    pilot_table = (b"\x00" + u16(pilot) + u16(0) + b"\x00" + u16(syncs[0]) + u16(syncs[1]))
    pilot_stream = b"\x00" + u16(pilot_count) + b"\x01" + u16(1)
    data_table = b"\x00" + u16(zero) + u16(zero) + b"\x00" + u16(one) + u16(one)
    body = (u16(pause) + (2).to_bytes(4, "little") + b"\x02\x02" +
            (len(data) * 8).to_bytes(4, "little") + b"\x02\x02" + pilot_table + pilot_stream +
            data_table + data)
    return b"\x19" + len(body).to_bytes(4, "little") + body


def text(description):
    return b"\x30" + bytes([len(description)]) + description.encode()


def hardware_128k():
    """A 0x33 block: uses the 128K's special features; does not run on a 48K."""
    return b"\x33\x02" + b"\x00\x03\x01" + b"\x00\x01\x03"


def pzx_block(tag, body):
    return tag + len(body).to_bytes(4, "little") + body


def pzx_pulses(pulses_):
    """A PULS block: (count, duration) pairs, the first pulse low, each next one the other
    level."""
    body = b""
    for count, duration in pulses_:
        assert duration < 0x8000
        body += (u16(0x8000 | count) if count > 1 else b"") + u16(duration)
    return pzx_block(b"PULS", body)


def pzx_data(data, level, zero, one, tail=945):
    """A DATA block: bits of two pulses each, starting at level (0 or 1), then a tail pulse."""
    return pzx_block(b"DATA", (len(data) * 8 | level << 31).to_bytes(4, "little") + u16(tail) +
                     b"\x02\x02" + u16(zero) * 2 + u16(one) * 2 + data)


def pzx_pause(milliseconds):
    return pzx_block(b"PAUS", (milliseconds * 3500).to_bytes(4, "little"))


def pzx_standard(block):
    """A ROM block: its leader (8063 pulses for a header, 3223 for data) and two sync pulses,
    an odd count: the data starts high."""
    leader = 8063 if block[0] < 128 else 3223
    return [pzx_pulses([(leader, 2168), (1, 667), (1, 735)]), pzx_data(block, 1, 855, 1710),
            pzx_pause(1000)]


def pzx(blocks):
    return pzx_block(b"PZXT", b"\x01\x00") + b"".join(blocks)


def tap(blocks):
    return b"".join(u16(len(block)) + block for block in blocks)


# Timings of the turbo blocks, T-states: leader, its count, sync, zero, one.
FAST = dict(pilot=1800, pilot_count=2000, sync1=500, sync2=600, zero=400, one=800)


def rom_part(name, code, clear=32767, start=32768):
    """The BASIC loader and the code that it loads, as TZX standard speed blocks."""
    return [standard(block) for block in
            program_blocks(name, basic_loader(clear, start)) + code_blocks(name, start, code)]


def make_tapes():
    """Every tape as (file name, bytes, expected screen); bank7.tzx needs a 128K."""
    tapes = []

    screen = picture("TURBO", 0)
    tapes.append(("turbo_screen.tzx", tzx(
        [text("A screen in one turbo block")] + rom_part("turbo", assemble("turbo_screen")) +
        [turbo(with_xor(screen), **FAST)]), screen))

    screen = picture("SCRAMBLED", 1)
    key = 0x5A
    tapes.append(("scrambled.tzx", tzx(
        [text("A scrambled screen loaded by the ROM")] + rom_part("scrambled",
                                                                  assemble("scrambled")) +
        [standard(checksummed(0xFF, bytes([key]) + scramble(screen, key)))]), screen))

    screen = picture("PIECES", 2)
    parts = [screen[0:2048], screen[2048:4096], screen[4096:6144], screen[6144:]]
    tapes.append(("pieces.tzx", tzx(
        [text("A screen in four turbo blocks")] + rom_part("pieces", assemble("pieces")) +
        [turbo(with_xor(part), **FAST) for part in parts]), screen))

    screen = picture("PURE DATA", 3)
    tapes.append(("pure_data.tzx", tzx(
        [text("A screen in a pure data block")] + rom_part("pure", assemble("pure_data")) +
        [pure_tone(2000, 2500), pulses([600, 700]),
         pure_data(with_xor(screen), 500, 1000)]), screen))

    screen = picture("GENERALIZED", 4)
    tapes.append(("generalized.tzx", tzx(
        [text("A screen in a generalized data block")] + rom_part("general",
                                                                  assemble("generalized")) +
        [generalized(with_xor(screen), 1700, 2200, (450, 550), 450, 900)]), screen))

    tapes.append(("drawn.tzx", tzx(
        [text("A screen drawn by the program")] + rom_part("drawn", assemble("drawn"))),
        drawn_screen()))

    screen = picture("ROM CODE", 5)
    code = assemble("inside_code")
    block = screen + code + bytes(256 - len(code))
    tapes.append(("inside_code.tap", tap(
        program_blocks("inside", basic_loader(None, 23296)) +
        code_blocks("picture", 16384, block)), screen))

    screen = picture("HEADERLESS", 6)
    tapes.append(("headerless.tap", tap(
        program_blocks("headerless", basic_loader(32767, 32768)) +
        code_blocks("loader", 32768, assemble("headerless")) +
        [checksummed(0xFF, screen[:6144]), checksummed(0xFF, screen[6144:])]), screen))

    screen = picture("REVERSED", 8)
    data = bytes([0xFF]) + screen[::-1]
    tapes.append(("rem_reversed.tap", tap(
        program_blocks("reversed", rem_loader(assemble("rem_reversed")), autostart=1) +
        [data + u16(sum(data) & 0xFFFF)]), screen))

    screen = picture("ROM EDGES", 9)
    tapes.append(("rom_edges.tzx", tzx(
        [text("A turbo block timed by the ROM's edge routine")] +
        rom_part("edges", assemble("rom_edges")) +
        [turbo(with_xor(screen), 1500, 400, 500, 600, 1200, 2000)]), screen))

    screen = picture("PZX TURBO", 10)
    blocks = [part for block in program_blocks("pzx", basic_loader(32767, 32768)) +
              code_blocks("pzx", 32768, assemble("turbo_screen")) for part in pzx_standard(block)]
    # The turbo block: 2002 pulses of leader and sync, an even count: the data starts low.
    blocks += [pzx_pulses([(FAST["pilot_count"], FAST["pilot"]), (1, FAST["sync1"]),
                           (1, FAST["sync2"])]),
               pzx_data(with_xor(screen), 0, FAST["zero"], FAST["one"], tail=0), pzx_pause(500)]
    tapes.append(("turbo_screen_pzx.pzx", pzx(blocks), screen))

    screen = picture("128K BANK 7", 7)
    tapes.append(("bank7.tzx", tzx(
        [hardware_128k(), text("A screen loaded into RAM bank 7 and shown from there")] +
        rom_part("bank7", assemble("bank7")) + [turbo(with_xor(screen), **FAST)]), screen))
    return tapes


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else HERE
    tapes = make_tapes()
    with open(os.path.join(folder, "tapes.txt"), "w") as index:
        index.write("# tape, machine, address where the program waits once it has finished\n")
        for name, _, _ in tapes:
            source = SOURCES.get(name, os.path.splitext(name)[0])
            index.write(f"{name} {128 if source == 'bank7' else 48} {HOLDS[source]}\n")
    for name, tape, screen in tapes:
        assert len(screen) == 6912
        with open(os.path.join(folder, name), "wb") as file:
            file.write(tape)
        with open(os.path.join(folder, os.path.splitext(name)[0] + ".scr"), "wb") as file:
            file.write(screen)


if __name__ == "__main__":
    main()
