"""The vorlane package against the reference kernels, `vorlane render` and its own errors."""

import os
import subprocess
import sys
import tempfile
import unittest

import numpy as np

import vorlane
from vorlane._png import read_png, write_png

REFERENCE = os.environ.get("VORLANE_PYTHON_REFERENCE")
CLI = os.environ.get("VORLANE_CLI")


def picture(height, width, channels=4, seed=0):
    """Noise with every alpha from clear to opaque, so each blend rule is reached."""
    rng = np.random.default_rng(seed)
    pixels = rng.integers(0, 256, size=(height, width, channels), dtype=np.uint8)
    if channels == 4:
        pixels[..., 3] = rng.choice(np.array([0, 1, 128, 254, 255], dtype=np.uint8), size=(height, width))
    return pixels


def _write_raw(path, array):
    array = np.ascontiguousarray(array)
    with open(path, "wb") as f:
        f.write(b"%d %d %d\n" % (array.shape[1], array.shape[0], array.shape[2]))
        f.write(array.tobytes())


def _read_raw(path):
    with open(path, "rb") as f:
        width, height, channels = map(int, f.readline().split())
        return np.frombuffer(f.read(), dtype=np.uint8).reshape(height, width, channels)


@unittest.skipUnless(REFERENCE, "VORLANE_PYTHON_REFERENCE names the reference program")
class ReferencePixels(unittest.TestCase):
    """Every function gives the straightforward kernels' bits, for any layout of its input."""

    def reference(self, kernel, args, *arrays):
        with tempfile.TemporaryDirectory() as folder:
            paths = []
            for i, array in enumerate(arrays):
                paths.append(os.path.join(folder, "in%d" % i))
                _write_raw(paths[-1], array)
            out = os.path.join(folder, "out")
            subprocess.run([REFERENCE, kernel, *map(str, args), *paths, out], check=True)
            return _read_raw(out)

    def test_turn(self):
        layouts = {
            "contiguous": lambda a: a,
            "fortran": np.asfortranarray,
            "every other column": lambda a: np.repeat(a, 2, axis=1)[:, ::2],
            "negative strides": lambda a: a[::-1, ::-1, ::-1].copy()[::-1, ::-1, ::-1],
        }
        cases = [  # (height, width, channels, degrees, centres, blend)
            (1, 1, 4, 30, "pixel", (0, 0, 0)),
            (7, 5, 4, 30, "pixel", (255, 255, 255)),
            (7, 5, 4, 30, "specified", (12, 200, 77)),
            (9, 16, 4, 45, "specified", (0, 0, 0)),
            (9, 16, 4, 90, "pixel", (0, 0, 0)),
            (9, 16, 4, 90, "specified", (0, 0, 0)),
            (9, 16, 3, 180, "specified", (40, 50, 60)),
            (9, 16, 3, 270, "pixel", (0, 0, 0)),
            (1, 33, 4, -17.5, "specified", (255, 0, 0)),
            (40, 31, 4, 0.001, "pixel", (0, 0, 255)),
            (40, 31, 4, 359.9, "specified", (0, 0, 0)),
            (64, 48, 4, 720 + 33.3, "pixel", (9, 9, 9)),
            (64, 48, 3, -1e6 + 0.25, "specified", (0, 0, 0)),
        ]
        for i, (h, w, c, degrees, centres, blend) in enumerate(cases):
            source = picture(h, w, c, seed=i)
            want = self.reference("turn", [degrees, centres, *blend], source)
            self.assertEqual(want.shape[:2][::-1], vorlane.turned_size(w, h, degrees))
            for name, layout in layouts.items():
                with self.subTest(case=i, layout=name):
                    got = vorlane.turn(layout(source), degrees, blend=blend, centres=centres)
                    np.testing.assert_array_equal(got, want)

    def test_no_turn_keeps_the_picture(self):
        source = picture(5, 6)
        for degrees in (0, 360 * 3, -720):
            np.testing.assert_array_equal(vorlane.turn(source, degrees), source)
        opaque = picture(5, 6, 3)
        np.testing.assert_array_equal(vorlane.turn(opaque, 0)[..., :3], opaque)
        self.assertTrue((vorlane.turn(opaque, 0)[..., 3] == 255).all())

    def test_scale(self):
        cases = [(1, 1, 4, 5, 3), (6, 9, 4, 20, 13), (6, 9, 3, 4, 2), (32, 17, 4, 17, 32), (10, 10, 4, 10, 10)]
        for i, (h, w, c, width, height) in enumerate(cases):
            source = picture(h, w, c, seed=10 + i)
            with self.subTest(case=i):
                want = self.reference("scale", [width, height, 200, 100, 0], source)
                got = vorlane.scale(source[:, ::-1][:, ::-1], width, height, blend=(200, 100, 0))
                np.testing.assert_array_equal(got, want)

    def test_recover_alpha(self):
        rng = np.random.default_rng(5)
        colour = picture(12, 10, 3, seed=6).astype(np.int32)
        alpha = rng.choice(np.array([0, 1, 77, 128, 254, 255]), size=(12, 10, 1))
        red, blue = np.array([255, 0, 0]), np.array([0, 0, 255])
        # Drawn over the two backgrounds with the rounding a drawing would use, and noise,
        # which reaches the rules for captures no drawing gives.
        over = lambda k: ((colour * alpha + k * (255 - alpha) + 127) // 255).astype(np.uint8)
        for name, (over_red, over_blue) in {
            "drawn": (over(red), over(blue)),
            "noise": (picture(12, 10, 3, seed=7), picture(12, 10, 3, seed=8)),
        }.items():
            with self.subTest(name):
                want = self.reference("recover", [1, 2, 3], over_red, over_blue)
                with_alpha = np.concatenate([over_blue, np.zeros((12, 10, 1), np.uint8)], axis=2)
                np.testing.assert_array_equal(vorlane.recover_alpha(over_red, over_blue, blend=(1, 2, 3)), want)
                np.testing.assert_array_equal(
                    vorlane.recover_alpha(np.asfortranarray(over_red), with_alpha, blend=(1, 2, 3)), want)

    def test_compose(self):
        for i, (channels, x, y) in enumerate([(3, 0, 0), (4, 2, 3), (3, -4, -2), (4, 15, 9), (3, 40, 0), (4, -9, 1)]):
            top, background = picture(7, 9, seed=20 + i), picture(12, 18, channels, seed=30 + i)
            kept = background.copy()
            with self.subTest(case=i):
                want = self.reference("compose", [x, y], top, background)
                got = vorlane.compose(top, np.asfortranarray(background), x, y)
                np.testing.assert_array_equal(got, want)
                np.testing.assert_array_equal(background, kept)
                if channels == 4:
                    np.testing.assert_array_equal(got[..., 3], kept[..., 3])


@unittest.skipUnless(CLI, "VORLANE_CLI names the vorlane command")
class AgainstTheCommand(unittest.TestCase):
    """The specified centres are the control's: `vorlane render` gives the same pixels."""

    def render(self, folder, source, *options):
        path_in, path_out = os.path.join(folder, "in.png"), os.path.join(folder, "out.png")
        if source is not None:
            write_png(path_in, source)
        subprocess.run([CLI, "render", path_in, "-o", path_out, *options], check=True)
        return read_png(path_out)

    def test_rotated_buffer(self):
        # The command turns the picture as its decoder gives it (translucent colours through
        # premultiplied form, clear pixels the blend colour): its source buffer is the input
        # to hold the turn to.
        for i, (h, w, degrees) in enumerate([(21, 30, 30), (21, 30, 90), (16, 9, 180), (50, 3, -123.4)]):
            options = ["--angle", str(degrees), "--blend-color", "#0a80ff"]
            with self.subTest(degrees=degrees), tempfile.TemporaryDirectory() as folder:
                source = self.render(folder, picture(h, w, seed=40 + i), "--buffer", "source", *options)
                want = self.render(folder, None, "--buffer", "rotated", *options)
                got = vorlane.turn(source, degrees, centres="specified", blend=(10, 128, 255))
                np.testing.assert_array_equal(got, want)

    def test_module_renders_as_the_command_does(self):
        source = picture(25, 19, 3, seed=50)
        with tempfile.TemporaryDirectory() as folder:
            want = self.render(folder, source, "--angle", "33", "--blend-color", "#fafafa", "--background", "#fafafa")
            out = os.path.join(folder, "py.png")
            subprocess.run([sys.executable, "-m", "vorlane", os.path.join(folder, "in.png"), out,
                            "--angle", "33", "--background", "#fafafa"], check=True)
            np.testing.assert_array_equal(read_png(out), want)


class Module(unittest.TestCase):
    """python3 -m vorlane: its PNG reading and its failures."""

    def test_reads_every_filter(self):
        try:
            from PIL import Image
        except ImportError:
            self.skipTest("Pillow writes the filters this reads")
        # Smooth gradients and noise, so Pillow's adaptive filtering picks every filter type.
        y, x = np.mgrid[0:40, 0:50]
        smooth = np.stack([x * 5, y * 6, (x + y) * 2, 255 - x], axis=2).astype(np.uint8)
        for name, pixels in {"smooth": smooth, "noise": picture(40, 50, seed=60), "rgb": smooth[..., :3]}.items():
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                path = os.path.join(folder, "p.png")
                Image.fromarray(pixels).save(path, optimize=True)
                np.testing.assert_array_equal(read_png(path), pixels)

    def test_a_bad_input_is_one_message(self):
        with tempfile.TemporaryDirectory() as folder:
            bad = os.path.join(folder, "bad.png")
            with open(bad, "wb") as f:
                f.write(b"\x89PNG\r\n\x1a\n" + b"\0" * 40)
            out = os.path.join(folder, "out.png")
            for args in ([bad, out], [os.path.join(folder, "missing.png"), out]):
                run = subprocess.run([sys.executable, "-m", "vorlane", *args], capture_output=True, text=True)
                self.assertEqual(run.returncode, 1)
                self.assertTrue(run.stderr.startswith("python3 -m vorlane: "), run.stderr)
                self.assertFalse(os.path.exists(out))


class Errors(unittest.TestCase):
    def test_wrong_arrays(self):
        good = picture(4, 4)
        cases = [
            (TypeError, good.astype(np.float32)),
            (TypeError, good.astype(np.uint16)),
            (TypeError, good.astype(np.int8)),
            (TypeError, good.tolist()),
            (ValueError, good[..., 0]),
            (ValueError, good[..., :2]),
            (ValueError, np.zeros((4, 4, 5), np.uint8)),
            (ValueError, good[None]),
            (ValueError, np.zeros((0, 4, 4), np.uint8)),
            (ValueError, np.zeros((1, 65536, 4), np.uint8)),
        ]
        calls = {
            "turn": lambda a: vorlane.turn(a, 10),
            "scale": lambda a: vorlane.scale(a, 3, 3),
            "recover_alpha": lambda a: vorlane.recover_alpha(a, a),
            "compose picture": lambda a: vorlane.compose(a, good),
            "compose background": lambda a: vorlane.compose(good, a),
        }
        for name, call in calls.items():
            for error, array in cases:
                with self.subTest(name, array=getattr(array, "shape", None), dtype=getattr(array, "dtype", None)):
                    with self.assertRaises(error):
                        call(array)

    def test_over_the_budget(self):
        # A strip whose turned box is 46341 x 46341 pixels, 8 GiB.
        with self.assertRaisesRegex(ValueError, "budget"):
            vorlane.turn(np.zeros((1, 65535, 4), np.uint8), 45)
        with self.assertRaisesRegex(ValueError, "budget"):
            vorlane.scale(picture(2, 2), 65535, 65535)

    def test_wrong_settings(self):
        good = picture(4, 4)
        for call in [
            lambda: vorlane.turn(good, float("nan")),
            lambda: vorlane.turn(good, float("inf")),
            lambda: vorlane.turn(good, 10, centres="middle"),
            lambda: vorlane.turn(good, 10, blend=(0, 256, 0)),
            lambda: vorlane.scale(good, 0, 3),
            lambda: vorlane.scale(good, 3, 65536),
            lambda: vorlane.recover_alpha(good, picture(4, 5)),
        ]:
            with self.assertRaises(ValueError):
                call()
        with self.assertRaises(TypeError):
            vorlane.turn(good, 10, blend="white")

    def test_arguments_are_left_as_they_were(self):
        source = picture(6, 8)
        kept = source.copy()
        vorlane.turn(source, 30)
        vorlane.scale(source, 3, 3)
        vorlane.recover_alpha(source, source)
        np.testing.assert_array_equal(source, kept)


if __name__ == "__main__":
    unittest.main()
