#include "PngOutput.h"

#include <QImage>

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace VorlaneCli {

namespace {

// Everything libpng's longjmp may skip lives here, with no destructor of its own to miss.
struct TPngWrite
{
    png_structp Png = nullptr;
    png_infop Info = nullptr;
    QIODevice* Device = nullptr;
    QString Error; // set by the write callback; libpng's own messages otherwise
    char Message[256] = {};
};

void PngWriteError(png_structp png, png_const_charp message)
{
    auto* state = static_cast<TPngWrite*>(png_get_error_ptr(png));
    std::strncpy(state->Message, message ? message : "the encoder failed", sizeof state->Message - 1);
    png_longjmp(png, 1);
}

void PngWriteWarning(png_structp, png_const_charp)
{
}

void PngWriteData(png_structp png, png_bytep data, size_t length)
{
    auto* state = static_cast<TPngWrite*>(png_get_io_ptr(png));
    errno = 0;
    if (state->Device->write(reinterpret_cast<const char*>(data), qint64(length)) != qint64(length)) {
        // The system's reason (a full disk), which QSaveFile reports only as "Unknown error".
        state->Error = errno != 0 ? qt_error_string(errno) : state->Device->errorString();
        png_error(png, "write failed");
    }
}

void PngFlush(png_structp)
{
}

bool WriteRows(TPngWrite& s, const QImage& image)
{
    if (setjmp(png_jmpbuf(s.Png)))
        return false;
    png_set_write_fn(s.Png, &s, PngWriteData, PngFlush);
    const bool alpha = image.format() == QImage::Format_RGBA8888;
    png_set_IHDR(s.Png, s.Info, png_uint_32(image.width()), png_uint_32(image.height()), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Speed over size: a turned photo of 4000 x 3000 is written in a fraction of a second
    // instead of seconds, for a file about a third larger than the smallest one zlib can make.
    png_set_compression_level(s.Png, 1);
    png_set_compression_buffer_size(s.Png, size_t(1) << 20); // fewer, larger IDAT chunks
    png_set_filter(s.Png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_write_info(s.Png, s.Info);
    for (int row = 0; row < image.height(); ++row)
        png_write_row(s.Png, image.constScanLine(row));
    png_write_end(s.Png, s.Info);
    return true;
}

// A failure's reason in the words of the system, for the device the bytes went to.
bool Encode(const QImage& image, QIODevice& device, QString& reason)
{
    TPngWrite s;
    s.Device = &device;
    s.Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &s, PngWriteError, PngWriteWarning);
    if (s.Png)
        s.Info = png_create_info_struct(s.Png);
    bool written = s.Png && s.Info && WriteRows(s, image);
    png_destroy_write_struct(&s.Png, &s.Info);
    if (!written)
        reason = !s.Error.isEmpty() ? s.Error
                 : s.Message[0]     ? QString::fromLatin1(s.Message)
                                    : QStringLiteral("the PNG encoder could not start");
    return written;
}

} // namespace

PngOutput::PngOutput(const QString& path)
    : FPath(path), FFile(path)
{
    // A target that cannot take a temporary file beside it fails instead of being written in place.
    FFile.setDirectWriteFallback(false);
}

PngOutput::~PngOutput()
{
    if (FFile.isOpen())
        FFile.cancelWriting();
}

QString PngOutput::Failure(const QString& reason) const
{
    return QStringLiteral("cannot write %1: %2").arg(ToStandardOutput() ? QStringLiteral("to standard output") : FPath,
                                                     reason);
}

bool PngOutput::Open(QString& error)
{
    if (ToStandardOutput()) {
        if (FStandardOutput.open(STDOUT_FILENO, QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
            return true;
        error = Failure(FStandardOutput.errorString());
        return false;
    }
    // The file put in place is a new regular file: a FIFO or a device at the path would be
    // replaced by one, which is never what naming it meant.
    struct stat status {};
    if (::stat(QFile::encodeName(FPath).constData(), &status) == 0 && !S_ISREG(status.st_mode)) {
        error = Failure(QStringLiteral("not a regular file"));
        return false;
    }
    // Unbuffered: the encoder writes large blocks itself, and a write that fails (a full disk)
    // then fails at once with the system's reason instead of an unnamed one at the commit.
    if (FFile.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return true;
    error = Failure(FFile.errorString());
    return false;
}

bool PngOutput::Commit(const QImage& image, QString& error)
{
    QString reason;
    if (ToStandardOutput()) {
        if (!Encode(image, FStandardOutput, reason) || !FStandardOutput.flush()) {
            error = Failure(reason.isEmpty() ? FStandardOutput.errorString() : reason);
            return false;
        }
        return true;
    }
    if (!Encode(image, FFile, reason)) {
        error = Failure(reason);
        FFile.cancelWriting();
        return false;
    }
    if (!FFile.commit()) {
        error = Failure(FFile.errorString());
        return false;
    }
    return true;
}

} // namespace VorlaneCli
