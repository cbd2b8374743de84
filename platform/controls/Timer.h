#pragma once

#include "NonVisualComponent.h"

#include <QTimer>

namespace Vorlane {

// Raises OnTimer every Interval milliseconds while Enabled, through the event loop.
class TTimer : public TNonVisualComponent
{
    Q_OBJECT
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(int Interval READ Interval WRITE SetInterval)

public:
    explicit TTimer(QWidget* parent = nullptr);
    ~TTimer() override;

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value);
    // In milliseconds; 0 stops the timer. Negative values throw and change nothing.
    int Interval() const { return FInterval; }
    void SetInterval(int value);

    bool BindEvent(const QString& eventName, const QString& handlerName, TForm& form) override;

    TNotifyEvent OnTimer;

protected:
    virtual void Timer();

private:
    void UpdateTimer();

    QTimer FTimer;
    bool FEnabled = true;
    int FInterval = 1000;
};

} // namespace Vorlane
