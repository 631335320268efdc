# Prints what the X server shows as the pointer now, through the XFixes extension: the cursor
# image's size, its hot spot and a digest of its pixels, on one line. Two equal lines mean the
# same image. Usage: python3 cursorimage.py, on $DISPLAY. Needs python3-xlib (Debian's
# /usr/bin/python3).
import hashlib
import struct
import sys

from Xlib import display

d = display.Display()
if not d.has_extension('XFIXES'):
    sys.exit('cursorimage: the X server has no XFIXES extension')
d.xfixes_query_version()
image = d.xfixes_get_cursor_image(d.screen().root)
pixels = struct.pack(f'<{len(image.cursor_image)}I', *image.cursor_image)
print(f'{image.width}x{image.height} hot {image.xhot},{image.yhot} {hashlib.sha256(pixels).hexdigest()[:16]}')
