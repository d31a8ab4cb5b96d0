#!/usr/bin/env python3
"""Draws the runtime's built-in debug font and prints it as a C++ array.

Every glyph is an 8 x 16 cell drawn from the strokes of a segment display
(named below), one pixel wide.  The output is the body of kDebugGlyphBits in
src/graphics/font_debug.cpp: 16 bytes per character, one byte per row from
the top, bit 7 the leftmost column.  The first and last row and column of
every cell stay empty, so a glyph drawn with a pixel of its neighbours'
cells around it shows nothing of them.  Characters 32..137; 127..137 are boxes.
"""

L, C, R = 1, 3, 5          # left, centre and right columns of the strokes
T, M, B = 3, 8, 13         # top, middle and bottom rows

SEGMENTS = {
    'a': [(L, T, R, T)], 'b': [(R, T, R, M)], 'c': [(R, M, R, B)], 'd': [(L, B, R, B)],
    'e': [(L, M, L, B)], 'f': [(L, T, L, M)], 'g': [(L, M, R, M)], 'G': [(L, M, C, M)],
    'H': [(C, M, R, M)], 'h': [(L, T, C, M)], 'i': [(C, T, C, M)], 'j': [(R, T, C, M)],
    'k': [(C, M, L, B)], 'l': [(C, M, C, B)], 'm': [(C, M, R, B)], 'v': [(L, T, C, B)],
    'w': [(R, T, C, B)], 'p': [(C, B, C, B)], 'P': [(C, B - 1, C, B)], 'q': [(C, 5, C, 5)],
    'Q': [(C, 10, C, 10)], "'": [(C, 1, C, 3)], '"': [(2, 1, 2, 3), (4, 1, 4, 3)],
    ',': [(C, B, 2, B + 1)], 'u': [(L, T, R, B)], 'U': [(L, B, R, T)], 'x': [(L, 1, R, 1)],
    'y': [(L, B + 1, R, B + 1)], '<': [(R, T + 1, L, M), (L, M, R, B - 1)],
    '>': [(L, T + 1, R, M), (R, M, L, B - 1)], '(': [(C, T, 2, 5), (2, 5, 2, 11), (2, 11, C, B)],
    ')': [(C, T, 4, 5), (4, 5, 4, 11), (4, 11, C, B)], '[': [(2, T, 2, B), (2, T, 4, T), (2, B, 4, B)],
    ']': [(4, T, 4, B), (2, T, 4, T), (2, B, 4, B)], '-': [(2, M, 4, M)], '=': [(L, 6, R, 6), (L, 10, R, 10)],
    '+': [(C, 6, C, 10), (L, M, R, M)], '*': [(L, 5, R, 11), (R, 5, L, 11), (C, 5, C, 11)],
    '~': [(L, M, 2, 7), (2, 7, 4, 9), (4, 9, R, M)], '^': [(L, 6, C, T), (C, T, R, 6)],
    '{': [(4, T, C, 4), (C, 4, C, 7), (C, 7, 2, M), (2, M, C, 9), (C, 9, C, 12), (C, 12, 4, B)],
    '}': [(2, T, C, 4), (C, 4, C, 7), (C, 7, 4, M), (4, M, C, 9), (C, 9, C, 12), (C, 12, 2, B)],
    '|': [(C, 1, C, 14)], '`': [(2, 1, C, 3)], '#': [(2, T + 1, 2, B - 1), (4, T + 1, 4, B - 1),
                                                      (L, 6, R, 6), (L, 10, R, 10)],
    '@': [(L, T, R, T), (L, T, L, B), (L, B, R, B), (R, T, R, M), (R, M, C, M), (C, M, C, 6), (C, 6, R, 6)],
    '$': [(L, T + 1, R, T + 1), (L, T + 1, L, M), (L, M, R, M), (R, M, R, B - 1), (L, B - 1, R, B - 1),
          (C, 1, C, 14)],
    '%': [(L, T, L, T + 1), (R, B - 1, R, B)],
    '&': [(2, T, 4, T), (2, T, 2, 6), (4, T, 4, 6), (2, 6, R, B), (4, 6, L, 10), (L, 10, L, B), (L, B, 4, B),
          (4, B, R, 10)],
    '?': [(L, T, R, T), (R, T, R, 6), (R, 6, C, 6), (C, 6, C, 10)],
    'o': [(2, 12, 4, 12), (2, 14, 4, 14), (2, 12, 2, 14), (4, 12, 4, 14)],
}

GLYPHS = {
    '0': 'abcdefU', '1': 'bc', '2': 'abgde', '3': 'abcdH', '4': 'fgbc', '5': 'afgcd', '6': 'afgedc',
    '7': 'abc', '8': 'abcdefg', '9': 'abcdfg', 'A': 'abcefg', 'B': 'abcdilH', 'C': 'adef', 'D': 'abcdil',
    'E': 'adefG', 'F': 'aefG', 'G': 'acdefH', 'H': 'bcefg', 'I': 'adil', 'J': 'bcde', 'K': 'efGjm',
    'L': 'def', 'M': 'bcefhj', 'N': 'bcefhm', 'O': 'abcdef', 'P': 'abefg', 'Q': 'abcdefm', 'R': 'abefgm',
    'S': 'afgcd', 'T': 'ail', 'U': 'bcdef', 'V': 'vw', 'W': 'bcefkm', 'X': 'hjkm', 'Y': 'hjl', 'Z': 'ajkd',
    ' ': '', '!': 'iQP', '.': 'P', ',': ',', ':': 'qQ', ';': 'q,', '/': 'U', '\\': 'u', '_': 'y',
}


def plot_line(cell, x0, y0, x1, y1):
    steps = max(abs(x1 - x0), abs(y1 - y0), 1)
    for s in range(steps + 1):
        x = round(x0 + (x1 - x0) * s / steps)
        y = round(y0 + (y1 - y0) * s / steps)
        if 0 <= x < 8 and 0 <= y < 16:
            cell[y] |= 0x80 >> x


def glyph(code):
    cell = [0] * 16
    ch = chr(code)
    if code >= 127:                      # the characters past ASCII: a box
        names = 'abcdef'
    elif ch in GLYPHS:
        names = GLYPHS[ch]
    elif ch.upper() in GLYPHS:           # lower case shares the capitals' strokes,
        names = GLYPHS[ch.upper()]       # drawn from row 6 down (below)
    else:
        names = ch                       # punctuation named by itself
    for name in names:
        for line in SEGMENTS.get(name, []):
            plot_line(cell, *line)
    if 'a' <= ch <= 'z':                 # squeeze the capital into the lower part
        rows = [cell[r] for r in range(T, B + 1)]
        cell = [0] * 16
        for r in range(B - 6, B + 1):
            cell[r] = rows[round((r - (B - 6)) * (len(rows) - 1) / 6)]
    if ch == '%':
        plot_line(cell, R, T, L, B)
    assert cell[0] == 0 and cell[15] == 0 and all(r & 0x81 == 0 for r in cell), chr(code)
    return cell


def main():
    out = []
    for code in range(32, 138):
        rows = glyph(code)
        out.append('    ' + ', '.join('0x%02X' % r for r in rows) + ',  // %d' % code)
    print('\n'.join(out))


if __name__ == '__main__':
    main()
