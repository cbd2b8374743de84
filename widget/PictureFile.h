#pragma once

// Vorlane::PictureFile: a picture file read into memory, for a Vorlane::Widget to show without
// reading it again.
//
// read() may run on any thread, so a program can read a large picture off its GUI thread and
// show it there when it is ready:
//
//     auto* watcher = new QFutureWatcher<Vorlane::PictureFile>(view);
//     QObject::connect(watcher, &QFutureWatcherBase::finished, view, [=] {
//         view->load(watcher->future().takeResult());  // on the GUI thread
//         watcher->deleteLater();
//     });
//     watcher->setFuture(QtConcurrent::run(&Vorlane::PictureFile::read, fileName));
//
// Widget::load(fileName) is load(PictureFile::read(fileName)): the same pixels and the same error
// texts either way. A PictureFile is a value; copies share what was read, and the last copy
// handed to load() as an rvalue gives its picture up rather than have it copied.

#include "VorlaneExport.h"

#include <QSize>
#include <QString>

#include <functional>
#include <memory>

namespace Vorlane {

class PictureFilePrivate;

class VORLANE_EXPORT PictureFile
{
public:
    // No file: a widget given it shows nothing.
    PictureFile();
    ~PictureFile();
    PictureFile(const PictureFile&);
    PictureFile& operator=(const PictureFile&);
    PictureFile(PictureFile&&) noexcept;
    PictureFile& operator=(PictureFile&&) noexcept;

    // Reads and decodes a picture file or ":/resource" as Widget::load does: an icon stays an
    // icon and a vector picture a vector; the format is told from the content where the name does
    // not tell it. A failure is told by errorString(), not thrown.
    static PictureFile read(const QString& fileName);
    // As read(), for a read whose result may be given up meanwhile (a newer file asked
    // for, a future cancelled): stopped() is asked as the read starts and at every band the
    // decoder reports (32 for a PNG or JPEG; other kinds are asked only as they start), on the
    // reading thread. Once it says yes the read stops there, frees what it decoded, and gives a
    // file without a picture whose errorString() says it was stopped.
    static PictureFile readUnlessStopped(const QString& fileName, const std::function<bool()>& stopped);

    QString fileName() const;
    // Why the file could not be read; empty when it was (or when there is no file).
    QString errorString() const;
    // The picture's own size; empty when there is none.
    QSize size() const;

private:
    friend class WidgetPrivate;
    friend class PictureFilePrivate;
    // Shared by copies; only Widget::load(PictureFile&&) of the one copy left changes it.
    std::shared_ptr<PictureFilePrivate> d;
};

} // namespace Vorlane
