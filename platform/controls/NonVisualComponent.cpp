/*
 * Holds a widget at zero size, without focus or mouse input, and turns every setVisible call into
 * a hide.
 */
#include "NonVisualComponent.h"

namespace Vorlane {

TNonVisualComponent::TNonVisualComponent(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(0, 0);
    QWidget::setVisible(false);
}

TNonVisualComponent::~TNonVisualComponent() = default;

void TNonVisualComponent::setVisible(bool)
{
    QWidget::setVisible(false);
}

} // namespace Vorlane
