/*
 * Keeps the ownership, name and state shared by plain components and widgets. A plain component is
 * deleted by its owner and holds its own name; one that is also a QObject leaves both to Qt.
 */
#include "Component.h"

#include "Form.h"

#include <QObject>
#include <QWidget>

#include <algorithm>

namespace Vorlane {

namespace {
uint64_t NextCreationOrder = 0;
}

// The counter is raised first, so the first component gets 1.
TComponent::TComponent(TComponent* AOwner) : FOwner(AOwner), FCreationOrder(++NextCreationOrder)
{
    if (FOwner)
        FOwner->FComponents.push_back(this);
    TLoadingScope::Adopt(this);
}

TComponent::~TComponent()
{
    FComponentState |= csDestroying;
    TLoadingScope::Forget(this);
    // Widgets are destroyed by their Qt parents; only plain components are freed here.
    std::vector<TComponent*> owned;
    // The list is emptied and each FOwner cleared before any delete, so a child's destructor does
    // not search this owner's list while it is being walked.
    owned.swap(FComponents);
    for (TComponent* c : owned) {
        c->FOwner = nullptr;
        if (!c->AsQObject())
            delete c;
    }
    if (FOwner) {
        auto& list = FOwner->FComponents;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

TComponent* TComponent::Owner() const
{
    if (FOwner)
        return FOwner;
    auto* widget = dynamic_cast<const QWidget*>(this);
    if (!widget)
        return nullptr;
    // The search starts at the parent, so a form does not find itself as its owner.
    for (QWidget* w = widget->parentWidget(); w; w = w->parentWidget())
        if (auto* form = dynamic_cast<TForm*>(w))
            return form;
    return nullptr;
}

QObject* TComponent::AsQObject()
{
    // Gives nullptr while TComponent's own constructor or destructor runs, even for a widget.
    return dynamic_cast<QObject*>(this);
}

const QObject* TComponent::AsQObject() const
{
    return dynamic_cast<const QObject*>(this);
}

QString TComponent::Name() const
{
    if (const QObject* o = AsQObject())
        return o->objectName();
    return FName;
}

void TComponent::SetName(const QString& value)
{
    if (QObject* o = AsQObject())
        o->setObjectName(value);
    else
        FName = value;
}

void TComponent::SetDesigning(bool value)
{
    if (value)
        IncludeState(csDesigning);
    else
        ExcludeState(csDesigning);
}

void TComponent::Loaded()
{
}

bool TComponent::BindEvent(const QString&, const QString&, TForm&)
{
    return false;
}

} // namespace Vorlane
