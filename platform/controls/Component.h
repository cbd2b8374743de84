#pragma once

#include "Types.h"
#include "VorlaneExport.h"

#include <QFlags>
#include <QString>

#include <cstdint>
#include <vector>

class QObject;

namespace Vorlane {

class TForm;

enum TComponentStateFlag {
    csLoading = 0x01, // its form description is being read
    csReading = 0x02,
    csWriting = 0x04,
    csDestroying = 0x08,
    csDesigning = 0x10, // it sits in a form designer
};
Q_DECLARE_FLAGS(TComponentState, TComponentStateFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TComponentState)

// Something a form is made of: a name, a tag, an owner and the state flags that tell it whether it
// is being loaded or designed. Visual components are also QWidgets; then Name is the objectName.
class VORLANE_EXPORT TComponent : public TObject
{
public:
    // A component with an owner is destroyed with it, unless it is a QObject (Qt's parent owns those).
    explicit TComponent(TComponent* AOwner = nullptr);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    // The owner given at construction; for a widget without one, the nearest enclosing form.
    virtual TComponent* Owner() const;
    const std::vector<TComponent*>& Components() const { return FComponents; }

    QString Name() const;
    void SetName(const QString& value);
    intptr_t Tag() const { return FTag; }
    void SetTag(intptr_t value) { FTag = value; }

    TComponentState ComponentState() const { return FComponentState; }
    // Set by a form designer for the components it shows.
    void SetDesigning(bool value);

    // Called once every property read from a form description is in place; csLoading is already
    // clear when it runs.
    virtual void Loaded();

    // Binds the event eventName ("OnClick") to form's handler handlerName. False when this component
    // has no such event; throws when the form has no such handler or it has another type.
    virtual bool BindEvent(const QString& eventName, const QString& handlerName, TForm& form);

    // Order of creation among all components, for calling Loaded() in that order.
    uint64_t CreationOrder() const { return FCreationOrder; }

protected:
    void IncludeState(TComponentStateFlag flag) { FComponentState |= flag; }
    void ExcludeState(TComponentStateFlag flag) { FComponentState &= ~TComponentState(flag); }

    // This component as a QObject, or nullptr for a plain component.
    QObject* AsQObject();
    const QObject* AsQObject() const;

private:
    friend class TLoadingScope;

    TComponent* FOwner = nullptr;
    std::vector<TComponent*> FComponents;
    QString FName;
    intptr_t FTag = 0;
    TComponentState FComponentState;
    uint64_t FCreationOrder = 0;
};

} // namespace Vorlane
