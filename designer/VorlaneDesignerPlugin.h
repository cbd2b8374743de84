#pragma once

#include <QObject>
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

#include <functional>

// What the widget box shows of one widget and how Designer makes it.
struct TDesignerEntryInfo {
    QString Name; // the class as a .ui file names it
    QString ToolTip;
    QString WhatsThis;
    // What uic writes into the code generated from a form, e.g. "Vorlane/PelkVorlane2.h", which a
    // program finds with the package's include folder on its path, as it finds <Vorlane/...>.
    QString IncludeFile;
    QString ObjectName; // the name a new one gets in a form
    // inDesigner: made for Designer's own form editor, not for a program's QUiLoader.
    std::function<QWidget*(QWidget* parent, bool inDesigner)> Create;
};

// One of the plugin's widgets in Qt Designer's widget box.
class TDesignerEntry : public QObject, public QDesignerCustomWidgetInterface
{
    Q_OBJECT
    Q_INTERFACES(QDesignerCustomWidgetInterface)

public:
    TDesignerEntry(TDesignerEntryInfo info, QObject* parent);

    QString name() const override;
    QString group() const override;
    QString toolTip() const override;
    QString whatsThis() const override;
    QString includeFile() const override;
    QIcon icon() const override;
    bool isContainer() const override;
    QWidget* createWidget(QWidget* parent) override;
    bool isInitialized() const override;
    void initialize(QDesignerFormEditorInterface* core) override;
    QString domXml() const override;

private:
    TDesignerEntryInfo FInfo;
    bool FInitialized = false;
    bool FInDesigner = false; // initialized by Designer's form editor (QUiLoader never does)
};

// The plugin library Designer loads: TVorlane, every control it makes marked as designed
// (csDesigning, so it paints its dashed frame and keeps its size while it has no picture), and
// Vorlane::Widget, whose Qt-typed properties get Designer's colour editor and pixmap chooser; in
// Designer's own editor an empty one shows a dashed frame too, in a program never.
class VorlaneDesignerPlugins : public QObject, public QDesignerCustomWidgetCollectionInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QDesignerCustomWidgetCollectionInterface")
    Q_INTERFACES(QDesignerCustomWidgetCollectionInterface)

public:
    explicit VorlaneDesignerPlugins(QObject* parent = nullptr);
    QList<QDesignerCustomWidgetInterface*> customWidgets() const override;

private:
    QList<QDesignerCustomWidgetInterface*> FWidgets;
};
