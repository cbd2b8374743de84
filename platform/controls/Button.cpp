/*
 * Joins a Qt push button to the component events: the clicked signal runs the virtual Click, which
 * calls OnClick when a handler is bound.
 */
#include "Button.h"

#include "Form.h"

namespace Vorlane {

TButton::TButton(QWidget* parent) : QPushButton(parent)
{
    connect(this, &QPushButton::clicked, this, [this] { Click(); });
}

TButton::~TButton() = default;

void TButton::Click()
{
    if (OnClick)
        OnClick(this);
}

bool TButton::BindEvent(const QString& eventName, const QString& handlerName, TForm& form)
{
    return BindNamedEvent(eventName, "OnClick", OnClick, handlerName, form)
        || TComponent::BindEvent(eventName, handlerName, form);
}

} // namespace Vorlane
