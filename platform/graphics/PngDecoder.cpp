#include "PngDecoder.h"

#include <png.h>

#include <cctype>
#include <csetjmp>
#include <cstring>

namespace Vorlane {

namespace {

// What libpng may take for one chunk it keeps: a palette and its transparency need 1 KiB.
constexpr png_alloc_size_t MaxChunkBytes = png_alloc_size_t(1) << 20;

// Everything the libpng calls touch lives here, so nothing with a destructor is skipped when an
// error unwinds through longjmp.
struct TPngState {
    png_structp Png = nullptr;
    png_infop Info = nullptr;
    const uint8_t* Data = nullptr;
    size_t Size = 0;
    size_t Pos = 0;
    char Message[256] = {};

    png_uint_32 Width = 0;
    png_uint_32 Height = 0;
    int BitDepth = 0;
    int ColorType = 0;
    int Interlace = 0;
    bool HasAlpha = false;

    ~TPngState() { png_destroy_read_struct(&Png, &Info, nullptr); }
};

void PngError(png_structp png, png_const_charp message)
{
    auto* state = static_cast<TPngState*>(png_get_error_ptr(png));
    std::strncpy(state->Message, message ? message : "unknown error", sizeof state->Message - 1);
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp)
{
}

void PngRead(png_structp png, png_bytep out, size_t length)
{
    auto* state = static_cast<TPngState*>(png_get_io_ptr(png));
    if (length > state->Size - state->Pos)
        png_error(png, "unexpected end of file");
    std::memcpy(out, state->Data + state->Pos, length);
    state->Pos += length;
}

bool ReadHeader(TPngState& s)
{
    if (setjmp(png_jmpbuf(s.Png)))
        return false;
    png_set_read_fn(s.Png, &s, PngRead);
    png_read_info(s.Png, s.Info);
    png_get_IHDR(s.Png, s.Info, &s.Width, &s.Height, &s.BitDepth, &s.ColorType, &s.Interlace, nullptr, nullptr);
    s.HasAlpha = (s.ColorType & PNG_COLOR_MASK_ALPHA) || png_get_valid(s.Png, s.Info, PNG_INFO_tRNS);
    return true;
}

// Reads every row into image as blue, green, red, alpha (or filler) bytes.
bool ReadRows(TPngState& s, QImage& image, const TBandEvent& onBand)
{
    if (setjmp(png_jmpbuf(s.Png)))
        return false;
    if (s.ColorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(s.Png);
    if (s.ColorType == PNG_COLOR_TYPE_GRAY && s.BitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(s.Png);
    if (png_get_valid(s.Png, s.Info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(s.Png);
    if (s.BitDepth == 16)
        png_set_scale_16(s.Png);
    if (!(s.ColorType & PNG_COLOR_MASK_COLOR))
        png_set_gray_to_rgb(s.Png);
    png_set_bgr(s.Png);
    if (!s.HasAlpha)
        png_set_filler(s.Png, 0xFF, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(s.Png);
    png_read_update_info(s.Png, s.Info);
    if (png_get_rowbytes(s.Png, s.Info) != size_t(s.Width) * 4)
        png_error(s.Png, "unsupported pixel layout");

    const int height = int(s.Height);
    const int band = BandRows(height);
    for (int pass = 0; pass < passes; ++pass) {
        for (int row = 0; row < height;) {
            const int end = std::min(height, row + band);
            // Fetched per band: a progress handler that kept a copy of the image makes it detach.
            uint8_t* bits = image.bits();
            const qsizetype stride = image.bytesPerLine();
            for (; row < end; ++row)
                png_read_row(s.Png, bits + row * stride, nullptr);
            if (onBand) {
                if (passes == 1)
                    onBand(image, row, int(int64_t(row) * 100 / height));
                else if (row == height)
                    onBand(image, height, (pass + 1) * 100 / passes);
            }
        }
    }
    png_read_end(s.Png, nullptr);
    return true;
}

} // namespace

bool IsPngData(const QByteArray& data)
{
    return data.size() >= 8 && png_sig_cmp(reinterpret_cast<png_const_bytep>(data.constData()), 0, 8) == 0;
}

TDecodedImage DecodePng(const QByteArray& data, const QString& fileName, const TBandEvent& onBand)
{
    TDecodeShare share;
    TPngState s;
    s.Data = reinterpret_cast<const uint8_t*>(data.constData());
    s.Size = size_t(data.size());
    s.Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &s, PngError, PngWarning);
    if (s.Png)
        s.Info = png_create_info_struct(s.Png);
    if (!s.Png || !s.Info)
        ThrowDamaged(fileName, QStringLiteral("the PNG decoder could not start"));
    // Our own limits decide; libpng's default width limit would only change the message.
    png_set_user_limits(s.Png, 0x7FFFFFFF, 0x7FFFFFFF);
    // Only IHDR, PLTE, tRNS and the pixels shape what is shown. Every other chunk (text,
    // compressed text, colour profiles, unknown ones) is passed over unread, so none can make
    // libpng take memory for it or inflate it, whatever length it declares; the cache and
    // allocation limits stand behind that in case a chunk is kept after all.
    png_set_keep_unknown_chunks(s.Png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_chunk_cache_max(s.Png, 32);
    png_set_chunk_malloc_max(s.Png, MaxChunkBytes);

    if (!ReadHeader(s))
        ThrowDamaged(fileName, QString::fromLatin1(s.Message));
    CheckPictureSize(fileName, s.Width, s.Height);

    TDecodedImage result;
    result.Image = AllocatePicture(fileName, int(s.Width), int(s.Height),
                                   s.HasAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    result.Indexed = s.ColorType == PNG_COLOR_TYPE_PALETTE;
    if (!ReadRows(s, result.Image, onBand))
        ThrowDamaged(fileName, QString::fromLatin1(s.Message));
    return result;
}

namespace {

void PngWrite(png_structp png, png_bytep data, size_t length)
{
    auto* out = static_cast<QByteArray*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), qsizetype(length));
}

void PngFlush(png_structp)
{
}

struct TPngWriter {
    png_structp Png = nullptr;
    png_infop Info = nullptr;
    ~TPngWriter() { png_destroy_write_struct(&Png, &Info); }
};

void PngWriteError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

bool WriteRows(TPngWriter& w, const QImage& image, QByteArray& out)
{
    if (setjmp(png_jmpbuf(w.Png)))
        return false;
    png_set_write_fn(w.Png, &out, PngWrite, PngFlush);
    png_set_IHDR(w.Png, w.Info, png_uint_32(image.width()), png_uint_32(image.height()), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(w.Png, w.Info);
    png_set_bgr(w.Png);
    for (int y = 0; y < image.height(); ++y)
        png_write_row(w.Png, image.constScanLine(y));
    png_write_end(w.Png, nullptr);
    return true;
}

} // namespace

QByteArray EncodeQuickPng(const QImage& image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    TPngWriter w;
    w.Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngWriteError, PngWarning);
    if (w.Png)
        w.Info = png_create_info_struct(w.Png);
    if (argb.isNull() || !w.Png || !w.Info)
        return QByteArray();
    // Rows as they are and zlib's fastest level: most of the cost is the copy.
    png_set_filter(w.Png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(w.Png, 1);
    QByteArray out;
    if (!WriteRows(w, argb, out))
        return QByteArray();
    return out;
}

QByteArray PngWithoutAncillaryChunks(const QByteArray& png)
{
    if (!IsPngData(png))
        return png;
    QByteArray out = png.left(8);
    const auto* p = reinterpret_cast<const uchar*>(png.constData());
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const qsizetype length = qsizetype(png_get_uint_32(p + at));
        if (length > png.size() - at - 12)
            break; // ends early: what came before is what there is
        const QByteArray type = png.mid(at + 4, 4);
        // Critical chunks (an upper-case first letter) and the transparency stay.
        if (std::isupper(uchar(type[0])) || type == "tRNS")
            out.append(png.constData() + at, length + 12);
        at += length + 12;
    }
    return out;
}

} // namespace Vorlane
