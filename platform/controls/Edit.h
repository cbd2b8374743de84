#pragma once

#include "Component.h"
#include "Control.h"

#include <QLineEdit>

namespace Vorlane {

// A one-line text field. OnChange fires on every change of the text, typed or set in code; not
// while the form description is read.
class TEdit : public QLineEdit, public TComponent
{
    Q_OBJECT
    Q_PROPERTY(QString Text READ Text WRITE SetText)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(qlonglong Tag READ TagValue WRITE SetTagValue)

public:
    explicit TEdit(QWidget* parent = nullptr);
    ~TEdit() override;

    QString Text() const { return text(); }
    void SetText(const QString& value) { setText(value); }
    bool Enabled() const { return !testAttribute(Qt::WA_ForceDisabled); }
    void SetEnabled(bool value) { setEnabled(value); }

    bool BindEvent(const QString& eventName, const QString& handlerName, TForm& form) override;

    TNotifyEvent OnChange;

protected:
    virtual void Change();

private:
    qlonglong TagValue() const { return Tag(); }
    void SetTagValue(qlonglong value) { SetTag(static_cast<intptr_t>(value)); }
};

} // namespace Vorlane
