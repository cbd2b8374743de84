#pragma once

#include "NonVisualComponent.h"

#include <QString>

#include <functional>

namespace Vorlane {

// The dialog that asks for a picture file to open, offering every kind that TPicture loads.
class TOpenPictureDialog : public TNonVisualComponent
{
    Q_OBJECT
    Q_PROPERTY(QString FileName READ FileName WRITE SetFileName)
    Q_PROPERTY(QString Filter READ Filter WRITE SetFilter)
    Q_PROPERTY(QString InitialDir READ InitialDir WRITE SetInitialDir)
    Q_PROPERTY(QString Title READ Title WRITE SetTitle)

public:
    explicit TOpenPictureDialog(QWidget* parent = nullptr);
    ~TOpenPictureDialog() override;

    // Asks the user; true with FileName set when a file was chosen, false (FileName kept) otherwise.
    bool Execute();

    QString FileName() const { return FFileName; }
    void SetFileName(const QString& value) { FFileName = value; }
    // File dialog filters ("Name (*.a *.b);;..."); empty means TPicture::GraphicFilter().
    QString Filter() const;
    void SetFilter(const QString& value) { FFilter = value; }
    QString InitialDir() const { return FInitialDir; }
    void SetInitialDir(const QString& value) { FInitialDir = value; }
    QString Title() const { return FTitle; }
    void SetTitle(const QString& value) { FTitle = value; }

    // When set, Execute asks this instead of the user (for tests and scripted runs): it receives
    // FileName to change and returns whether a file was chosen.
    static std::function<bool(QString& FileName)> ExecuteOverride;

private:
    QString FFileName;
    QString FFilter;
    QString FInitialDir;
    QString FTitle;
};

} // namespace Vorlane
