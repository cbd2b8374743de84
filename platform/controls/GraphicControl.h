#pragma once

#include "Control.h"
#include "VorlaneExport.h"

#include <QImage>
#include <QRect>
#include <QSize>

#include <memory>

namespace Vorlane {

class TCanvas;

// A control without a window of its own: it paints onto its parent's surface, over what the parent
// and the controls beneath it have drawn.
// What lies beneath widget within rect (widget coordinates), without the widget itself: the
// parent's background and drawing and every lower sibling, as an opaque image. For paint devices
// that cannot be read back (see TCanvas::BackgroundReader).
QImage RenderBeneath(const QWidget& widget, const QRect& rect);

class VORLANE_EXPORT TGraphicControl : public TControl
{
    Q_OBJECT

public:
    explicit TGraphicControl(QWidget* parent = nullptr);
    ~TGraphicControl() override;

    // The canvas of the paint under way: drawing outside Paint does nothing.
    TCanvas* Canvas() const { return FCanvas.get(); }

    QSize sizeHint() const override;

protected:
    virtual void Paint();
    void paintEvent(QPaintEvent* e) override;

    // What lies beneath the control within rect (control coordinates), without the control
    // itself: the parent's background and drawing and every lower sibling, as an opaque image.
    QImage RenderBeneath(const QRect& rect) const;

private:
    std::unique_ptr<TCanvas> FCanvas;
};

} // namespace Vorlane
