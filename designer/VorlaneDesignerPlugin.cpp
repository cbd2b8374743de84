/*
 * Supplies Qt Designer with two picture widgets through one generic entry class. The collection's
 * constructor fills a description for each widget, including a creation function, and wraps it in
 * an entry; Designer gets the entries from the collection and asks each for its texts, icon and
 * starting XML. Initialization must come before creation, because it records whether a form editor
 * is present and that flag is handed to the creation function.
 */
#include "VorlaneDesignerPlugin.h"

#include <Vorlane/PelkVorlane2.h>
#include <Vorlane/Widget.h>

#include <QIcon>
#include <QPainter>

using namespace Vorlane;

namespace {

// In Designer an empty widget would be invisible: it shows where it is by a dashed frame along
// its bounds, as a designed TVorlane does. No property or name of its own, so the form Designer
// saves names Vorlane::Widget.
class TDesignedWidget : public Vorlane::Widget
{
public:
    using Widget::Widget;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        Widget::paintEvent(event);
        // A source that failed to load still gets the frame, because a non-empty error string
        // defeats this early return even when a source is set.
        if (errorString().isEmpty() && (!source().isEmpty() || !image().isNull()))
            return;
        QPainter painter(this);
        painter.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        // A one-pixel pen draws on the far edges too, so the rectangle is shrunk by one: for a 100
        // x 100 widget the frame covers pixels 0 to 99 and its right and bottom sides stay
        // visible.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

} // namespace

TDesignerEntry::TDesignerEntry(TDesignerEntryInfo info, QObject* parent) : QObject(parent), FInfo(std::move(info))
{
}

QString TDesignerEntry::name() const
{
    return FInfo.Name;
}

QString TDesignerEntry::group() const
{
    return QStringLiteral("Vorlane");
}

QString TDesignerEntry::toolTip() const
{
    return FInfo.ToolTip;
}

QString TDesignerEntry::whatsThis() const
{
    return FInfo.WhatsThis;
}

QString TDesignerEntry::includeFile() const
{
    return FInfo.IncludeFile;
}

QIcon TDesignerEntry::icon() const
{
    return QIcon(QStringLiteral(":/vorlane-designer/VorlaneIcon.ico"));
}

bool TDesignerEntry::isContainer() const
{
    return false;
}

QWidget* TDesignerEntry::createWidget(QWidget* parent)
{
    // The flag is read at each call, so a widget made before initialize() counts as made outside
    // Designer.
    return FInfo.Create(parent, FInDesigner);
}

bool TDesignerEntry::isInitialized() const
{
    return FInitialized;
}

void TDesignerEntry::initialize(QDesignerFormEditorInterface* core)
{
    FInitialized = true;
    // A null core means there is no form editor, yet the entry still counts as initialized.
    FInDesigner = core != nullptr;
}

// The three arguments are substituted in one pass, and %3 appears twice, so one side length gives
// both width and height.
QString TDesignerEntry::domXml() const
{
    // A new one has the size of one made in code.
    return QStringLiteral("<ui language=\"c++\">\n"
                          " <widget class=\"%1\" name=\"%2\">\n"
                          "  <property name=\"geometry\">\n"
                          "   <rect><x>0</x><y>0</y><width>%3</width><height>%3</height></rect>\n"
                          "  </property>\n"
                          " </widget>\n"
                          "</ui>\n")
        .arg(FInfo.Name, FInfo.ObjectName, QString::number(NewControlSide));
}

VorlaneDesignerPlugins::VorlaneDesignerPlugins(QObject* parent) : QObject(parent)
{
    // Each entry has the collection as its QObject parent, which deletes it; the list only refers
    // to it.
    FWidgets << new TDesignerEntry(
        {QStringLiteral("Vorlane::TVorlane"), QStringLiteral("A picture turned by any angle"),
         QStringLiteral("Shows a picture turned by RotationAngle degrees, resampled bilinearly, its "
                        "transparent parts and the corners of the turn showing what lies beneath."),
         QStringLiteral("Vorlane/PelkVorlane2.h"), QStringLiteral("Vorlane1"),
         [](QWidget* p, bool) -> QWidget* {
             auto* control = new TVorlane(p);
             control->SetDesigning(true);
             return control;
         }},
        this);
    FWidgets << new TDesignerEntry(
        {QStringLiteral("Vorlane::Widget"), QStringLiteral("A picture turned by any angle (Qt-style properties)"),
         QStringLiteral("Shows its pixmap or source turned by angle degrees, the same pixels as TVorlane, "
                        "with Qt properties, signals and slots."),
         QStringLiteral("Vorlane/Widget.h"), QStringLiteral("vorlane"),
         [](QWidget* p, bool inDesigner) -> QWidget* {
             return inDesigner ? new TDesignedWidget(p) : new Vorlane::Widget(p);
         }},
        this);
}

QList<QDesignerCustomWidgetInterface*> VorlaneDesignerPlugins::customWidgets() const
{
    return FWidgets;
}
