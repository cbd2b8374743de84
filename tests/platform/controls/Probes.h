/*
 * Provides a control whose overridden hooks add entries to a string list, so that a test can
 * compare the order of calls, and which leaves sizing and painting to functions the test supplies.
 */
#pragma once

#include "GraphicControl.h"
#include "Form.h"

#include <QStringList>

#include <functional>

using namespace Vorlane;

// A graphic control that records what the base calls on it.
class TProbeControl : public TGraphicControl
{
    Q_OBJECT
    Q_PROPERTY(double Angle READ Angle WRITE SetAngle)

public:
    using TGraphicControl::TGraphicControl;

    int Resizes = 0;
    std::function<bool(int&, int&)> AutoSizer;
    std::function<void()> Painter;
    // "Name.What" entries in the order they happened; probes a form description creates use
    // SharedLog.
    QStringList* Log = nullptr;
    static inline QStringList* SharedLog = nullptr;

    double Angle() const { return FAngle; }
    void SetAngle(double value)
    {
        FAngle = value;
        Note(QStringLiteral("Angle%1").arg(ComponentState() & csLoading ? " loading" : ""));
    }

    using TGraphicControl::Canvas;

protected:
    void Resize() override
    {
        ++Resizes;
        Note(QStringLiteral("Resize"));
        TGraphicControl::Resize();
    }
    // Without a sizer the proposed width and height are accepted unchanged.
    bool CanAutoSize(int& w, int& h) override { return AutoSizer ? AutoSizer(w, h) : true; }
    void Loaded() override { Note(QStringLiteral("Loaded%1").arg(ComponentState() & csLoading ? " loading" : "")); }
    void Paint() override
    {
        if (Painter)
            Painter();
    }

private:
    void Note(const QString& what)
    {
        // The probe's own list wins over the shared one. With neither set nothing is noted, though
        // Resizes still counts.
        if (QStringList* log = Log ? Log : SharedLog)
            log->append(Name() + QLatin1Char('.') + what);
    }

    double FAngle = 0;
};
