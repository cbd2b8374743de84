/*
 * Asks for a picture file and keeps the chosen path as FileName. Execute hands over to
 * ExecuteOverride when one is set and otherwise runs a modal QFileDialog.
 */
#include "PictureDialog.h"

#include "Picture.h"

#include <QFileDialog>
#include <QFileInfo>

namespace Vorlane {

std::function<bool(QString&)> TOpenPictureDialog::ExecuteOverride;

TOpenPictureDialog::TOpenPictureDialog(QWidget* parent) : TNonVisualComponent(parent)
{
}

TOpenPictureDialog::~TOpenPictureDialog() = default;

QString TOpenPictureDialog::Filter() const
{
    return FFilter.isEmpty() ? TPicture::GraphicFilter() : FFilter;
}

bool TOpenPictureDialog::Execute()
{
    if (ExecuteOverride) {
        // The override works on a copy, so changes it makes before returning false are dropped.
        QString name = FFileName;
        if (!ExecuteOverride(name))
            return false;
        FFileName = name;
        return true;
    }
    QString dir = FInitialDir;
    // InitialDir wins; without it the dialog starts in the folder of the current FileName.
    if (dir.isEmpty() && !FFileName.isEmpty())
        dir = QFileInfo(FFileName).absolutePath();
    QFileDialog dialog(window(), FTitle.isEmpty() ? tr("Open") : FTitle, dir, Filter());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (!FFileName.isEmpty())
        dialog.selectFile(FFileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    FFileName = dialog.selectedFiles().first();
    return true;
}

} // namespace Vorlane
