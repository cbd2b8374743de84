#include "VorlaneDesignerPlugin.h"

#include <Vorlane/PelkVorlane2.h>
#include <Vorlane/Widget.h>

#include <QIcon>

using namespace Vorlane;

TVorlaneDesignerPlugin::TVorlaneDesignerPlugin(QObject* parent) : QObject(parent)
{
}

QString TVorlaneDesignerPlugin::name() const
{
    return QStringLiteral("Vorlane::TVorlane");
}

QString TVorlaneDesignerPlugin::group() const
{
    return QStringLiteral("Vorlane");
}

QString TVorlaneDesignerPlugin::toolTip() const
{
    return QStringLiteral("A picture turned by any angle");
}

QString TVorlaneDesignerPlugin::whatsThis() const
{
    return QStringLiteral("Shows a picture turned by RotationAngle degrees, resampled bilinearly, its "
                          "transparent parts and the corners of the turn showing what lies beneath.");
}

QString TVorlaneDesignerPlugin::includeFile() const
{
    return QStringLiteral("Vorlane/PelkVorlane2.h");
}

QIcon TVorlaneDesignerPlugin::icon() const
{
    return QIcon(QStringLiteral(":/vorlane-designer/VorlaneIcon.ico"));
}

bool TVorlaneDesignerPlugin::isContainer() const
{
    return false;
}

QWidget* TVorlaneDesignerPlugin::createWidget(QWidget* parent)
{
    auto* control = new TVorlane(parent);
    control->SetDesigning(true);
    return control;
}

bool TVorlaneDesignerPlugin::isInitialized() const
{
    return FInitialized;
}

void TVorlaneDesignerPlugin::initialize(QDesignerFormEditorInterface*)
{
    FInitialized = true;
}

QString TVorlaneDesignerPlugin::domXml() const
{
    // A new control is 105 x 105, as one made in code.
    return QStringLiteral(
        "<ui language=\"c++\">\n"
        " <widget class=\"Vorlane::TVorlane\" name=\"Vorlane1\">\n"
        "  <property name=\"geometry\">\n"
        "   <rect><x>0</x><y>0</y><width>105</width><height>105</height></rect>\n"
        "  </property>\n"
        " </widget>\n"
        "</ui>\n");
}

VorlaneWidgetDesignerPlugin::VorlaneWidgetDesignerPlugin(QObject* parent) : QObject(parent)
{
}

QString VorlaneWidgetDesignerPlugin::name() const
{
    return QStringLiteral("Vorlane::Widget");
}

QString VorlaneWidgetDesignerPlugin::group() const
{
    return QStringLiteral("Vorlane");
}

QString VorlaneWidgetDesignerPlugin::toolTip() const
{
    return QStringLiteral("A picture turned by any angle (Qt-style properties)");
}

QString VorlaneWidgetDesignerPlugin::whatsThis() const
{
    return QStringLiteral("Shows its pixmap or source turned by angle degrees, the same pixels as TVorlane, "
                          "with Qt properties, signals and slots.");
}

QString VorlaneWidgetDesignerPlugin::includeFile() const
{
    return QStringLiteral("Vorlane/Widget.h");
}

QIcon VorlaneWidgetDesignerPlugin::icon() const
{
    return QIcon(QStringLiteral(":/vorlane-designer/VorlaneIcon.ico"));
}

bool VorlaneWidgetDesignerPlugin::isContainer() const
{
    return false;
}

QWidget* VorlaneWidgetDesignerPlugin::createWidget(QWidget* parent)
{
    return new Vorlane::Widget(parent);
}

bool VorlaneWidgetDesignerPlugin::isInitialized() const
{
    return FInitialized;
}

void VorlaneWidgetDesignerPlugin::initialize(QDesignerFormEditorInterface*)
{
    FInitialized = true;
}

QString VorlaneWidgetDesignerPlugin::domXml() const
{
    return QStringLiteral(
        "<ui language=\"c++\">\n"
        " <widget class=\"Vorlane::Widget\" name=\"vorlane\">\n"
        "  <property name=\"geometry\">\n"
        "   <rect><x>0</x><y>0</y><width>105</width><height>105</height></rect>\n"
        "  </property>\n"
        " </widget>\n"
        "</ui>\n");
}

VorlaneDesignerPlugins::VorlaneDesignerPlugins(QObject* parent) : QObject(parent)
{
    FWidgets << new TVorlaneDesignerPlugin(this) << new VorlaneWidgetDesignerPlugin(this);
}

QList<QDesignerCustomWidgetInterface*> VorlaneDesignerPlugins::customWidgets() const
{
    return FWidgets;
}
