/*
 * Gives a Qt label a background colour, a cursor and a click event put together from a left press
 * and its release.
 */
#include "Label.h"

#include "Form.h"

#include <QMouseEvent>

TLabel::TLabel(QWidget* parent)
    : QLabel(parent)
{
}

TLabel::~TLabel() = default;

void TLabel::SetColor(TColor value)
{
    FColor = value;
    const QColor c = ToQColor(value);
    // A value without a valid QColor leaves the palette alone and only switches the background
    // fill off.
    if (c.isValid()) {
        QPalette p = palette();
        p.setColor(QPalette::Window, c);
        setPalette(p);
    }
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
        // Accepting the press makes Qt send the matching release here, even when the pointer has
        // left the label.
        e->accept();
        return;
    }
    QLabel::mousePressEvent(e);
}

void TLabel::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && FPressed) {
        FPressed = false;
        e->accept();
        // Releasing outside the label cancels the click.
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
