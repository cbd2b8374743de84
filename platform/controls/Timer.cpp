#include "Timer.h"

#include "Application.h"
#include "Exception.h"
#include "Form.h"

namespace Vorlane {

TTimer::TTimer(QWidget* parent) : TNonVisualComponent(parent)
{
    connect(&FTimer, &QTimer::timeout, this, [this] { Timer(); });
    UpdateTimer();
}

TTimer::~TTimer() = default;

void TTimer::SetEnabled(bool value)
{
    if (FEnabled == value)
        return;
    FEnabled = value;
    UpdateTimer();
}

void TTimer::SetInterval(int value)
{
    if (value < 0)
        throw Exception(QStringLiteral("A timer's interval cannot be negative (%1)").arg(value));
    if (FInterval == value)
        return;
    FInterval = value;
    UpdateTimer();
}

void TTimer::UpdateTimer()
{
    // Restarting on every change makes a new interval count from now.
    FTimer.stop();
    if (FEnabled && FInterval > 0)
        FTimer.start(FInterval);
}

void TTimer::Timer()
{
    // Called from QTimer's signal: a failing handler is reported here, not thrown through Qt.
    ReportingFailures(this, [this] {
        if (OnTimer)
            OnTimer(this);
    });
}

bool TTimer::BindEvent(const QString& eventName, const QString& handlerName, TForm& form)
{
    return BindNamedEvent(eventName, "OnTimer", OnTimer, handlerName, form)
        || TNonVisualComponent::BindEvent(eventName, handlerName, form);
}

} // namespace Vorlane
