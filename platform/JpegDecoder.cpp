/*
 * Decodes a JPEG held in memory into a 32-bit image through libjpeg, one scan line at a time.
 * DecodeJpeg has ReadHeader install the error handlers and parse the header, checks the size
 * before pixel memory is allocated, then lets ReadRows fill the image and report after each band.
 * Both steps share one TJpegState and return false on failure, leaving the text in Error.Message
 * for DecodeJpeg to throw.
 */
#include "JpegDecoder.h"

#include <cstdio>
#include <csetjmp>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

namespace {

struct TJpegError
{
    // Must stay the first member: JpegErrorExit casts libjpeg's pointer to it back to TJpegError.
    jpeg_error_mgr Manager;
    jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX] = {};
};

// All libjpeg state lives here so an error's longjmp skips no destructor.
struct TJpegState
{
    jpeg_decompress_struct Info;
    TJpegError Error;
    // Set once jpeg_create_decompress has returned, so the destructor never hands libjpeg an
    // uninitialised Info.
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
    // libjpeg requires that error_exit does not return; this resumes at the setjmp of ReadHeader
    // or ReadRows, whichever is running.
    std::longjmp(error->Jump, 1);
}

// A file that ends early is damaged: libjpeg would pad it with grey and call it a warning.
void JpegMessage(j_common_ptr info, int level)
{
    // Negative levels are warnings. Those other than a premature end are passed over and decoding
    // goes on.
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
    jpeg_mem_src(&s.Info, reinterpret_cast<const unsigned char*>(data.constData()), static_cast<unsigned long>(data.size()));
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
        // Adding 127 rounds to nearest: y = 128 and k = 127 give 16383 / 255 = 64, where plain
        // division would give 63.
        p[0] = uint8_t((y * k + 127) / 255);
        p[1] = uint8_t((m * k + 127) / 255);
        p[2] = uint8_t((c * k + 127) / 255);
        p[3] = 0xFF;
    }
}

bool ReadRows(TJpegState& s, QImage& image, const TBandEvent& onBand)
{
    // The jump buffer is set again because the one from ReadHeader became invalid when that
    // function returned.
    if (setjmp(s.Error.Jump))
        return false;
    jpeg_start_decompress(&s.Info);
    const int height = int(s.Info.output_height);
    const int width = int(s.Info.output_width);
    const int band = BandRows(height);
    while (int(s.Info.output_scanline) < height) {
        // The last band may be shorter: 70 rows make bands of 3, so 23 full bands are followed by
        // a single row.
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

TDecodedImage DecodeJpeg(const QByteArray& data, const QString& fileName, const TBandEvent& onBand)
{
    TJpegState s;
    if (!ReadHeader(s, data))
        ThrowDamaged(fileName, QString::fromLatin1(s.Error.Message));
    CheckPictureSize(fileName, s.Info.image_width, s.Info.image_height);

    s.Cmyk = s.Info.jpeg_color_space == JCS_CMYK || s.Info.jpeg_color_space == JCS_YCCK;
    s.InvertedCmyk = s.Cmyk && s.Info.saw_Adobe_marker;
    // Set between jpeg_read_header, which fills in defaults, and jpeg_start_decompress, which uses
    // them. libjpeg turns YCCK into CMYK but not CMYK into RGB, hence CmykToBgrx.
    s.Info.out_color_space = s.Cmyk ? JCS_CMYK : JCS_EXT_BGRX;
    s.Info.dct_method = JDCT_ISLOW;

    TDecodedImage result;
    result.Image = AllocatePicture(fileName, int(s.Info.image_width), int(s.Info.image_height), QImage::Format_RGB32);
    if (!ReadRows(s, result.Image, onBand))
        ThrowDamaged(fileName, QString::fromLatin1(s.Error.Message));
    return result;
}
