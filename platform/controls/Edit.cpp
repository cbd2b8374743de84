/*
 * Turns the line edit's textChanged signal into OnChange by way of the virtual Change(), which a
 * derived class can override.
 */
#include "Edit.h"

#include "Form.h"

namespace Vorlane {

TEdit::TEdit(QWidget* parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (!(ComponentState() & csLoading))
            Change();
    });
}

TEdit::~TEdit() = default;

void TEdit::Change()
{
    if (OnChange)
        OnChange(this);
}

bool TEdit::BindEvent(const QString& eventName, const QString& handlerName, TForm& form)
{
    // Event names other than OnChange are left to TComponent.
    return BindNamedEvent(eventName, "OnChange", OnChange, handlerName, form)
        || TComponent::BindEvent(eventName, handlerName, form);
}

} // namespace Vorlane
