# A reader polling a picture file: every read is a whole PNG (each chunk's
# checksum right, the end chunk last) or no file at all. Prints the counts
# of broken and whole reads.
# usage: poll_png.py FILE SECONDS
import sys, time, zlib
path, until, broken, whole = sys.argv[1], time.time() + float(sys.argv[2]), 0, 0
while time.time() < until:
    try:
        data = open(path, "rb").read()
    except FileNotFoundError:
        continue
    ok, at, kind = data[:8] == b"\x89PNG\r\n\x1a\n", 8, b""
    while ok and at + 12 <= len(data):
        n = int.from_bytes(data[at:at + 4], "big")
        kind, body = data[at + 4:at + 8], data[at + 8:at + 8 + n]
        ok = len(body) == n and zlib.crc32(kind + body) == int.from_bytes(data[at + 8 + n:at + 12 + n], "big")
        at += 12 + n
        if kind == b"IEND":
            break
    ok = ok and at == len(data) and kind == b"IEND"
    broken += not ok
    whole += ok
print(broken, whole)
