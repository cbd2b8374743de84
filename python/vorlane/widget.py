"""Vorlane::Widget for PyQt6: ``from vorlane import Widget``.

The C++ widget with its slots and signals (``angleChanged.connect(...)``, ``setAngle`` for a
slider's ``valueChanged``), and its Qt properties as Python attributes: ``widget.angle = 30``.
Needs PyQt6 (Debian's python3-pyqt6), which must be imported before any widget is made.
"""

from PyQt6 import QtWidgets  # noqa: F401  (the wrapper's base classes)

from ._widget import Vorlane as _Vorlane

FillMode = _Vorlane.Widget.FillMode


def _property(getter, setter):
    return property(lambda self: getter(self), lambda self, value: setter(self, value))


class Widget(_Vorlane.Widget):
    """A QWidget that shows a picture turned by any angle, with the core's pixels."""

    FillMode = FillMode
    angle = _property(_Vorlane.Widget.angle, _Vorlane.Widget.setAngle)
    image = _property(_Vorlane.Widget.image, _Vorlane.Widget.setImage)
    pixmap = _property(_Vorlane.Widget.pixmap, _Vorlane.Widget.setPixmap)
    source = _property(_Vorlane.Widget.source, _Vorlane.Widget.setSource)
    blendColor = _property(_Vorlane.Widget.blendColor, _Vorlane.Widget.setBlendColor)
    centered = _property(_Vorlane.Widget.isCentered, _Vorlane.Widget.setCentered)
    fillMode = _property(_Vorlane.Widget.fillMode, _Vorlane.Widget.setFillMode)
    colorKeyed = _property(_Vorlane.Widget.isColorKeyed, _Vorlane.Widget.setColorKeyed)
    autoSize = _property(_Vorlane.Widget.autoSize, _Vorlane.Widget.setAutoSize)


__all__ = ["FillMode", "Widget"]
