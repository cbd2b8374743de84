"""Exact turning, scaling, alpha recovery and compositing of NumPy arrays.

The pixels are those of Vorlane's pixel core, bit for bit, on every machine. Arrays are
``uint8`` of shape (h, w, 4) (RGBA, straight alpha) or (h, w, 3) (RGB, opaque), top row first,
C-contiguous or not. Every function returns a new array and leaves its arguments as they were;
the work runs on the kernel threads with the GIL released.

turn(array, degrees, *, blend=(0, 0, 0), centres="pixel")
    The picture turned counter-clockwise by degrees into its bounding box, (rh, rw, 4).
    Taps outside the picture read blend with alpha 0, so the rim fades to transparent.
    centres="pixel" turns about the middle of the pixel centres (quarter and half turns move
    every pixel unchanged), as the widget does; centres="specified" about exactly half the
    sizes, as TVorlane and ``vorlane render`` do. (The widget counts its angle clockwise:
    its turn by a is turn(array, -a).)
scale(array, width, height, *, blend=(0, 0, 0))
    The picture resampled bilinearly to (height, width, 4); shrinking is point sampling.
recover_alpha(over_red, over_blue, *, blend=(0, 0, 0))
    Colour and alpha, (h, w, 4), from one capture of a drawing over pure red and one over pure
    blue ((h, w, 3) or (h, w, 4); a fourth channel is ignored).
compose(picture, background, x=0, y=0)
    A copy of background with picture blended over it by its alpha, its top-left pixel at
    (x, y); a background's fourth channel is copied, never written.
turned_size(width, height, degrees) -> (rw, rh)
set_kernel_threads(count), kernel_threads()
    How many threads a call may use (0: every core).

Widget (``from vorlane import Widget``, needs PyQt6)
    Vorlane::Widget for PyQt6; see vorlane.widget.

A wrong dtype raises TypeError; a wrong shape, a size over 65535 a side or a result over the
memory budget (MEMORY_BUDGET_BYTES) raises ValueError; memory the system cannot give raises
MemoryError.
"""

from ._core import (
    MEMORY_BUDGET_BYTES,
    compose,
    kernel_threads,
    recover_alpha,
    scale,
    set_kernel_threads,
    turn,
    turned_size,
)



def __getattr__(name):
    # The PyQt6 widget only when asked for: the array functions need no Qt.
    if name == "Widget":
        from .widget import Widget

        return Widget
    raise AttributeError("module 'vorlane' has no attribute %r" % name)


__all__ = [
    "MEMORY_BUDGET_BYTES",
    "compose",
    "kernel_threads",
    "recover_alpha",
    "scale",
    "set_kernel_threads",
    "turn",
    "turned_size",
]
