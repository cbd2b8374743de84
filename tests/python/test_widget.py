"""vorlane.Widget from PyQt6, on the offscreen platform: properties, signals, slots, pixels."""

import os
import unittest

import numpy as np

import vorlane

BUILT = os.environ.get("VORLANE_PYTHON_WIDGET") == "1"


@unittest.skipUnless(BUILT, "the PyQt6 widget is not built")
class PyQtWidget(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")
        from PyQt6 import QtGui, QtWidgets

        cls.QtGui, cls.QtWidgets = QtGui, QtWidgets
        cls.app = QtWidgets.QApplication.instance() or QtWidgets.QApplication([])

    def qimage(self, rgba):
        h, w, _ = rgba.shape
        bgra = np.ascontiguousarray(rgba[..., [2, 1, 0, 3]])
        return self.QtGui.QImage(bgra.tobytes(), w, h, w * 4, self.QtGui.QImage.Format.Format_ARGB32).copy()

    def array(self, image):
        image = image.convertToFormat(self.QtGui.QImage.Format.Format_ARGB32)
        h, w = image.height(), image.width()
        rows = np.frombuffer(image.constBits().asstring(image.sizeInBytes()), np.uint8).reshape(h, -1)
        return rows[:, : w * 4].reshape(h, w, 4)[..., [2, 1, 0, 3]]

    def test_properties_signals_and_slots(self):
        widget = vorlane.Widget()
        angles, failures = [], []
        widget.angleChanged.connect(angles.append)
        widget.loadFailed.connect(failures.append)
        widget.angle = 30
        self.assertEqual((widget.angle, widget.property("angle"), angles), (30.0, 30.0, [30.0]))
        slider = self.QtWidgets.QSlider()
        slider.setRange(0, 360)
        slider.valueChanged.connect(widget.setAngle)
        slider.setValue(45)
        self.assertEqual(widget.angle, 45.0)
        modes = []
        widget.fillModeChanged.connect(modes.append)
        widget.fillMode = vorlane.Widget.FillMode.PreserveAspectFit
        widget.centered = True
        self.assertEqual((widget.fillMode, widget.centered), (vorlane.Widget.FillMode.PreserveAspectFit, True))
        self.assertEqual(modes, [vorlane.Widget.FillMode.PreserveAspectFit])
        self.assertFalse(widget.load("/nonexistent/picture.png"))
        self.assertEqual(failures, [widget.errorString()])
        self.assertTrue(widget.errorString())

    def test_turns_a_picture_from_python(self):
        # The picture opaque, so the widget's reading of it keeps every byte.
        source = np.random.default_rng(3).integers(0, 256, size=(21, 34, 4), dtype=np.uint8)
        source[..., 3] = 255
        widget = vorlane.Widget()
        widget.blendColor = self.QtGui.QColor(10, 128, 255)
        widget.setImage(self.qimage(source))
        # The widget turns clockwise, about the pixel centres, as Qt does.
        for degrees in (33.5, 90, -200.25):
            widget.angle = degrees
            want = vorlane.turn(source, -degrees, blend=(10, 128, 255), centres="pixel")
            np.testing.assert_array_equal(self.array(widget.turnedImage()), want)
        widget.resize(80, 60)
        widget.show()
        self.app.processEvents()
        self.assertEqual(widget.grab().size().width(), 80)
        widget.close()


if __name__ == "__main__":
    unittest.main()
