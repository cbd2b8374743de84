#pragma once

#include <QFile>
#include <QSaveFile>
#include <QString>

class QImage;

namespace VorlaneCli {

// The PNG file that a run writes. It is written to a temporary file beside the target and
// renamed over it only once it is complete, so a failed or cancelled run leaves whatever was
// at the path untouched and no partial file behind. "-" is standard output.
class PngOutput {
public:
    explicit PngOutput(const QString& path);
    ~PngOutput(); // a file not committed is discarded

    // Opened early so that an unwritable output is reported before any long work. Only a
    // regular file is replaced: a FIFO, a device or a folder at the path is refused.
    bool Open(QString& error);
    // Encodes image (Format_RGB888 or Format_RGBA8888) as PNG and puts it in place.
    bool Commit(const QImage& image, QString& error);

private:
    bool ToStandardOutput() const { return FPath == QLatin1String("-"); }
    QString Failure(const QString& reason) const;

    QString FPath;
    QSaveFile FFile;
    QFile FStandardOutput;
};

} // namespace VorlaneCli
