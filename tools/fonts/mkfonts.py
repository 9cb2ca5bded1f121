#!/usr/bin/env python3
"""Font builder: turns public-domain PSF and PCF bitmap fonts into Dayglobe's
font files (256 glyphs in code page 437 order, 8-pixel cells, no header) and
the compiled-in character sets of the emulated adapter.

Usage: mkfonts.py WORK_ROOT DATA_DIR ROMFONTS_CPP [--sample FILE.png]
WORK_ROOT is the folder fetch.sh unpacked the Debian packages into.
"""
import gzip
import struct
import sys
import unicodedata
import zlib

# Code page 437: 0x00-0x1F and 0x7F are pictures on a PC screen, not controls.
CP437_LOW = [
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
]


def cp437_to_unicode(code):
    if code < 0x20:
        return CP437_LOW[code]
    if code == 0x7F:
        return 0x2302
    return ord(bytes([code]).decode("cp437"))


# Look-alikes tried before a glyph is made from another font.
ALTERNATIVES = {
    0x2022: [0x00B7, 0x2219],
    0x25AC: [0x2582, 0x2584], 0x21A8: [0x2195], 0x221F: [0x2514, 0x02EA],
    0x2302: [0x25B3], 0x00DF: [0x03B2], 0x03B2: [0x00DF], 0x00B5: [0x03BC],
    0x2126: [0x03A9], 0x03A9: [0x2126], 0x2205: [0x00D8, 0x03C6], 0x2208: [0x03B5],
    0x2320: [0x222B], 0x2321: [0x222B], 0x00A0: [0x0020], 0x0000: [0x0020],
}

# Pictures a source draws wrongly: the 8-row console fonts have the Greek and
# mathematical block 224..254 out of step (alpha as sharp s, Theta and Omega
# as box corners, pi as a triple bar). These come from the fallbacks that are
# not console fonts of the same size.
KNOWN_WRONG = {"8x8": set(range(224, 255))}


# [SECTION] PSF (Linux console fonts, versions 1 and 2) with Unicode tables

def read_psf(path):
    data = gzip.open(path).read() if path.endswith(".gz") else open(path, "rb").read()
    table = {}
    if data[:2] == b"\x36\x04":
        mode, height = data[2], data[3]
        count = 512 if mode & 1 else 256
        glyphs = [data[4 + i * height:4 + (i + 1) * height] for i in range(count)]
        pos = 4 + count * height
        if mode & 2:
            for i in range(count):
                in_sequence = False
                while pos + 1 < len(data):
                    (u,) = struct.unpack_from("<H", data, pos)
                    pos += 2
                    if u == 0xFFFF:
                        break
                    if u == 0xFFFE:
                        in_sequence = True
                    elif not in_sequence:
                        table.setdefault(u, i)
        return 8, height, glyphs, table
    if data[:4] == b"\x72\xb5\x4a\x86":
        _, header, flags, count, size, height, width = struct.unpack_from("<7I", data, 4)
        glyphs = [data[header + i * size:header + (i + 1) * size] for i in range(count)]
        pos = header + count * size
        if flags & 1:
            for i in range(count):
                end = data.index(b"\xff", pos)
                entry = data[pos:end].split(b"\xfe")[0]
                for ch in entry.decode("utf-8", "replace"):
                    table.setdefault(ord(ch), i)
                pos = end + 1
        if width > 8:
            raise SystemExit(f"{path}: glyphs wider than 8 pixels")
        return width, height, glyphs, table
    raise SystemExit(f"{path}: not a PSF font")


def psf_font(path):
    """Code point -> list of row bytes (bit 7 leftmost), cell rows.

    Console fonts share one glyph between look-alike characters (the double
    box lines on the single ones, arrow heads on triangles). Such a shared
    glyph is kept only for the first code point its table entry lists, and a
    glyph that merely repeats the picture of an earlier code page character
    is dropped, so that a font with the real picture can stand in."""
    width, height, glyphs, table = read_psf(path)
    owner = {}
    for u, i in sorted(table.items(), key=lambda item: item[0]):
        owner.setdefault(i, u)
    first_listed = {}
    for u, i in table.items():  # insertion order is the table's order
        first_listed.setdefault(i, u)
    cp437 = [cp437_to_unicode(c) for c in range(256)]
    font, pictures = {}, {}
    for u in cp437:
        i = table.get(u)
        if i is None:
            continue
        rows = bytes(glyphs[i][:height])
        shared = sum(1 for v in cp437 if table.get(v) == i) > 1
        if shared and first_listed[i] != u:
            continue
        if any(rows) and rows in pictures and pictures[rows] != i:
            continue
        pictures.setdefault(rows, i)
        font[u] = list(rows)
    for u, i in table.items():
        if u not in cp437:
            font.setdefault(u, list(glyphs[i][:height]))
    return font, height


# [SECTION] PCF (X11 compiled bitmap fonts)

PCF_ACCELERATORS, PCF_METRICS, PCF_BITMAPS = 1 << 1, 1 << 2, 1 << 3
PCF_BDF_ENCODINGS, PCF_BDF_ACCELERATORS = 1 << 5, 1 << 8


def read_pcf(path):
    data = gzip.open(path).read() if path.endswith(".gz") else open(path, "rb").read()
    if data[:4] != b"\x01fcp":
        raise SystemExit(f"{path}: not a PCF font")
    (ntables,) = struct.unpack_from("<I", data, 4)
    toc = {}
    for i in range(ntables):
        kind, fmt, size, offset = struct.unpack_from("<4I", data, 8 + 16 * i)
        toc[kind] = offset

    def table(kind):
        offset = toc[kind]
        (fmt,) = struct.unpack_from("<I", data, offset)
        return fmt, offset + 4, ">" if fmt & 4 else "<"

    # Font ascent and descent.
    fmt, pos, e = table(PCF_BDF_ACCELERATORS if PCF_BDF_ACCELERATORS in toc else PCF_ACCELERATORS)
    font_ascent, font_descent = struct.unpack_from(e + "ii", data, pos + 8)

    # Metrics: left bearing, right bearing, width, ascent, descent.
    fmt, pos, e = table(PCF_METRICS)
    metrics = []
    if fmt & 0x100:
        (count,) = struct.unpack_from(e + "H", data, pos)
        pos += 2
        for i in range(count):
            metrics.append([b - 0x80 for b in data[pos + 5 * i:pos + 5 * i + 5]])
    else:
        (count,) = struct.unpack_from(e + "I", data, pos)
        pos += 4
        for i in range(count):
            metrics.append(list(struct.unpack_from(e + "5h", data, pos + 12 * i)))

    # Bitmaps.
    fmt, pos, e = table(PCF_BITMAPS)
    (count,) = struct.unpack_from(e + "I", data, pos)
    offsets = struct.unpack_from(e + f"{count}I", data, pos + 4)
    bitmaps_at = pos + 4 + 4 * count + 16
    pad = 1 << (fmt & 3)
    unit = 1 << ((fmt >> 4) & 3)
    msbit = bool(fmt & 8)
    msbyte = bool(fmt & 4)

    def glyph_rows(i):
        left, right, _, ascent, descent = metrics[i]
        w = right - left
        row_bytes = (w + 7) // 8
        row_bytes = (row_bytes + pad - 1) // pad * pad
        rows = []
        start = bitmaps_at + offsets[i]
        for r in range(ascent + descent):
            raw = bytearray(data[start + r * row_bytes:start + (r + 1) * row_bytes])
            if unit > 1 and msbit != msbyte:
                for k in range(0, len(raw), unit):
                    raw[k:k + unit] = raw[k:k + unit][::-1]
            if not msbit:
                raw = bytearray(int(f"{b:08b}"[::-1], 2) for b in raw)
            bits = int.from_bytes(raw, "big")
            nbits = 8 * len(raw)
            rows.append([(bits >> (nbits - 1 - c)) & 1 for c in range(w)])
        return left, ascent, rows

    # Encodings: code point -> glyph index.
    fmt, pos, e = table(PCF_BDF_ENCODINGS)
    min2, max2, min1, max1, default = struct.unpack_from(e + "5h", data, pos)
    pos += 10
    cols = max2 - min2 + 1
    font = {}
    height = font_ascent + font_descent
    for b1 in range(min1, max1 + 1):
        for b2 in range(min2, max2 + 1):
            (index,) = struct.unpack_from(e + "H", data, pos + 2 * ((b1 - min1) * cols + (b2 - min2)))
            if index == 0xFFFF:
                continue
            left, ascent, rows = glyph_rows(index)
            cell = [0] * height
            for r, bits in enumerate(rows):
                y = font_ascent - ascent + r
                for c, bit in enumerate(bits):
                    x = left + c
                    if bit and 0 <= y < height and 0 <= x < 8:
                        cell[y] |= 0x80 >> x
            font[b1 * 256 + b2] = cell
    return font, height


# [SECTION] Building a code page 437 font

def is_wide_graphic(u):
    """Box drawing and block elements: lines reach the next cell."""
    return 0x2500 <= u <= 0x259F


def scale_glyph(rows, height, width, new_height, new_width):
    """Resamples a glyph of width columns: a target pixel is set when any
    source pixel it covers is."""
    out = []
    for y in range(new_height):
        y0 = y * height // new_height
        y1 = max(y0 + 1, (y + 1) * height // new_height)
        byte = 0
        for x in range(new_width):
            x0 = x * width // new_width
            x1 = max(x0 + 1, (x + 1) * width // new_width)
            if any(rows[r] & (0x80 >> c) for r in range(y0, y1) for c in range(x0, x1)):
                byte |= 0x80 >> x
        out.append(byte)
    return out


def find_glyph(font, u):
    """The glyph of u, of a look-alike, or of its base letter; None if none."""
    blank_ok = u in (0x0000, 0x0020, 0x00A0)
    for candidate in [u] + ALTERNATIVES.get(u, []):
        if candidate in font and (blank_ok or any(font[candidate])):
            return font[candidate]
    if u >= 0x80:
        base = ord(unicodedata.normalize("NFD", chr(u))[0])
        if base != u and base in font:
            return font[base]
    return None


def build_cp437(name, font, height, glyph_width, fallbacks):
    """256 glyphs of height rows from a code-point font; a lacking glyph comes
    from a look-alike, the base letter, or the first fallback font (font,
    height, width) that has it, resampled to the cell."""
    glyphs, substituted = [], []
    for code in range(256):
        u = cp437_to_unicode(code)
        rows = None if code in KNOWN_WRONG.get(name, ()) else find_glyph(font, u)
        wrong = code in KNOWN_WRONG.get(name, ())
        if rows is None:
            for other, other_height, other_width in fallbacks:
                if wrong and other_height == height:
                    continue
                found = find_glyph(other, u)
                if found is not None:
                    width = min(glyph_width, other_width)
                    rows = scale_glyph(found, other_height, other_width, height, width)
                    substituted.append(code)
                    break
        if rows is None:
            raise SystemExit(f"{name}: no font has a glyph for code {code} (U+{u:04X})")
        rows = list(rows)
        if glyph_width < 8 and is_wide_graphic(u):
            # Carry the right-most column to the cell edge so lines join.
            edge = 0x80 >> (glyph_width - 1)
            fill = 0xFF >> glyph_width
            rows = [r | fill if r & edge else r for r in rows]
        glyphs.append(rows)
    if substituted:
        print(f"{name}: {len(substituted)} glyphs taken from a fallback font: {substituted}")
    return glyphs


# [SECTION] Output

def write_font(path, glyphs):
    with open(path, "wb") as f:
        for rows in glyphs:
            f.write(bytes(rows))


def c_array(name, glyphs, height):
    lines = [f"const uint8_t {name}[256 * {height}] = {{"]
    for code, rows in enumerate(glyphs):
        lines.append("    " + ", ".join(f"0x{b:02X}" for b in rows) + f",  // {code}")
    lines.append("};")
    return "\n".join(lines)


def write_png(path, pixels, width, height):
    raw = b"".join(b"\x00" + bytes(pixels[y * width:(y + 1) * width]) for y in range(height))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")
    open(path, "wb").write(png)


def write_sample(path, fonts):
    """All four fonts side by side, 16 x 16 glyphs each, scaled by 2."""
    scale, gap = 2, 8
    width = scale * (4 * 16 * 9 + 3 * gap)
    height = scale * 16 * 15
    pixels = [255] * (width * height)
    for f, (glyphs, h) in enumerate(fonts):
        for code, rows in enumerate(glyphs):
            ox = f * (16 * 9 + gap) + (code % 16) * 9
            oy = (code // 16) * 15
            for r in range(h):
                for c in range(8):
                    v = 0 if rows[r] & (0x80 >> c) else 220
                    for sy in range(scale):
                        for sx in range(scale):
                            pixels[((oy + r) * scale + sy) * width + (ox + c) * scale + sx] = v
    write_png(path, pixels, width, height)


def main():
    args = sys.argv[1:]
    sample = None
    if "--sample" in args:
        i = args.index("--sample")
        sample = args[i + 1]
        del args[i:i + 2]
    if len(args) != 3:
        raise SystemExit(__doc__)
    root, data_dir, rom_cpp = args
    consolefonts = root + "/usr/share/consolefonts/"
    misc = root + "/usr/share/fonts/X11/misc/"

    vga8, h8 = psf_font(consolefonts + "Uni2-VGA8.psf.gz")
    vga14, h14 = psf_font(consolefonts + "Uni2-VGA14.psf.gz")
    greek8, _ = psf_font(consolefonts + "FullGreek-VGA8.psf.gz")
    greek14, _ = psf_font(consolefonts + "FullGreek-VGA14.psf.gz")
    fixed9, h9 = read_pcf(misc + "6x9.pcf.gz")
    fixed6, h6 = read_pcf(misc + "4x6.pcf.gz")
    assert (h8, h14, h9, h6) == (8, 14, 9, 6), (h8, h14, h9, h6)

    font8 = build_cp437("8x8", vga8, 8, 8, [(greek8, 8, 8), (fixed9, 9, 6), (vga14, 14, 8)])
    font14 = build_cp437("14x9", vga14, 14, 8, [(greek14, 14, 8), (fixed9, 9, 6), (vga8, 8, 8)])
    font9 = build_cp437("8x9", fixed9, 9, 6, [(vga8, 8, 8), (vga14, 14, 8)])
    font6 = build_cp437("4x6", fixed6, 6, 4, [(fixed9, 9, 6), (vga8, 8, 8)])

    write_font(data_dir + "/14x9.fon", font14)
    write_font(data_dir + "/8x9.fon", font9)
    write_font(data_dir + "/8x8.fon", font8)
    write_font(data_dir + "/4x6.fon", font6)

    with open(rom_cpp, "w") as f:
        f.write("// Built-in character sets of the emulated adapter: the glyphs of 14x9.fon and 8x8.fon.\n")
        f.write("// Generated by tools/fonts/mkfonts.py; do not edit.\n")
        f.write('#include "graphics/graphics.h"\n\n')
        f.write(c_array("kRomFont8x14", font14, 14) + "\n\n")
        f.write(c_array("kRomFont8x8", font8, 8) + "\n")

    if sample:
        write_sample(sample, [(font14, 14), (font9, 9), (font8, 8), (font6, 6)])


if __name__ == "__main__":
    main()
