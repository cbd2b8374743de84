#pragma once

#include "VorlaneCommand.h"

// Small pictures made in code, and the control's state captured so a test can tell that
// nothing changed.

#include "PelkVorlane2.h"

#include "Bitmap.h"
#include "Picture.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>
#include <QWidget>

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <vector>

using namespace Vorlane;

namespace VorlaneHardeningTest {

// What the address sanitizer keeps beside a program's own memory, which a peak measured in a
// sanitized build includes: its shadow (an eighth of what is mapped, here up to 3 GiB) and its
// quarantine of freed blocks (256 MiB).
#if defined(__SANITIZE_ADDRESS__)
inline constexpr int64_t SanitizerBytes = (int64_t(3) << 30) / 8 + (int64_t(256) << 20);
#else
inline constexpr int64_t SanitizerBytes = 0;
#endif

inline QImage Gradient(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, 120));
    return image;
}

inline QByteArray Encode(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

inline bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline void GivePicture(TVorlane& control, const QImage& image)
{
    TBitmap bitmap;
    bitmap.SetImage(image);
    TPicture picture;
    picture.SetGraphic(&bitmap);
    control.SetPicture(&picture);
}

inline std::vector<uint32_t> WordsOf(const Vorlane::PixelBuffer& b)
{
    return std::vector<uint32_t>(b.Words(), b.Words() + (b.IsEmpty() ? 0 : b.WordCount()));
}

// Everything a failed operation must leave as it was.
struct TControlState {
    TGraphic* Graphic;
    int PictureWidth, PictureHeight;
    std::vector<uint32_t> Source, Rotated, Scaled, Mapped;

    static TControlState Of(const TVorlane& c)
    {
        return {c.Picture()->Graphic(),    c.Picture()->Width(),       c.Picture()->Height(),
                WordsOf(c.SourceBuffer()), WordsOf(c.RotatedBuffer()), WordsOf(c.ScaledBuffer()),
                WordsOf(c.MappedBuffer())};
    }
    bool operator==(const TControlState&) const = default;
};

// The parent drawn with its children, as the screen would show it.
inline QImage RenderOf(QWidget& parent)
{
    QImage image(parent.size(), QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    parent.render(&image, QPoint(0, 0), QRegion(parent.rect()), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return image;
}

// The command copied into folder/bin, so that a user other than the one who built it may run it:
// a checkout may lie in a folder only its owner may enter (a clone into a fresh `mktemp -d`, or
// into root's home). The command carries the library within it, so nothing else need be copied.
// Gives the copy's path, or an empty string when a copy failed.
inline QString CommandForAnyUser(const QString& folder)
{
    const QString bin = folder + QStringLiteral("/bin");
    const QString exe = bin + QStringLiteral("/vorlane");
    QFile::remove(exe);
    if (!QDir().mkpath(bin) || !QFile::copy(QString::fromUtf8(VorlaneTestSupport::VorlaneCommand()), exe))
        return QString();
    if (chmod(QFile::encodeName(bin).constData(), 0755) != 0 || chmod(QFile::encodeName(exe).constData(), 0755) != 0)
        return QString();
    return exe;
}

} // namespace VorlaneHardeningTest
