/*
 * Puts a component's Caption, Enabled and Tag properties on a QPushButton, with a virtual Click
 * between Qt's signal and OnClick.
 */
#pragma once

#include "Component.h"
#include "Control.h"

#include <QPushButton>

namespace Vorlane {

// A push button; OnClick fires when it is pressed, by the mouse or the keyboard.
class TButton : public QPushButton, public TComponent
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(qlonglong Tag READ TagValue WRITE SetTagValue)

public:
    explicit TButton(QWidget* parent = nullptr);
    ~TButton() override;

    QString Caption() const { return text(); }
    void SetCaption(const QString& value) { setText(value); }
    // Reads the button's own flag, not isEnabled(): a button disabled only through its parent
    // still gives true.
    bool Enabled() const { return !testAttribute(Qt::WA_ForceDisabled); }
    void SetEnabled(bool value) { setEnabled(value); }

    bool BindEvent(const QString& eventName, const QString& handlerName, TForm& form) override;

    TNotifyEvent OnClick;

protected:
    virtual void Click();

private:
    qlonglong TagValue() const { return Tag(); }
    // Where intptr_t has 32 bits, a larger value is cut down.
    void SetTagValue(qlonglong value) { SetTag(static_cast<intptr_t>(value)); }
};

} // namespace Vorlane
