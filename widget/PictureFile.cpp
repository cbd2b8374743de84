#include "PictureFile.h"

#include "PictureFilePrivate.h"

#include "Exception.h"
#include "Icon.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <exception>

namespace Vorlane {

PictureFile::PictureFile() = default;
PictureFile::~PictureFile() = default;
PictureFile::PictureFile(const PictureFile&) = default;
PictureFile& PictureFile::operator=(const PictureFile&) = default;
PictureFile::PictureFile(PictureFile&&) noexcept = default;
PictureFile& PictureFile::operator=(PictureFile&&) noexcept = default;

namespace {

QString Translated(const char* text)
{
    return QCoreApplication::translate("Vorlane::PictureFile", text);
}

// Why fileName could not be read, naming it once: the widget's own words where the file system
// tells what is wrong, otherwise what the reader said, with the name it repeats taken out.
QString ReadError(const QString& fileName, const QString& readerMessage)
{
    const QFileInfo info(fileName);
    QString reason;
    if (!info.exists()) {
        reason = Translated("no such file");
    } else if (!info.isFile()) {
        reason = Translated("not a regular file");
    } else {
        reason = readerMessage;
        reason.replace(QStringLiteral(" \"%1\"").arg(fileName), QString());
        reason.replace(fileName, QString());
        if (reason.trimmed().isEmpty())
            reason = Translated("the picture could not be read");
    }
    //: %1 is the file's name, %2 why it could not be read
    return QCoreApplication::translate("Vorlane::PictureFile", "%1: %2").arg(fileName, reason);
}

} // namespace

PictureFile PictureFile::read(const QString& fileName)
{
    return readUnlessStopped(fileName, {});
}

namespace {

// Thrown from a progress report to leave the decoder where it is; its buffers go as it unwinds.
struct TReadStopped {
};

} // namespace

PictureFile PictureFile::readUnlessStopped(const QString& fileName, const std::function<bool()>& stopped)
{
    auto read = std::make_shared<PictureFilePrivate>();
    read->fileName = fileName;
    PictureFile file;
    file.d = read;
    // Nothing named is nothing read: a failure, not a success that shows nothing.
    if (fileName.isEmpty()) {
        read->error = Translated("No file name was given");
        return file;
    }
    // Whatever the name, the file is read by the picture container's own reader (a regular file
    // only, of a size within the budget) and its kind told from its content, never by Qt's
    // readers from the name: they would open a FIFO or a device and wait on it, or draw an SVG
    // document with none of the filters. An icon stays an icon and a vector picture a vector.
    try {
        auto picture = std::make_unique<TPicture>();
        if (stopped) {
            picture->OnProgress = [&stopped](TObject*, TProgressStage, uint8_t, bool, const TRect&, const QString&) {
                if (stopped())
                    throw TReadStopped();
            };
        }
        picture->LoadFromFileByContent(fileName);
        picture->OnProgress = nullptr;
        read->picture = std::move(picture);
        return file;
    } catch (const TReadStopped&) {
        read->stopped = true;
        read->error = Translated("The read was stopped");
    } catch (...) {
        read->error = ReadError(fileName, ExceptionMessage(std::current_exception()));
    }
    return file;
}

QString PictureFile::fileName() const
{
    return d ? d->fileName : QString();
}

QString PictureFile::errorString() const
{
    return d ? d->error : QString();
}

QSize PictureFile::size() const
{
    if (!d)
        return QSize(0, 0);
    if (d->picture) {
        // An icon says 32 x 32 until it is drawn; its image is already decoded.
        if (const auto* icon = dynamic_cast<const TIcon*>(d->picture->Graphic()))
            return icon->Image().isNull() ? QSize(0, 0) : icon->Image().size();
        return QSize(d->picture->Width(), d->picture->Height());
    }
    return d->image.isNull() ? QSize(0, 0) : d->image.size();
}

} // namespace Vorlane
