#include "TestFiles.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

TestPicture DistinctPicture(int width, int height)
{
    TestPicture picture{width, height, {}};
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col)
            picture.Pixels.push_back(qRgb(20 + 30 * col, 40 + 50 * row, 200 - 7 * col - 11 * row));
    return picture;
}

namespace {

void PutLE(QByteArray& bytes, uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.append(char((value >> (8 * i)) & 0xFF));
}

} // namespace

void WriteBmp(const QString& path, const TestPicture& picture)
{
    const int rowBytes = (picture.Width * 3 + 3) / 4 * 4;
    const uint32_t pixelBytes = uint32_t(rowBytes) * picture.Height;
    QByteArray bytes;
    bytes.append("BM");
    PutLE(bytes, 14 + 40 + pixelBytes, 4); // file size
    PutLE(bytes, 0, 4);                    // reserved
    PutLE(bytes, 14 + 40, 4);              // offset of the pixels
    PutLE(bytes, 40, 4);                   // info header size
    PutLE(bytes, uint32_t(picture.Width), 4);
    PutLE(bytes, uint32_t(picture.Height), 4); // positive: bottom-up
    PutLE(bytes, 1, 2);                        // planes
    PutLE(bytes, 24, 2);                       // bits per pixel
    PutLE(bytes, 0, 4);                        // no compression
    PutLE(bytes, pixelBytes, 4);
    PutLE(bytes, 2835, 4);
    PutLE(bytes, 2835, 4);
    PutLE(bytes, 0, 4);
    PutLE(bytes, 0, 4);
    for (int row = picture.Height - 1; row >= 0; --row) {
        for (int col = 0; col < picture.Width; ++col) {
            const QRgb p = picture.At(col, row);
            bytes.append(char(qBlue(p)));
            bytes.append(char(qGreen(p)));
            bytes.append(char(qRed(p)));
        }
        for (int pad = picture.Width * 3; pad < rowBytes; ++pad)
            bytes.append('\0');
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

RunResult RunVorlane(const QStringList& arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(VORLANE_EXE), arguments);
    RunResult result;
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << "vorlane did not finish normally: " << arguments.join(' ').toStdString();
        return result;
    }
    result.ExitCode = process.exitCode();
    result.Stdout = QString::fromUtf8(process.readAllStandardOutput());
    result.Stderr = QString::fromUtf8(process.readAllStandardError());
    return result;
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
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
    return PngHeader{uchar(bytes[24]), uchar(bytes[25])};
}
