#pragma once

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

// A 24-bit BMP, written byte by byte (bottom-up rows, blue-green-red, rows padded to 4 bytes).
void WriteBmp(const QString& path, const TestPicture& picture);

struct RunResult {
    int ExitCode = -1;
    QString Stdout;
    QString Stderr;
};

// Runs the vorlane binary with these arguments on the offscreen platform.
RunResult RunVorlane(const QStringList& arguments);

// The PNG's bit depth and colour type from its header (2: RGB, 6: RGBA); -1 when not a PNG.
struct PngHeader {
    int BitDepth = -1;
    int ColorType = -1;
};
PngHeader ReadPngHeader(const QString& path);

QByteArray ReadAll(const QString& path);
