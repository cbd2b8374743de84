/*
 * Lays out the controls on a parent widget when the parent is resized or a control asks for it.
 * Run first hands strips of the parent's rectangle to the aligned controls, then places the others
 * by their anchors. For anchoring, a control keeps its bounds together with the parent size they
 * belong to, and AnchoredBounds derives the new bounds from that pair. RequestAlign creates the
 * layout object if needed and runs it, WatchParent only creates it, and AlignControls runs one
 * that already exists.
 */
#include "ParentLayout.h"

#include <QEvent>
#include <QScopedValueRollback>

#include <algorithm>
#include <vector>

namespace Vorlane {

namespace {

// The visible controls aligned to kind, in their order along the side they stick to.
std::vector<TControl*> AlignedTo(TAlign kind, const std::vector<TControl*>& controls)
{
    std::vector<TControl*> group;
    for (TControl* c : controls)
        if (c->Align() == kind && c->Visible())
            group.push_back(c);
    // The control nearest the edge comes first: of two bottom controls ending at 300 and 280, the
    // one at 300. Ties keep the order of the child list.
    std::stable_sort(group.begin(), group.end(), [kind](TControl* a, TControl* b) {
        switch (kind) {
        case alTop: return a->Top() < b->Top();
        case alBottom: return a->Top() + a->Height() > b->Top() + b->Height();
        case alLeft: return a->Left() < b->Left();
        case alRight: return a->Left() + a->Width() > b->Left() + b->Width();
        default: return false;
        }
    });
    return group;
}

} // namespace

void TParentLayout::Run()
{
    // A call that arrives while a layout is under way is dropped, not queued.
    if (FRunning)
        return;
    const QScopedValueRollback<bool> running(FRunning, true);
    const std::vector<TControl*> controls = Controls();
    AlignAll(controls, FParent->rect());
    AnchorAll(controls);
}

std::vector<TControl*> TParentLayout::Controls() const
{
    std::vector<TControl*> controls;
    for (QObject* o : FParent->children())
        if (auto* c = dynamic_cast<TControl*>(o); c && !c->isWindow())
            controls.push_back(c);
    return controls;
}

void TParentLayout::AlignAll(const std::vector<TControl*>& controls, QRect rest)
{
    for (TAlign kind : {alTop, alBottom, alLeft, alRight, alClient})
        for (TControl* c : AlignedTo(kind, controls))
            PlaceAligned(c, kind, rest);
}

void TParentLayout::PlaceAligned(TControl* c, TAlign kind, QRect& rest)
{
    switch (kind) {
    case alTop:
        c->ApplyBounds(rest.left(), rest.top(), rest.width(), c->Height(), true);
        // The height is read after ApplyBounds, so the strip taken matches the size the control
        // really got.
        rest.setTop(rest.top() + c->Height());
        break;
    case alBottom:
        // QRect::bottom() is top + height - 1, hence the + 1. In a rest from 0 to 99 a control 20
        // high gets top 80, and the new bottom is 79.
        c->ApplyBounds(rest.left(), rest.bottom() + 1 - c->Height(), rest.width(), c->Height(), true);
        rest.setBottom(rest.bottom() - c->Height());
        break;
    case alLeft:
        c->ApplyBounds(rest.left(), rest.top(), c->Width(), rest.height(), true);
        rest.setLeft(rest.left() + c->Width());
        break;
    case alRight:
        c->ApplyBounds(rest.right() + 1 - c->Width(), rest.top(), c->Width(), rest.height(), true);
        rest.setRight(rest.right() - c->Width());
        break;
    default:
        // Earlier strips can use up more than there is and leave rest with a negative size, which
        // becomes 0 here. Rest is not reduced, so several client controls share the same area.
        c->ApplyBounds(rest.left(), rest.top(), std::max(0, rest.width()), std::max(0, rest.height()), true);
        break;
    }
}

void TParentLayout::AnchorAll(const std::vector<TControl*>& controls)
{
    for (TControl* c : controls) {
        if (c->Align() != alNone)
            continue;
        const QRect r = c->AnchoredBounds(FParent->size());
        if (r != c->geometry())
            c->ApplyBounds(r.x(), r.y(), r.width(), r.height(), true);
        // Stores where the control really ended, which may differ from r. AnchoredBounds compares
        // it next time to notice a move made in between.
        c->FAnchorRules.Expected = c->geometry();
    }
}

bool TParentLayout::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == FParent && e->type() == QEvent::Resize)
        Run();
    // Returning false lets the parent handle the event as well.
    return false;
}

void AlignControls(QWidget* parent)
{
    if (!parent)
        return;
    if (TParentLayout* layout = TParentLayout::Of(parent, false))
        layout->Run();
}

// ---- A control's side: what it is anchored to, and asking its parent for a layout ---------------

void TControl::MeasureAnchors()
{
    QWidget* p = parentWidget();
    if (!p || isWindow()) {
        // Resets the rules to invalid, so AnchoredBounds measures afresh once there is a parent.
        FAnchorRules = TAnchorRules{};
        return;
    }
    FAnchorRules.Valid = true;
    FAnchorRules.OriginParent = FAnchorRules.LastParent = p->size();
    FAnchorRules.Origin = FAnchorRules.Expected = geometry();
}

QRect TControl::AnchoredBounds(QSize parentSize)
{
    TAnchorRules& r = FAnchorRules;
    if (!r.Valid) {
        MeasureAnchors();
        if (!r.Valid)
            return geometry();
    } else if (geometry() != r.Expected) {
        // Placed while the parent could not tell us (both hidden): the new bounds belong to the
        // parent's size as it was before this layout.
        r.OriginParent = r.LastParent;
        r.Origin = geometry();
    }
    r.LastParent = parentSize;

    // Working from the origin pair keeps rounding in one layout out of the next. For a parent
    // going from 300 to 400 wide: with both sides anchored, width 100 becomes 200; with the right
    // only, left 180 becomes 280; with neither, left 100 and width 50 give 250 * 400 / 300 / 2 =
    // 166, less 25, so left 141.
    const QRect o = r.Origin;
    const QSize op = r.OriginParent;
    int left = o.x(), width = o.width();
    if ((FAnchors & akLeft) && (FAnchors & akRight))
        width = parentSize.width() - (op.width() - o.width());
    else if (FAnchors & akRight)
        left = parentSize.width() - (op.width() - o.x());
    else if (!(FAnchors & akLeft) && op.width() > 0)
        // Neither side: the control's centre keeps its share of the parent's width.
        left = static_cast<int>((2LL * o.x() + o.width()) * parentSize.width() / op.width() / 2) - o.width() / 2;

    int top = o.y(), height = o.height();
    if ((FAnchors & akTop) && (FAnchors & akBottom))
        height = parentSize.height() - (op.height() - o.height());
    else if (FAnchors & akBottom)
        top = parentSize.height() - (op.height() - o.y());
    else if (!(FAnchors & akTop) && op.height() > 0)
        top = static_cast<int>((2LL * o.y() + o.height()) * parentSize.height() / op.height() / 2) - o.height() / 2;

    // Limits change the size only; left and top stay as computed above.
    const QSize s = FConstraints.Apply(QSize(std::max(0, width), std::max(0, height)));
    return QRect(left, top, s.width(), s.height());
}

void TControl::RequestAlign()
{
    if (QWidget* p = parentWidget(); p && !isWindow())
        TParentLayout::Of(p, true)->Run();
}

void TControl::WatchParent()
{
    if (QWidget* p = parentWidget(); p && !isWindow())
        TParentLayout::Of(p, true);
}

} // namespace Vorlane
