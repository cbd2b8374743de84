// The vorlane._core extension: the pixel core's kernels over NumPy arrays.
//
// Arrays are uint8, (h, w, 4) RGBA with straight alpha or (h, w, 3) RGB (opaque), top row
// first, any strides. Each call checks its arguments holding the GIL, then copies its input
// into core buffers, runs the kernel and copies the result into a new array without it:
// nothing a caller passes is written, and the kernels only ever read their own buffers.

#include "AlphaRecovery.h"
#include "Compositing.h"
#include "Geometry.h"
#include "MemoryBudget.h"
#include "Parallel.h"
#include "PixelBuffer.h"
#include "Rotation.h"
#include "Scaling.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <tuple>
#include <vector>

namespace py = pybind11;
using namespace Vorlane;

namespace {

using Rgb = std::tuple<int, int, int>;

// The array as the checks found it: its pixels are read through the strides.
struct PixelArray {
    // The first channel of the top left pixel. With negative strides this is not the lowest
    // address of the array's memory.
    const uint8_t* Data;
    // Strides are in bytes and signed: a view flipped with [::-1] has a negative RowStride, and
    // one with its channels reversed has a ChannelStride of -1.
    ptrdiff_t RowStride;
    ptrdiff_t ColStride;
    ptrdiff_t ChannelStride;
    int Width;
    int Height;
    int Channels;
};

// The caller's reference keeps the array, and so the memory it points into, for the whole call.
PixelArray CheckArray(const py::object& object, const char* name, bool allowAlpha, bool allowOpaque)
{
    // Lists and other sequences are refused rather than converted, as a converted array would be a
    // temporary that nobody holds once this function returns.
    if (!py::isinstance<py::array>(object))
        throw py::type_error(std::string(name) + " must be a NumPy array of uint8, not "
                             + std::string(py::str(py::type::handle_of(object).attr("__name__"))));
    const auto array = py::reinterpret_borrow<py::array>(object);
    if (!array.dtype().is(py::dtype::of<uint8_t>()))
        throw py::type_error(std::string(name) + " must have dtype uint8, not " + std::string(py::str(array.dtype())));
    const char* shapes = allowAlpha && allowOpaque ? "(h, w, 4) or (h, w, 3)" : allowAlpha ? "(h, w, 4)" : "(h, w, 3)";
    // Checked before the three sizes are read, since shape(2) exists only with three dimensions.
    if (array.ndim() != 3)
        throw py::value_error(std::string(name) + " must have shape " + shapes + ", not "
                              + std::string(py::str(py::tuple(
                                  py::cast(std::vector<py::ssize_t>(array.shape(), array.shape() + array.ndim()))))));
    const py::ssize_t h = array.shape(0), w = array.shape(1), c = array.shape(2);
    if (!((c == 4 && allowAlpha) || (c == 3 && allowOpaque)))
        throw py::value_error(std::string(name) + " must have shape " + shapes + ", not (" + std::to_string(h) + ", "
                              + std::to_string(w) + ", " + std::to_string(c) + ")");
    // Besides refusing empty arrays, this bounds both sides before they are narrowed to int below.
    if (h < 1 || w < 1 || h > MaxPictureSide || w > MaxPictureSide)
        throw py::value_error(std::string(name) + " must be 1 to " + std::to_string(MaxPictureSide)
                              + " pixels a side, not " + std::to_string(w) + " x " + std::to_string(h));
    return {static_cast<const uint8_t*>(array.data()),
            array.strides(0),
            array.strides(1),
            array.strides(2),
            int(w),
            int(h),
            int(c)};
}

// Why a buffer of width x height could not be had, as the exception Python expects.
[[noreturn]] void ThrowRefused(const char* what, int width, int height, uint64_t countBefore)
{
    // countBefore is the refusal count the caller took before it tried to allocate. A higher count
    // now, with OverBudget unset, means the system had no memory, which Python sees as
    // MemoryError. In the other cases the size is at fault and ValueError tells how much it needs.
    const RefusedAllocation refused = LastRefusedAllocation();
    // The first factor is widened so that the whole product is 64-bit: 30000 x 30000 x 4 is
    // 3,600,000,000, more than an int holds.
    const int64_t bytes = int64_t(width) * height * int64_t(sizeof(PixelWord));
    if (refused.Count != countBefore && !refused.OverBudget)
        throw std::bad_alloc(); // MemoryError
    throw py::value_error(std::string(what) + " of " + std::to_string(width) + " x " + std::to_string(height)
                          + " pixels needs " + std::to_string(MebibytesRoundedUp(bytes)) + " MiB, over the "
                          + std::to_string(MebibytesRoundedUp(MemoryBudgetBytes)) + " MiB memory budget");
}

// RGBA bytes in memory order are a pixel word on a little-endian machine: rows of such an
// array are copied whole.
constexpr bool WordsAreRgbaBytes = std::endian::native == std::endian::little;

// A buffer of the array's pixels. The copy runs without the GIL on the kernel threads; the
// caller's reference keeps the array's memory.
PixelBuffer ToBuffer(const PixelArray& a)
{
    // Taken right before the allocation, so an older refusal is not mistaken for this one's
    // reason.
    const uint64_t before = LastRefusedAllocation().Count;
    PixelBuffer buffer = PixelBuffer::Allocate(a.Width, a.Height, false);
    if (buffer.IsEmpty())
        ThrowRefused("a picture", a.Width, a.Height, before);
    // Only the layout within a row matters, as rows are copied one at a time. A view flipped top
    // to bottom still qualifies, while [:, ::2] on an RGBA array has a ColStride of 8 and goes
    // pixel by pixel.
    const bool wholeRows = WordsAreRgbaBytes && a.Channels == 4 && a.ChannelStride == 1 && a.ColStride == 4;
    py::gil_scoped_release release;
    // Each piece writes only its own rows of the buffer and reads through raw pointers, so the
    // threads touch no Python object.
    RunInPieces(a.Height, 64, [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            PixelWord* out = buffer.RowWords(y);
            const uint8_t* row = a.Data + y * a.RowStride;
            if (wholeRows) {
                std::memcpy(out, row, size_t(a.Width) * 4);
                continue;
            }
            for (int x = 0; x < a.Width; ++x) {
                const uint8_t* p = row + x * a.ColStride;
                // RGB input becomes opaque. The index is scaled by the stride because a view's
                // channels need not be neighbours in memory.
                const uint8_t alpha = a.Channels == 4 ? p[3 * a.ChannelStride] : 255;
                out[x] = MakePixel(p[0], p[a.ChannelStride], p[2 * a.ChannelStride], alpha);
            }
        }
    });
    return buffer;
}

// The result has four channels even when the caller passed RGB; such a picture has gained an alpha
// of 255 in ToBuffer.
py::array_t<uint8_t> ToArray(const PixelBuffer& buffer)
{
    const int w = buffer.Width(), h = buffer.Height();
    // Creating the array and asking for its data pointer use Python's API, so both come before the
    // GIL is released. The new array has no gaps, which the row offset y * w * 4 below relies on.
    py::array_t<uint8_t> result({py::ssize_t(h), py::ssize_t(w), py::ssize_t(4)});
    uint8_t* out = result.mutable_data();
    // Declared after result, so it is destroyed first: the GIL is held again before result could
    // be released, also when the copy throws.
    py::gil_scoped_release release;
    RunInPieces(h, 64, [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            const PixelWord* row = buffer.RowWords(y);
            // Widened before multiplying, because the byte offset in a large picture can pass the
            // range of int.
            uint8_t* o = out + size_t(y) * w * 4;
            if (WordsAreRgbaBytes) {
                std::memcpy(o, row, size_t(w) * 4);
                continue;
            }
            for (int x = 0; x < w; ++x) {
                const PixelWord p = row[x];
                o[4 * x] = RedOf(p);
                o[4 * x + 1] = GreenOf(p);
                o[4 * x + 2] = BlueOf(p);
                o[4 * x + 3] = AlphaOf(p);
            }
        }
    });
    return result;
}

// The range is checked before the narrowing to uint8_t, where 256 would silently become 0 and -1
// would become 255.
PixelWord BlendPixel(const Rgb& blend)
{
    const auto [r, g, b] = blend;
    for (int c : {r, g, b})
        if (c < 0 || c > 255)
            throw py::value_error("blend must be three values 0 to 255");
    return BlendPixelOf(MakePixel(uint8_t(r), uint8_t(g), uint8_t(b), 0));
}

// The match is exact, case included; another name raises ValueError instead of falling back to a
// default.
TurnCentres CentresOf(const std::string& name)
{
    if (name == "pixel")
        return TurnCentres::PixelCentres;
    if (name == "specified")
        return TurnCentres::HalfSizes;
    throw py::value_error("centres must be \"pixel\" or \"specified\", not \"" + name + "\"");
}

// The arguments and the turned size are checked before the picture is copied, so a bad call costs
// no buffer. The blend and centres are checked even when the angle turns out to be zero and
// neither is used.
py::array_t<uint8_t> Turn(const py::object& array, double degrees, const Rgb& blend, const std::string& centres)
{
    const PixelArray a = CheckArray(array, "array", true, true);
    // NaN and infinity have no angle to normalize, so they are stopped before NormalizeAngle.
    if (!std::isfinite(degrees))
        throw py::value_error("degrees must be finite");
    const PixelWord blendPixel = BlendPixel(blend);
    const TurnCentres turnCentres = CentresOf(centres);
    const NormalizedAngles angles = NormalizeAngle(degrees);
    const uint16_t rw = RotatedWidth(a.Width, a.Height, angles.AngleRadians);
    const uint16_t rh = RotatedHeight(a.Width, a.Height, angles.AngleRadians);
    // A side of 0 is how the size functions are taken to say that the result does not fit; it must
    // not reach RotateBuffer as a size.
    if (rw == 0 || rh == 0)
        throw py::value_error("the turned picture would be over " + std::to_string(MaxPictureSide) + " pixels a side");
    PixelBuffer source = ToBuffer(a);
    // At no turn the picture is its own turned picture, as the control shows it.
    if (angles.NormalizedAngle == 0)
        return ToArray(source);
    PixelBuffer turned;
    const uint64_t before = LastRefusedAllocation().Count;
    {
        // The inner block takes the GIL back before an exception is built or ToArray creates its
        // array.
        py::gil_scoped_release release;
        turned = RotateBuffer(source, angles.AngleRadians, rw, rh, blendPixel, turnCentres);
    }
    if (turned.IsEmpty())
        ThrowRefused("the turned picture", rw, rh, before);
    return ToArray(turned);
}

// There is no shortcut for an unchanged size: asking for the picture's own width and height still
// runs ScaleBuffer.
py::array_t<uint8_t> Scale(const py::object& array, int width, int height, const Rgb& blend)
{
    const PixelArray a = CheckArray(array, "array", true, true);
    // Must come before the casts to uint16_t below, where 65537 would turn into 1.
    if (width < 1 || height < 1 || width > MaxPictureSide || height > MaxPictureSide)
        throw py::value_error("width and height must be 1 to " + std::to_string(MaxPictureSide));
    const PixelWord blendPixel = BlendPixel(blend);
    PixelBuffer source = ToBuffer(a);
    PixelBuffer scaled;
    const uint64_t before = LastRefusedAllocation().Count;
    {
        py::gil_scoped_release release;
        scaled = ScaleBuffer(source, uint16_t(width), uint16_t(height), blendPixel);
    }
    if (scaled.IsEmpty())
        ThrowRefused("the scaled picture", width, height, before);
    return ToArray(scaled);
}

// A capture as the core reads it: top row first, blue, green, red, no gaps.
std::vector<uint8_t> BgrCopy(const PixelArray& a)
{
    // Only the first three channels are read, so the alpha of an RGBA capture is dropped.
    std::vector<uint8_t> bgr(size_t(a.Width) * a.Height * 3);
    for (int y = 0; y < a.Height; ++y)
        for (int x = 0; x < a.Width; ++x) {
            const uint8_t* p = a.Data + y * a.RowStride + x * a.ColStride;
            // The pixel's number times three: in a picture 10 wide, x = 3 in row 2 starts at byte
            // (2 * 10 + 3) * 3 = 69.
            uint8_t* o = bgr.data() + (size_t(y) * a.Width + x) * 3;
            o[0] = p[2 * a.ChannelStride];
            o[1] = p[a.ChannelStride];
            o[2] = p[0];
        }
    return bgr;
}

py::array_t<uint8_t> RecoverAlpha(const py::object& overRed, const py::object& overBlue, const Rgb& blend)
{
    const PixelArray red = CheckArray(overRed, "over_red", true, true);
    const PixelArray blue = CheckArray(overBlue, "over_blue", true, true);
    // UnmixCaptures takes one width and height for both captures, so a smaller second one would be
    // read past its end.
    if (red.Width != blue.Width || red.Height != blue.Height)
        throw py::value_error("over_red and over_blue must be the same size");
    const PixelWord blendPixel = BlendPixel(blend);
    const int64_t bytes = int64_t(red.Width) * red.Height * int64_t(sizeof(PixelWord));
    // The byte copies below are plain vectors, not made by PixelBuffer::Allocate, so the budget is
    // checked before them. Passing the present count means no new refusal is seen, which leads
    // ThrowRefused to its budget message and not to MemoryError.
    if (bytes > MemoryBudgetBytes)
        ThrowRefused("a picture", red.Width, red.Height, LastRefusedAllocation().Count);
    // At three bytes a pixel each, the copies of a 1000 x 1000 pair take 6,000,000 bytes together,
    // beside the 4,000,000 of the recovered picture.
    const std::vector<uint8_t> r = BgrCopy(red), b = BgrCopy(blue);
    PixelBuffer recovered;
    const uint64_t before = LastRefusedAllocation().Count;
    {
        py::gil_scoped_release release;
        recovered = UnmixCaptures(r.data(), ptrdiff_t(red.Width) * 3, b.data(), ptrdiff_t(red.Width) * 3, red.Width,
                                  red.Height, blendPixel);
    }
    if (recovered.IsEmpty())
        ThrowRefused("the recovered picture", red.Width, red.Height, before);
    return ToArray(recovered);
}

// The result has the background's size and channel count, so an RGB background gives RGB back. The
// offsets x and y are handed to ComposeAt unchecked, negative ones included.
py::array_t<uint8_t> Compose(const py::object& picture, const py::object& background, int x, int y)
{
    const PixelArray p = CheckArray(picture, "picture", true, true);
    const PixelArray bg = CheckArray(background, "background", true, true);
    PixelBuffer source = ToBuffer(p);
    const int c = bg.Channels;
    py::array_t<uint8_t> result({py::ssize_t(bg.Height), py::ssize_t(bg.Width), py::ssize_t(c)});
    uint8_t* out = result.mutable_data();
    // From here on only raw pointers and the call's own buffers are used. As in ToArray, its place
    // after result brings the GIL back before result could be released.
    py::gil_scoped_release release;
    // The blend is the same arithmetic on each channel, so the words with red and blue
    // exchanged compose straight onto the array's red, green, blue bytes.
    for (size_t i = 0; i < source.WordCount(); ++i) {
        const PixelWord w = source.Words()[i];
        // Changed in place, which is allowed because source is this call's own copy.
        source.Words()[i] = MakePixel(BlueOf(w), GreenOf(w), RedOf(w), AlphaOf(w));
    }
    // The background is copied first, through its strides, so that the blend writes to the new
    // array and the caller's stays as it was.
    for (int row = 0; row < bg.Height; ++row)
        for (int col = 0; col < bg.Width; ++col)
            for (int k = 0; k < c; ++k)
                out[(size_t(row) * bg.Width + col) * c + k]
                    = bg.Data[row * bg.RowStride + col * bg.ColStride + k * bg.ChannelStride];
    // The row stride is width times channels, matching the gapless layout the loop above has just
    // filled.
    ComposeAt(source, x, y, Surface{out, ptrdiff_t(bg.Width) * c, bg.Width, bg.Height, c});
    return result;
}

} // namespace

PYBIND11_MODULE(_core, m)
{
    m.doc() = "The Vorlane pixel core over NumPy arrays (see the vorlane package).";
    const Rgb black{0, 0, 0};
    // Arguments after kw_only must be named by the caller, so blend and centres cannot be mistaken
    // for further positional numbers.
    m.def("turn", &Turn, py::arg("array"), py::arg("degrees"), py::kw_only(), py::arg("blend") = black,
          py::arg("centres") = "pixel");
    m.def("scale", &Scale, py::arg("array"), py::arg("width"), py::arg("height"), py::kw_only(),
          py::arg("blend") = black);
    m.def("recover_alpha", &RecoverAlpha, py::arg("over_red"), py::arg("over_blue"), py::kw_only(),
          py::arg("blend") = black);
    m.def("compose", &Compose, py::arg("picture"), py::arg("background"), py::arg("x") = 0, py::arg("y") = 0);
    // Gives the size without a picture and allocates no buffer. A side of 0, which turn refuses as
    // too large, is returned as it is. With no argument names given here, the three values are
    // passed by position only.
    m.def("turned_size", [](int width, int height, double degrees) {
        if (!std::isfinite(degrees))
            throw py::value_error("degrees must be finite");
        const double radians = NormalizeAngle(degrees).AngleRadians;
        return std::make_tuple(int(RotatedWidth(width, height, radians)), int(RotatedHeight(width, height, radians)));
    });
    m.def("set_kernel_threads", &SetKernelThreadCount, py::arg("count"));
    m.def("kernel_threads", &KernelThreadCount);
    m.attr("MEMORY_BUDGET_BYTES") = MemoryBudgetBytes;
}
