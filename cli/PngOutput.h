#pragma once

#include <QSaveFile>
#include <QString>

class QImage;

namespace VorlaneCli {

// The PNG file that a run writes. It is written to a temporary file beside the target and
// renamed over it only once it is complete, so a failed or cancelled run leaves whatever was
// at the path untouched and no partial file behind.
class PngOutput {
public:
    explicit PngOutput(const QString& path);
    ~PngOutput(); // a file not committed is discarded

    // Opened early so that an unwritable output is reported before any long work.
    bool Open(QString& error);
    // Encodes image as PNG (its format decides the colour type) and puts it in place.
    bool Commit(const QImage& image, QString& error);

private:
    QString FPath;
    QSaveFile FFile;
};

} // namespace VorlaneCli
