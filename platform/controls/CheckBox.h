#pragma once

#include "Component.h"
#include "Control.h"

#include <QCheckBox>

namespace Vorlane {

// A check box. OnClick fires whenever its state changes: clicked by the user, or Checked or State
// set to a new value in code. It does not fire while the form description is read.
class TCheckBox : public QCheckBox, public TComponent
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(bool Checked READ Checked WRITE SetChecked)
    Q_PROPERTY(TCheckBoxState State READ State WRITE SetState)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(qlonglong Tag READ TagValue WRITE SetTagValue)

public:
    enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };
    Q_ENUM(TCheckBoxState)

    explicit TCheckBox(QWidget* parent = nullptr);
    ~TCheckBox() override;

    QString Caption() const { return text(); }
    void SetCaption(const QString& value) { setText(value); }
    bool Checked() const { return checkState() == Qt::Checked; }
    void SetChecked(bool value) { SetState(value ? cbChecked : cbUnchecked); }
    TCheckBoxState State() const;
    void SetState(TCheckBoxState value);
    bool Enabled() const { return !testAttribute(Qt::WA_ForceDisabled); }
    void SetEnabled(bool value) { setEnabled(value); }

    bool BindEvent(const QString& eventName, const QString& handlerName, TForm& form) override;

    TNotifyEvent OnClick;

protected:
    virtual void Click();

private:
    qlonglong TagValue() const { return Tag(); }
    void SetTagValue(qlonglong value) { SetTag(static_cast<intptr_t>(value)); }
};

using TCheckBoxState = TCheckBox::TCheckBoxState;
inline constexpr TCheckBoxState cbUnchecked = TCheckBox::cbUnchecked;
inline constexpr TCheckBoxState cbChecked = TCheckBox::cbChecked;
inline constexpr TCheckBoxState cbGrayed = TCheckBox::cbGrayed;

} // namespace Vorlane
