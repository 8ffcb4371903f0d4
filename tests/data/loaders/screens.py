"""The test tapes' screens: a title in large letters over a pattern of each tape's own, the
scrambling that one tape undoes, and the screen that another tape's program draws."""
import math

# Letters 3 pixels wide and 5 high, a row a string.
FONT = {
    " ": ["...", "...", "...", "...", "..."],
    "1": [".#.", "##.", ".#.", ".#.", "###"],
    "2": ["##.", "..#", ".#.", "#..", "###"],
    "7": ["###", "..#", ".#.", ".#.", ".#."],
    "8": ["###", "#.#", "###", "#.#", "###"],
    "A": [".#.", "#.#", "###", "#.#", "#.#"],
    "B": ["##.", "#.#", "##.", "#.#", "##."],
    "C": [".##", "#..", "#..", "#..", ".##"],
    "D": ["##.", "#.#", "#.#", "#.#", "##."],
    "E": ["###", "#..", "##.", "#..", "###"],
    "G": [".##", "#..", "#.#", "#.#", ".##"],
    "H": ["#.#", "#.#", "###", "#.#", "#.#"],
    "I": ["###", ".#.", ".#.", ".#.", "###"],
    "K": ["#.#", "#.#", "##.", "#.#", "#.#"],
    "L": ["#..", "#..", "#..", "#..", "###"],
    "M": ["#.#", "###", "###", "#.#", "#.#"],
    "N": ["##.", "#.#", "#.#", "#.#", "#.#"],
    "O": [".#.", "#.#", "#.#", "#.#", ".#."],
    "P": ["##.", "#.#", "##.", "#..", "#.."],
    "R": ["##.", "#.#", "##.", "#.#", "#.#"],
    "S": [".##", "#..", ".#.", "..#", "##."],
    "T": ["###", ".#.", ".#.", ".#.", ".#."],
    "U": ["#.#", "#.#", "#.#", "#.#", "###"],
    "V": ["#.#", "#.#", "#.#", "#.#", ".#."],
    "X": ["#.#", "#.#", ".#.", "#.#", "#.#"],
    "Z": ["###", "..#", ".#.", "#..", "###"],
}

SCALE = 4  # Title pixels are 4x4 screen pixels.


def offset(y, x_byte):
    """The index in a screen of the bitmap byte at pixel row y, byte column x_byte."""
    return ((y & 0xC0) << 5) | ((y & 7) << 8) | ((y & 0x38) << 2) | x_byte


def pattern(index, x, y):
    """Pixel (x, y) of tape index's own pattern."""
    cx, cy = x - 128, y - 112
    if index == 0:  # Rings.
        return int(math.isqrt(cx * cx + cy * cy)) // 6 % 2 == 0
    if index == 1:  # Diagonal stripes.
        return (x + y) // 8 % 2 == 0
    if index == 2:  # Each third its own: vertical bars, horizontal bars, a chessboard.
        third = y // 64
        return [x // 4 % 2 == 0, y // 4 % 2 == 0, (x // 16 + y // 16) % 2 == 0][third]
    if index == 3:  # A chessboard of 12-pixel squares.
        return (x // 12 + y // 12) % 2 == 0
    if index == 4:  # Waves.
        return (y + int(12 * math.sin(x / 16))) // 6 % 2 == 0
    if index == 5:  # A grid.
        return x % 16 < 2 or y % 16 < 2
    if index == 6:  # Triangles.
        return (x % 32) > (y % 32)
    if index == 7:  # Squares within squares.
        return max(abs(cx), abs(cy)) // 8 % 2 == 0
    if index == 8:  # Bricks.
        return (x + 16 * (y // 12 % 2)) % 32 < 2 or y % 12 < 2
    if index == 9:  # Arcs from the top left corner.
        return (x * x + y * y) // 700 % 2 == 0
    return (x // 8 + y // 8) % 4 == 0 or (x // 8 - y // 8) % 4 == 0  # Lattice.


def picture(title, index):
    """A screen: title in white letters on the top four cell rows, then pattern index in ink and
    paper colours that change with the cell row."""
    pixels = [[pattern(index, x, y) for x in range(256)] for y in range(192)]
    for y in range(32):
        pixels[y] = [False] * 256
    width = len(title) * 4 * SCALE - SCALE
    left = (256 - width) // 2
    for number, letter in enumerate(title):
        for row, line in enumerate(FONT[letter]):
            for column, mark in enumerate(line):
                if mark != "#":
                    continue
                for dy in range(SCALE):
                    for dx in range(SCALE):
                        pixels[6 + row * SCALE + dy][left + (number * 4 + column) * SCALE +
                                                     dx] = True
    screen = bytearray(6912)
    for y in range(192):
        for x_byte in range(32):
            byte = 0
            for bit in range(8):
                byte = byte << 1 | pixels[y][x_byte * 8 + bit]
            screen[offset(y, x_byte)] = byte
    for row in range(24):
        for column in range(32):
            if row < 4:
                paper = index % 7 + 1
                attribute = 0x40 | paper << 3 | (7 if paper < 4 else 0)
            else:
                paper = (row + index) % 8
                attribute = paper << 3 | (paper ^ 7) | (0x40 if column >= 16 else 0)
            screen[6144 + row * 32 + column] = attribute
    return bytes(screen)


def lfsr_stream(key):
    """The bytes an 8-bit Galois LFSR with mask 0xB8 gives after key, one a step."""
    value = key
    while True:
        value = value >> 1 ^ (0xB8 if value & 1 else 0)
        yield value


def scramble(screen, key):
    """The screen's bytes column by column (bitmap, then attributes), XORed with the LFSR."""
    order = [offset(y, column) for column in range(32) for y in range(192)]
    order += [6144 + row * 32 + column for column in range(32) for row in range(24)]
    stream = lfsr_stream(key)
    return bytes(screen[index] ^ next(stream) for index in order)


DIAMOND = [0x18, 0x3C, 0x7E, 0xFF, 0xFF, 0x7E, 0x3C, 0x18]


def drawn_screen():
    """What drawn.asm draws: a diamond in every cell, inverted like a chessboard; paper the
    column divided by four, ink its opposite, the lower twelve rows bright."""
    screen = bytearray(6912)
    for address in range(6144):
        line = address >> 8 & 7
        inverted = (address & 1) != (address >> 5 & 1)
        screen[address] = DIAMOND[line] ^ (0xFF if inverted else 0)
    for cell in range(768):
        paper = (cell & 31) >> 2
        attribute = paper << 3 | (paper ^ 7)
        if cell >= 12 * 32:
            attribute |= 0x40
        screen[6144 + cell] = attribute
    return bytes(screen)
