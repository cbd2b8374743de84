#include "PngOutput.h"

#include <QImage>
#include <QImageWriter>

namespace VorlaneCli {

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

bool PngOutput::Open(QString& error)
{
    if (FFile.open(QIODevice::WriteOnly))
        return true;
    error = QStringLiteral("cannot write %1: %2").arg(FPath, FFile.errorString());
    return false;
}

bool PngOutput::Commit(const QImage& image, QString& error)
{
    QImageWriter writer(&FFile, "png");
    if (!writer.write(image)) {
        error = QStringLiteral("cannot write %1: %2").arg(FPath, writer.errorString());
        FFile.cancelWriting();
        return false;
    }
    if (!FFile.commit()) {
        error = QStringLiteral("cannot write %1: %2").arg(FPath, FFile.errorString());
        return false;
    }
    return true;
}

} // namespace VorlaneCli
