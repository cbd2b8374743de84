/*
 * Keeps a text label sized to its content and turns a left press and release into OnClick.
 * Caption, AutoSize and font changes all end in AdjustBounds, which does nothing while the
 * component is loading; Loaded calls it again afterwards. Colours are written to the widget's
 * palette, which the inherited drawing uses.
 */
#include "Label.h"

#include "CursorShape.h"
#include "Exception.h"
#include "Form.h"

#include <QEvent>
#include <QMouseEvent>

namespace Vorlane {

TLabel::TLabel(QWidget* parent) : QLabel(parent)
{
}

TLabel::~TLabel() = default;

void TLabel::SetAutoSize(bool value)
{
    if (FAutoSize == value)
        return;
    FAutoSize = value;
    AdjustBounds();
}

void TLabel::SetCaption(const QString& value)
{
    setText(value);
    AdjustBounds();
}

void TLabel::AdjustBounds()
{
    if (!FAutoSize || (ComponentState() & csLoading))
        return;
    resize(sizeHint());
}

void TLabel::Loaded()
{
    TComponent::Loaded();
    AdjustBounds();
}

void TLabel::changeEvent(QEvent* e)
{
    QLabel::changeEvent(e);
    // Also a font inherited from the parent, which reaches the label as the same event.
    if (e->type() == QEvent::FontChange)
        AdjustBounds();
}

void TLabel::SetFontColor(TColor value)
{
    // Checked before anything is assigned, so a refused colour leaves FFontColor and the palette
    // as they were.
    const QColor c = ToQColor(value);
    if (!c.isValid())
        throw Exception(QStringLiteral("A font colour must be a colour: clNone and clDefault are not"));
    FFontColor = value;
    QPalette p = palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::WindowText, c);
        p.setColor(group, QPalette::Text, c);
    }
    setPalette(p);
}

void TLabel::SetColor(TColor value)
{
    FColor = value;
    const QColor c = ToQColor(value);
    if (c.isValid()) {
        QPalette p = palette();
        p.setColor(QPalette::Window, c);
        setPalette(p);
    }
    // For clNone the palette keeps its earlier Window colour; switching off the fill is what lets
    // the parent show.
    setAutoFillBackground(c.isValid());
}

void TLabel::SetCursor(TCursor value)
{
    FCursor = value;
    ApplyCursor(this, value);
}

void TLabel::Click()
{
    if (OnClick)
        OnClick(this);
}

void TLabel::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        FPressed = true;
        // The widget that accepts a press also gets the release, even when the pointer has left it
        // by then.
        e->accept();
        return;
    }
    QLabel::mousePressEvent(e);
}

void TLabel::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && FPressed) {
        // Cleared before the position test, so a release outside the label ends the press without
        // a click.
        FPressed = false;
        e->accept();
        if (rect().contains(e->position().toPoint()))
            Click();
        return;
    }
    QLabel::mouseReleaseEvent(e);
}

bool TLabel::BindEvent(const QString& eventName, const QString& handlerName, TForm& form)
{
    return BindNamedEvent(eventName, "OnClick", OnClick, handlerName, form)
        || TComponent::BindEvent(eventName, handlerName, form);
}

} // namespace Vorlane
