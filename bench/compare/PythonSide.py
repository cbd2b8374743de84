"""The Python side: vorlane.turn against cv2.warpAffine (INTER_LINEAR, BORDER_CONSTANT, into a
reused output array) and Pillow's Image.rotate(expand=True, resample=BILINEAR), each turning
the same 2048 x 2048 RGBA picture with mixed alpha by 30 degrees into the same turned box.
vorlane.turn's time includes reading the array in and making the new one, as a caller pays.

    python3 PythonSide.py vorlane-turn2048-1 | cv2-turn2048-1 | pil-turn2048-1

prints the row's name and its median time in ms (one untimed run first, then COMPARE_RUNS).
"""

import os
import sys
import time

import numpy as np


def median_ms(work):
    work()
    times = []
    for _ in range(max(1, int(os.environ.get("COMPARE_RUNS", "7")))):
        start = time.perf_counter()
        work()
        times.append((time.perf_counter() - start) * 1000)
    return sorted(times)[len(times) // 2]


def main(row):
    side, degrees = 2048, 30.0
    rng = np.random.default_rng(1)
    source = rng.integers(0, 256, size=(side, side, 4), dtype=np.uint8)
    source[..., 3] = rng.choice(np.array([0, 255, 1, 128, 200], dtype=np.uint8), size=(side, side))
    import vorlane

    rw, rh = vorlane.turned_size(side, side, degrees)
    if row == "vorlane-turn2048-1":
        vorlane.set_kernel_threads(1)
        ms = median_ms(lambda: vorlane.turn(source, degrees, centres="specified"))
    elif row == "cv2-turn2048-1":
        import cv2

        cv2.setNumThreads(1)
        m = cv2.getRotationMatrix2D((side / 2.0, side / 2.0), degrees, 1.0)
        m[0, 2] += (rw - side) / 2.0
        m[1, 2] += (rh - side) / 2.0
        out = np.empty((rh, rw, 4), dtype=np.uint8)
        ms = median_ms(lambda: cv2.warpAffine(source, m, (rw, rh), dst=out, flags=cv2.INTER_LINEAR,
                                              borderMode=cv2.BORDER_CONSTANT, borderValue=0))
    elif row == "pil-turn2048-1":
        from PIL import Image

        image = Image.fromarray(source, "RGBA")
        size = image.rotate(degrees, resample=Image.BILINEAR, expand=True).size
        if size != (rw, rh):
            print("Pillow's turned box is %d x %d, Vorlane's %d x %d" % (size + (rw, rh)), file=sys.stderr)
            return 1
        ms = median_ms(lambda: image.rotate(degrees, resample=Image.BILINEAR, expand=True))
    else:
        print("unknown row %s" % row, file=sys.stderr)
        return 2
    print("%s %.3f" % (row, ms))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
