#!/usr/bin/python3
# Reads each PCX file named through two other programs, for the check that
# they see what velmora writes: Pillow gives FILE.pil (u16 width, u16 height,
# the indices, the 768-byte palette) and ImageMagick's convert FILE.im (the
# red, green, blue bytes of every pixel). Exit status 77 when either program
# is missing.
import os
import shutil
import struct
import subprocess
import sys

try:
    from PIL import Image
except ImportError:
    sys.exit(77)
magick = shutil.which("convert", path="/usr/bin")
if magick is None:
    sys.exit(77)

for path in sys.argv[1:]:
    with Image.open(path) as im:
        im.load()
        if im.mode == "L":  # Pillow's name for a palette that is a grey ramp
            palette = bytes(v for i in range(256) for v in (i, i, i))
        elif im.mode == "P":
            palette = bytes(im.getpalette()[:768]).ljust(768, b"\0")
        else:
            sys.exit("%s: Pillow reads mode %s" % (path, im.mode))
        with open(path + ".pil", "wb") as out:
            out.write(struct.pack("<HH", *im.size) + im.tobytes() + palette)
    subprocess.run([magick, path, "-depth", "8", "rgb:" + path + ".im"], check=True)
