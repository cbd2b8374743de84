"""python3 -m vorlane IN OUT --angle A: the common case of ``vorlane render``.

Turns the picture IN counter-clockwise by A degrees about the centres the control uses, composes
it over a solid background (white unless --background says otherwise) and writes OUT as a
24-bit RGB PNG the size of the turned picture; --buffer rotated writes the turned pixels
themselves as RGBA instead. IN is a PNG (8 bits a channel); with Pillow installed, anything
Pillow reads.
"""

import argparse
import sys

import numpy as np

from . import compose, turn
from ._png import read_png, write_png


def _colour(text):
    if len(text) != 7 or text[0] != "#":
        raise argparse.ArgumentTypeError("a colour is #RRGGBB, not %r" % text)
    try:
        return tuple(int(text[i : i + 2], 16) for i in (1, 3, 5))
    except ValueError:
        raise argparse.ArgumentTypeError("a colour is #RRGGBB, not %r" % text) from None


def _read(path):
    with open(path, "rb") as f:
        is_png = f.read(8) == b"\x89PNG\r\n\x1a\n"
    if is_png:
        try:
            return read_png(path)
        except ValueError:
            pass
    try:
        from PIL import Image
    except ImportError:
        raise ValueError("%s: only 8-bit PNG files can be read without Pillow" % path) from None
    with Image.open(path) as image:
        return np.asarray(image.convert("RGBA"))


def main(argv=None):
    parser = argparse.ArgumentParser(prog="python3 -m vorlane", description=__doc__.split("\n\n")[1])
    parser.add_argument("input", metavar="IN")
    parser.add_argument("output", metavar="OUT", help="the PNG file to write; '-' writes to standard output")
    parser.add_argument("--angle", type=float, default=0.0, metavar="DEG", help="degrees, counter-clockwise")
    parser.add_argument("--background", type=_colour, default=(255, 255, 255), metavar="#RRGGBB")
    parser.add_argument("--blend-color", type=_colour, metavar="#RRGGBB",
                        help="the colour the rim fades toward (default: the background)")
    parser.add_argument("--buffer", choices=["rotated"], help="write the turned pixels as RGBA instead")
    args = parser.parse_args(argv)
    blend = args.blend_color if args.blend_color is not None else args.background
    try:
        picture = _read(args.input)
        turned = turn(picture, args.angle, blend=blend, centres="specified")
        if args.buffer != "rotated":
            background = np.empty(turned.shape[:2] + (3,), dtype=np.uint8)
            background[:] = args.background
            turned = compose(turned, background)
        write_png(sys.stdout.buffer if args.output == "-" else args.output, turned)
    except (OSError, ValueError, MemoryError) as error:
        print("python3 -m vorlane: %s" % error, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
