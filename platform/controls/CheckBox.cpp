/*
 * Maps Qt's three check states to TCheckBoxState and back, and turns stateChanged into Click and
 * so OnClick, except while loading.
 */
#include "CheckBox.h"

#include "Form.h"

namespace Vorlane {

TCheckBox::TCheckBox(QWidget* parent) : QCheckBox(parent)
{
    // One signal for every change of state, whoever made it.
    connect(this, &QCheckBox::stateChanged, this, [this] {
        if (!(ComponentState() & csLoading))
            Click();
    });
}

TCheckBox::~TCheckBox() = default;

TCheckBoxState TCheckBox::State() const
{
    switch (checkState()) {
    case Qt::Checked: return cbChecked;
    case Qt::PartiallyChecked: return cbGrayed;
    default: return cbUnchecked;
    }
}

void TCheckBox::SetState(TCheckBoxState value)
{
    // The box stays three-state afterwards: a later cbChecked does not undo it, so the user's
    // clicks then pass through grayed too.
    if (value == cbGrayed && !isTristate())
        setTristate(true);
    setCheckState(value == cbChecked ? Qt::Checked : value == cbGrayed ? Qt::PartiallyChecked : Qt::Unchecked);
}

void TCheckBox::Click()
{
    if (OnClick)
        OnClick(this);
}

bool TCheckBox::BindEvent(const QString& eventName, const QString& handlerName, TForm& form)
{
    // The base class is asked only when the name is not OnClick.
    return BindNamedEvent(eventName, "OnClick", OnClick, handlerName, form)
        || TComponent::BindEvent(eventName, handlerName, form);
}

} // namespace Vorlane
