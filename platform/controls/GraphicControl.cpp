#include "GraphicControl.h"

#include "Canvas.h"

#include <QPainter>

namespace Vorlane {

TGraphicControl::TGraphicControl(QWidget* parent) : TControl(parent), FCanvas(std::make_unique<TCanvas>())
{
    FCanvas->BackgroundReader = [this](const QRect& r) { return RenderBeneath(r); };
}

TGraphicControl::~TGraphicControl() = default;

QSize TGraphicControl::sizeHint() const
{
    return size();
}

void TGraphicControl::Paint()
{
}

void TGraphicControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    FCanvas->Attach(&painter, rect());
    struct TDetach {
        TCanvas* Canvas;
        ~TDetach() { Canvas->Detach(); }
    } detach{FCanvas.get()};
    Paint();
}

namespace {

// Paints into image what lies beneath widget w within rect (w's coordinates); image pixel (0, 0)
// is origin in w's coordinates. Each level first asks its own parent when it does not paint its
// whole background itself.
void PaintBeneath(const QWidget* w, const QRect& rect, QImage& image, QPoint origin)
{
    QWidget* p = w->parentWidget();
    if (!p || w->isWindow())
        return;
    const QPoint offset = w->pos();
    const QRect inParent = rect.translated(offset);
    const QPoint parentOrigin = origin + offset;
    const bool opaqueOwnPaint = p->testAttribute(Qt::WA_OpaquePaintEvent);
    const bool fillsBackground = p->isWindow() || p->autoFillBackground();
    if (!opaqueOwnPaint && !fillsBackground)
        PaintBeneath(p, inParent, image, parentOrigin);

    // The parent alone, then each sibling below w in stacking order (children() runs bottom to top).
    // Neither includes w itself, so nothing here paints w again.
    p->render(&image, inParent.topLeft() - parentOrigin, QRegion(inParent),
              fillsBackground && !opaqueOwnPaint ? QWidget::DrawWindowBackground : QWidget::RenderFlags());
    for (QObject* o : p->children()) {
        if (o == w)
            break;
        auto* s = qobject_cast<QWidget*>(o);
        if (!s || s->isWindow() || !s->isVisibleTo(p))
            continue;
        const QRect part = inParent.intersected(s->geometry());
        if (part.isEmpty())
            continue;
        s->render(&image, part.topLeft() - parentOrigin, QRegion(part.translated(-s->pos())), QWidget::DrawChildren);
    }
}

} // namespace

QImage RenderBeneath(const QWidget& widget, const QRect& rect)
{
    QImage image(rect.size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    if (!rect.isEmpty())
        PaintBeneath(&widget, rect, image, rect.topLeft());
    return image;
}

QImage TGraphicControl::RenderBeneath(const QRect& rect) const
{
    return Vorlane::RenderBeneath(*this, rect);
}

} // namespace Vorlane
