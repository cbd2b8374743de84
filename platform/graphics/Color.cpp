#include "Color.h"

#include <QGuiApplication>
#include <QPalette>

namespace Vorlane {

namespace {

struct TSystemRole {
    QPalette::ColorGroup Group;
    QPalette::ColorRole Role;
};

// The palette entry that plays each system colour's part; index 25 names no colour.
const TSystemRole* SystemRole(int index)
{
    static const TSystemRole roles[] = {
        {QPalette::Active, QPalette::Button},          // 0 scroll bar
        {QPalette::Active, QPalette::Window},          // 1 desktop background
        {QPalette::Active, QPalette::Highlight},       // 2 active caption
        {QPalette::Inactive, QPalette::Mid},           // 3 inactive caption
        {QPalette::Active, QPalette::Window},          // 4 menu
        {QPalette::Active, QPalette::Base},            // 5 window
        {QPalette::Active, QPalette::Shadow},          // 6 window frame
        {QPalette::Active, QPalette::WindowText},      // 7 menu text
        {QPalette::Active, QPalette::Text},            // 8 window text
        {QPalette::Active, QPalette::HighlightedText}, // 9 caption text
        {QPalette::Active, QPalette::Window},          // 10 active border
        {QPalette::Inactive, QPalette::Window},        // 11 inactive border
        {QPalette::Active, QPalette::Dark},            // 12 application workspace
        {QPalette::Active, QPalette::Highlight},       // 13 highlight
        {QPalette::Active, QPalette::HighlightedText}, // 14 highlighted text
        {QPalette::Active, QPalette::Button},          // 15 button face
        {QPalette::Active, QPalette::Dark},            // 16 button shadow
        {QPalette::Disabled, QPalette::Text},          // 17 grey text
        {QPalette::Active, QPalette::ButtonText},      // 18 button text
        {QPalette::Inactive, QPalette::WindowText},    // 19 inactive caption text
        {QPalette::Active, QPalette::Light},           // 20 button highlight
        {QPalette::Active, QPalette::Shadow},          // 21 3D dark shadow
        {QPalette::Active, QPalette::Midlight},        // 22 3D light
        {QPalette::Active, QPalette::ToolTipText},     // 23 info text
        {QPalette::Active, QPalette::ToolTipBase},     // 24 info background
        {QPalette::Active, QPalette::NoRole},          // 25 none
        {QPalette::Active, QPalette::Link},            // 26 hot light
        {QPalette::Active, QPalette::Highlight},       // 27 gradient active caption
        {QPalette::Inactive, QPalette::Mid},           // 28 gradient inactive caption
        {QPalette::Active, QPalette::Highlight},       // 29 menu highlight
        {QPalette::Active, QPalette::Window},          // 30 menu bar
    };
    if (index < 0 || index >= int(std::size(roles)) || roles[index].Role == QPalette::NoRole)
        return nullptr;
    return &roles[index];
}

TColor FromRgb(int r, int g, int b)
{
    return TColor(uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16);
}

} // namespace

TColor ColorToRGB(TColor color)
{
    if (color >= 0)
        return color;
    const TSystemRole* role = SystemRole(int(uint32_t(color) & 0xFFu));
    if (!role || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return clBlack;
    const QColor c = QGuiApplication::palette().color(role->Group, role->Role);
    return FromRgb(c.red(), c.green(), c.blue());
}

QColor ToQColor(TColor color)
{
    if (color == clNone || color == clDefault)
        return QColor();
    const uint32_t rgb = uint32_t(ColorToRGB(color));
    return QColor(int(rgb & 0xFF), int(rgb >> 8 & 0xFF), int(rgb >> 16 & 0xFF));
}

TColor FromQColor(const QColor& color)
{
    if (!color.isValid())
        return clNone;
    const QColor rgb = color.toRgb();
    return FromRgb(rgb.red(), rgb.green(), rgb.blue());
}

} // namespace Vorlane
