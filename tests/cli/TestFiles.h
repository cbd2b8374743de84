#pragma once

#include "VorlaneCommand.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>

#include <ostream>
#include <vector>

// Readable QStrings in failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

// Opaque RGB pixels, top row first.
struct TestPicture {
    int Width = 0;
    int Height = 0;
    std::vector<QRgb> Pixels;

    QRgb At(int col, int row) const { return Pixels[size_t(row) * Width + col]; }
};

// A picture whose every pixel differs from the others, so a misplaced pixel shows.
TestPicture DistinctPicture(int width, int height);

// The picture as a 24-bit BMP file.
void WriteBmp(const QString& path, const TestPicture& picture);

using VorlaneTestSupport::RunResult;
using VorlaneTestSupport::RunVorlane;

// The PNG's bit depth and colour type from its header (2: RGB, 6: RGBA); -1 when not a PNG.
struct PngHeader {
    int BitDepth = -1;
    int ColorType = -1;
};
PngHeader ReadPngHeader(const QString& path);

QByteArray ReadAll(const QString& path);
