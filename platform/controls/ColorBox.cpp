/*
 * Fills a combo box with named colours, each entry holding its colour value as item data.
 * FSelected is the colour that lasts: Rebuild empties and refills the list from the style flags,
 * then ShowSelected looks FSelected up again. FUpdating is set during both, so index changes made
 * by the code neither alter FSelected nor raise OnChange.
 */
#include "ColorBox.h"

#include "Exception.h"
#include "Form.h"

#include <QPainter>
#include <QPixmap>

namespace Vorlane {

namespace {

QIcon Swatch(TColor color, int side)
{
    QPixmap pixmap(side, side);
    const QColor c = ToQColor(color);
    pixmap.fill(c.isValid() ? c : QColor(Qt::white));
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    // The outline is one pixel larger than the size given: for side 12, a width of 11 covers
    // pixels 0 to 11.
    painter.drawRect(0, 0, side - 1, side - 1);
    // A colour without a valid QColor gets a white swatch with a diagonal line.
    if (!c.isValid())
        painter.drawLine(0, side - 1, side - 1, 0);
    return QIcon(pixmap);
}

} // namespace

TColorBox::TColorBox(QWidget* parent) : QComboBox(parent)
{
    connect(this, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (FUpdating || index < 0)
            return;
        // The choice is stored even while loading; only the report is held back.
        FSelected = Colors(index);
        if (!(ComponentState() & csLoading))
            Change();
    });
    Rebuild();
}

TColorBox::~TColorBox() = default;

TColor TColorBox::Colors(int index) const
{
    return static_cast<TColor>(itemData(index).toInt());
}

TColor TColorBox::Selected() const
{
    return currentIndex() >= 0 ? Colors(currentIndex()) : FSelected;
}

void TColorBox::SetSelected(TColor value)
{
    FSelected = value;
    ShowSelected();
}

void TColorBox::SetStyle(TColorBoxStyle value)
{
    if (FStyle == value)
        return;
    FStyle = value;
    Rebuild();
}

void TColorBox::SetItemHeight(int value)
{
    if (value < 1)
        throw Exception(QStringLiteral("An item height must be at least 1 (%1)").arg(value));
    if (FItemHeight == value)
        return;
    FItemHeight = value;
    Rebuild();
}

void TColorBox::Rebuild()
{
    FUpdating = true;
    clear();
    // The default item height of 16 gives a swatch of 12; heights below 5 give 1.
    const int side = std::max(1, FItemHeight - 4);
    setIconSize(QSize(side, side));
    auto add = [&](const std::vector<TColorName>& list) {
        for (const TColorName& entry : list) {
            QString name = QString::fromLatin1(entry.Name);
            if ((FStyle & cbPrettyNames) && name.startsWith(QLatin1String("cl")))
                name = name.mid(2);
            // Stored as int because ShowSelected searches with an int.
            addItem(Swatch(entry.Value, side), name, QVariant(static_cast<int>(entry.Value)));
        }
    };
    for (const TColorName& special : SpecialColors()) {
        if ((special.Value == clNone && (FStyle & cbIncludeNone))
            || (special.Value == clDefault && (FStyle & cbIncludeDefault)))
            add({special});
    }
    if (FStyle & cbStandardColors)
        add(StandardColors());
    if (FStyle & cbExtendedColors)
        add(ExtendedColors());
    if (FStyle & cbSystemColors)
        add(SystemColors());
    FUpdating = false;
    ShowSelected();
}

void TColorBox::ShowSelected()
{
    FUpdating = true;
    // A colour not in the list gives index -1, which leaves no entry current and FSelected
    // untouched.
    setCurrentIndex(findData(QVariant(static_cast<int>(FSelected))));
    FUpdating = false;
}

void TColorBox::Change()
{
    if (OnChange)
        OnChange(this);
}

bool TColorBox::BindEvent(const QString& eventName, const QString& handlerName, TForm& form)
{
    return BindNamedEvent(eventName, "OnChange", OnChange, handlerName, form)
        || TComponent::BindEvent(eventName, handlerName, form);
}

} // namespace Vorlane
