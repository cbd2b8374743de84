#include "JpegDecoder.h"

#include "Exception.h"
#include "Graphic.h"

#include <algorithm>
#include <cstdio>
#include <csetjmp>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

namespace Vorlane {

namespace {

// A progressive picture is decoded once per scan over all of its blocks, so a small file with
// thousands of scans costs minutes (at 8192 x 8192 a scan can take 60 ms); real pictures have a
// dozen or so (libjpeg's own progression has 10). At most 1000 scans, and at most 2^32 pixels
// decoded over all scans: 64 scans at 8192 x 8192, 16 at the largest picture the budget
// allows, some 350 for a 12-megapixel photo.
constexpr int MaxScans = 1000;
constexpr int64_t MaxScanPixels = int64_t(1) << 32;

int ScanLimit(int64_t width, int64_t height)
{
    const int64_t pixels = std::max<int64_t>(width * height, 1);
    return int(std::clamp<int64_t>(MaxScanPixels / pixels, 1, MaxScans));
}

enum class TJpegFailure { Damaged, TooLarge, TooManyScans };

struct TJpegError {
    jpeg_error_mgr Manager;
    jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX] = {};
    TJpegFailure Failure = TJpegFailure::Damaged;
    int ScanLimit = MaxScans; // set from the frame's size once the header is read
};

// All libjpeg state lives here so an error's longjmp skips no destructor.
struct TJpegState {
    jpeg_decompress_struct Info;
    TJpegError Error;
    jpeg_progress_mgr Progress{};
    bool Created = false;
    bool Cmyk = false;
    bool InvertedCmyk = false;

    ~TJpegState()
    {
        if (Created)
            jpeg_destroy_decompress(&Info);
    }
};

void JpegErrorExit(j_common_ptr info)
{
    auto* error = reinterpret_cast<TJpegError*>(info->err);
    (*info->err->format_message)(info, error->Message);
    // Memory over the limit set below ends in a request for backing store, which this build
    // does not have: the picture needs more than the budget.
    const int code = info->err->msg_code;
    if (code == JERR_NO_BACKING_STORE || code == JERR_OUT_OF_MEMORY)
        error->Failure = TJpegFailure::TooLarge;
    std::longjmp(error->Jump, 1);
}

void JpegProgress(j_common_ptr info)
{
    auto* error = reinterpret_cast<TJpegError*>(info->err);
    if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > error->ScanLimit) {
        error->Failure = TJpegFailure::TooManyScans;
        std::longjmp(error->Jump, 1);
    }
}

// A file that ends early is damaged: libjpeg would pad it with grey and call it a warning.
void JpegMessage(j_common_ptr info, int level)
{
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF)
        JpegErrorExit(info);
}

bool ReadHeader(TJpegState& s, const QByteArray& data)
{
    s.Info.err = jpeg_std_error(&s.Error.Manager);
    s.Error.Manager.error_exit = JpegErrorExit;
    s.Error.Manager.emit_message = JpegMessage;
    if (setjmp(s.Error.Jump))
        return false;
    jpeg_create_decompress(&s.Info);
    s.Created = true;
    s.Progress.progress_monitor = JpegProgress;
    s.Info.progress = &s.Progress;
    jpeg_mem_src(&s.Info, reinterpret_cast<const unsigned char*>(data.constData()),
                 static_cast<unsigned long>(data.size()));
    jpeg_read_header(&s.Info, TRUE);
    return true;
}

// Converts one CMYK scan line in place to blue, green, red, x. Adobe writes the inks inverted.
void CmykToBgrx(uint8_t* row, int width, bool inverted)
{
    for (int i = 0; i < width; ++i) {
        uint8_t* p = row + 4 * i;
        int c = p[0], m = p[1], y = p[2], k = p[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        p[0] = uint8_t((y * k + 127) / 255);
        p[1] = uint8_t((m * k + 127) / 255);
        p[2] = uint8_t((c * k + 127) / 255);
        p[3] = 0xFF;
    }
}

bool ReadRows(TJpegState& s, QImage& image, const TBandEvent& onBand)
{
    if (setjmp(s.Error.Jump))
        return false;
    jpeg_start_decompress(&s.Info);
    const int height = int(s.Info.output_height);
    const int width = int(s.Info.output_width);
    const int band = BandRows(height);
    while (int(s.Info.output_scanline) < height) {
        const int end = std::min(height, int(s.Info.output_scanline) + band);
        // Fetched per band: a progress handler that kept a copy of the image makes it detach.
        uint8_t* bits = image.bits();
        const qsizetype stride = image.bytesPerLine();
        while (int(s.Info.output_scanline) < end) {
            uint8_t* row = bits + qsizetype(s.Info.output_scanline) * stride;
            JSAMPROW rows[1] = {row};
            if (jpeg_read_scanlines(&s.Info, rows, 1) != 1) {
                std::strcpy(s.Error.Message, "no scan line could be read");
                return false;
            }
            if (s.Cmyk)
                CmykToBgrx(row, width, s.InvertedCmyk);
        }
        if (onBand)
            onBand(image, end, int(int64_t(end) * 100 / height));
    }
    jpeg_finish_decompress(&s.Info);
    return true;
}

} // namespace

bool IsJpegData(const QByteArray& data)
{
    return data.size() >= 3 && uint8_t(data[0]) == 0xFF && uint8_t(data[1]) == 0xD8 && uint8_t(data[2]) == 0xFF;
}

namespace {

[[noreturn]] void ThrowFailure(const TJpegState& s, const QString& fileName)
{
    switch (s.Error.Failure) {
    case TJpegFailure::TooManyScans:
        throw EInvalidGraphic(QStringLiteral("Picture file \"%1\" is refused: too many scans (more than %2 for "
                                             "%3 x %4 pixels)")
                                  .arg(fileName)
                                  .arg(s.Error.ScanLimit)
                                  .arg(s.Info.image_width)
                                  .arg(s.Info.image_height));
    case TJpegFailure::TooLarge:
        throw EInvalidGraphic(QStringLiteral("Picture file \"%1\" is too large: decoding it needs more than %2 MiB")
                                  .arg(fileName)
                                  .arg(MaxDecodedBytes >> 20));
    case TJpegFailure::Damaged: break;
    }
    ThrowDamaged(fileName, QString::fromLatin1(s.Error.Message));
}

} // namespace

TDecodedImage DecodeJpeg(const QByteArray& data, const QString& fileName, const TBandEvent& onBand)
{
    TDecodeShare share;
    TJpegState s;
    if (!ReadHeader(s, data))
        ThrowFailure(s, fileName);
    CheckPictureSize(fileName, s.Info.image_width, s.Info.image_height);

    s.Cmyk = s.Info.jpeg_color_space == JCS_CMYK || s.Info.jpeg_color_space == JCS_YCCK;
    s.InvertedCmyk = s.Cmyk && s.Info.saw_Adobe_marker;
    s.Info.out_color_space = s.Cmyk ? JCS_CMYK : JCS_EXT_BGRX;
    s.Info.dct_method = JDCT_ISLOW;

    s.Error.ScanLimit = ScanLimit(s.Info.image_width, s.Info.image_height);
    // libjpeg's own blocks (a progressive picture keeps all its coefficients, up to 6 bytes a
    // pixel) get what the decoded pixels leave of the budget; 0 would mean no limit.
    const int64_t pixelBytes = int64_t(s.Info.image_width) * s.Info.image_height * 4;
    s.Info.mem->max_memory_to_use = long(std::max<int64_t>(MaxDecodedBytes - pixelBytes, 1));
    // Those coefficients are known from the header: a picture that cannot have them is refused
    // before its pixels are taken, not after.
    if (s.Info.progressive_mode) {
        int64_t coefficientBytes = 0;
        for (int c = 0; c < s.Info.num_components; ++c)
            coefficientBytes += int64_t(s.Info.comp_info[c].width_in_blocks) * s.Info.comp_info[c].height_in_blocks
                * int64_t(sizeof(JBLOCK));
        if (pixelBytes + coefficientBytes > MaxDecodedBytes) {
            s.Error.Failure = TJpegFailure::TooLarge;
            ThrowFailure(s, fileName);
        }
    }

    TDecodedImage result;
    result.Image = AllocatePicture(fileName, int(s.Info.image_width), int(s.Info.image_height), QImage::Format_RGB32);
    if (!ReadRows(s, result.Image, onBand))
        ThrowFailure(s, fileName);
    return result;
}

} // namespace Vorlane
