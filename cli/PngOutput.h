#pragma once

#include <QFile>
#include <QString>

#include <sys/types.h>

class QImage;

namespace VorlaneCli {

// The PNG file that a run writes. It is written to a temporary file beside the target and
// renamed over it only once it is complete, so a failed or cancelled run leaves whatever was
// at the path untouched and no partial file behind. "-" is standard output.
//
// The path is resolved once: its folder is opened when the output is, and everything after
// (the look at what is there, the temporary file, the rename) goes through that descriptor and
// the last name, never the path again. A symbolic link at the path is itself replaced, its
// target never written (name the target to write that); a regular file there gives the new one
// its mode and owner.
class PngOutput
{
public:
    explicit PngOutput(const QString& path);
    ~PngOutput(); // a file not committed is discarded
    PngOutput(const PngOutput&) = delete;
    PngOutput& operator=(const PngOutput&) = delete;

    // Opened early so that an unwritable output is reported before any long work. Only a
    // regular file or a symbolic link is replaced: a FIFO, a device or a folder is refused.
    bool Open(QString& error);
    // Encodes image (Format_RGB888, Format_RGB32 or Format_RGBA8888) as PNG and puts it in place.
    bool Commit(const QImage& image, QString& error);

private:
    bool ToStandardOutput() const { return FPath == QLatin1String("-"); }
    QString Failure(const QString& reason) const;
    bool CreateTemporary(QString& reason);
    bool PutInPlace(QString& reason);
    void Discard();

    QString FPath;
    QByteArray FName; // the last part of the path, in the folder's descriptor
    QByteArray FTemporaryName;
    int FFolder = -1;
    int FDescriptor = -1; // the temporary file
    QFile FFile;          // FDescriptor, or standard output

    // What was at the path when it was opened: nothing, a regular file or a link.
    bool FExisted = false;
    dev_t FDevice = 0;
    ino_t FInode = 0;
    mode_t FMode = 0;
    uid_t FOwner = 0;
    gid_t FGroup = 0;
    bool FRegular = false;
};

} // namespace VorlaneCli
