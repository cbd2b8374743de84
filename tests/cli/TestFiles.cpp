/*
 * Makes pictures with known pixels, writes them out as BMP files, and reads files back whole or
 * just for a PNG's depth and colour type.
 */
#include "TestFiles.h"

#include "TestBmp.h"

#include <QFile>

#include <gtest/gtest.h>

TestPicture DistinctPicture(int width, int height)
{
    TestPicture picture{width, height, {}};
    // qRgb keeps the low 8 bits of each channel, so red wraps at column 8 (260 becomes 4) but
    // repeats only after 128 columns.
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col)
            picture.Pixels.push_back(qRgb(20 + 30 * col, 40 + 50 * row, 200 - 7 * col - 11 * row));
    return picture;
}

void WriteBmp(const QString& path, const TestPicture& picture)
{
    const QByteArray bytes = VorlaneTestSupport::BmpFile(picture.Width, picture.Height, picture.Pixels);
    QFile file(path);
    // A failed ASSERT leaves only this function; the calling test runs on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    // An unreadable file and an empty one look the same to the caller.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

PngHeader ReadPngHeader(const QString& path)
{
    const QByteArray bytes = ReadAll(path);
    // Signature (8), IHDR length (4) and type (4), width (4), height (4), depth, colour type.
    if (bytes.size() < 26 || !bytes.startsWith("\x89PNG\r\n\x1a\n") || bytes.mid(12, 4) != "IHDR")
        return PngHeader();
    // uchar keeps bytes above 127 from turning negative where char is signed.
    return PngHeader{uchar(bytes[24]), uchar(bytes[25])};
}
