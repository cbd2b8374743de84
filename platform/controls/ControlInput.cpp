// The control's mouse, context-menu and drag handling.

#include "Control.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDrag>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

namespace Vorlane {

TDragObject::~TDragObject() = default;
TDragDockObject::~TDragDockObject() = default;

namespace {

// Marks a drag of a control; the control itself travels as the drag's source.
const char* const kControlDragMime = "application/x-vorlane-control";

// Modifiers and held buttons combine freely: Ctrl with the left button down gives ssCtrl and
// ssLeft. On a release Qt has already taken the released button out of buttons(), so MouseUp
// learns of it through Button alone.
TShiftState ShiftOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons)
{
    TShiftState s;
    if (modifiers & Qt::ShiftModifier)
        s |= ssShift;
    if (modifiers & Qt::AltModifier)
        s |= ssAlt;
    if (modifiers & Qt::ControlModifier)
        s |= ssCtrl;
    if (buttons & Qt::LeftButton)
        s |= ssLeft;
    if (buttons & Qt::RightButton)
        s |= ssRight;
    if (buttons & Qt::MiddleButton)
        s |= ssMiddle;
    return s;
}

// On false, result stays unset, so a caller must return before reading it.
bool ButtonOf(Qt::MouseButton button, TMouseButton& result)
{
    switch (button) {
    case Qt::LeftButton: result = mbLeft; return true;
    case Qt::RightButton: result = mbRight; return true;
    case Qt::MiddleButton: result = mbMiddle; return true;
    default: return false;
    }
}

// The format is checked first, so a control dragging its own data is not taken for a dragged
// control. A drag from another program has a null source, which the cast passes on as nullptr.
TControl* DraggedControl(const QDropEvent* e)
{
    if (!e->mimeData() || !e->mimeData()->hasFormat(QString::fromLatin1(kControlDragMime)))
        return nullptr;
    return dynamic_cast<TControl*>(e->source());
}

} // namespace

void TControl::Click()
{
    if (OnClick)
        OnClick(this);
}

void TControl::DblClick()
{
    if (OnDblClick)
        OnDblClick(this);
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (OnMouseDown)
        OnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int X, int Y)
{
    if (OnMouseMove)
        OnMouseMove(this, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (OnMouseUp)
        OnMouseUp(this, Button, Shift, X, Y);
}

void TControl::mousePressEvent(QMouseEvent* e)
{
    // Accepted before the button is looked at, so a press of an unmapped button does not travel on
    // to the parent widget either.
    e->accept();
    TMouseButton button;
    if (!ButtonOf(e->button(), button))
        return;
    const QPoint pos = e->position().toPoint();
    // Only the left button arms a click or an automatic drag. mouseMoveEvent measures the drag
    // distance from the point kept here.
    if (button == mbLeft) {
        FClicked = FControlStyle.testFlag(csClickEvents);
        FDragPending = FDragMode == dmAutomatic;
        FDragStart = pos;
    }
    MouseDown(button, ShiftOf(e->modifiers(), e->buttons()), pos.x(), pos.y());
}

void TControl::mouseReleaseEvent(QMouseEvent* e)
{
    e->accept();
    TMouseButton button;
    if (!ButtonOf(e->button(), button))
        return;
    const QPoint pos = e->position().toPoint();
    if (button == mbLeft) {
        FDragPending = false;
        // A click needs press and release on the same control: released outside, it gives MouseUp
        // without Click. The flag is cleared before the handler runs, and Click comes before
        // MouseUp.
        if (FClicked) {
            FClicked = false;
            if (rect().contains(pos))
                Click();
        }
    }
    MouseUp(button, ShiftOf(e->modifiers(), e->buttons()), pos.x(), pos.y());
}

void TControl::mouseDoubleClickEvent(QMouseEvent* e)
{
    e->accept();
    TMouseButton button;
    if (!ButtonOf(e->button(), button))
        return;
    const QPoint pos = e->position().toPoint();
    TShiftState shift = ShiftOf(e->modifiers(), e->buttons());
    // The second press of a double click raises no click of its own.
    FClicked = false;
    // DblClick comes before the MouseDown that carries ssDouble. Without csDoubleClicks the second
    // press arrives as a plain MouseDown.
    if (button == mbLeft && FControlStyle.testFlag(csDoubleClicks)) {
        DblClick();
        shift |= ssDouble;
    }
    MouseDown(button, shift, pos.x(), pos.y());
}

void TControl::mouseMoveEvent(QMouseEvent* e)
{
    e->accept();
    const QPoint pos = e->position().toPoint();
    MouseMove(ShiftOf(e->modifiers(), e->buttons()), pos.x(), pos.y());
    // With a start distance of 10, moving from (10,10) to (16,14) is 6 + 4 = 10 and starts the
    // drag.
    if (FDragPending && (e->buttons() & Qt::LeftButton)
        && (pos - FDragStart).manhattanLength() >= QApplication::startDragDistance()) {
        // Both flags go down before BeginDrag, which blocks in exec: a move handled meanwhile must
        // not start a second drag, nor a later release count as a click.
        FDragPending = false;
        FClicked = false;
        BeginDrag();
    }
}

void TControl::contextMenuEvent(QContextMenuEvent* e)
{
    // The keyboard's menu key has no pointer position, so the handler gets (-1,-1) in its place.
    const TPoint pos = e->reason() == QContextMenuEvent::Keyboard ? TPoint{-1, -1} : TPoint{e->x(), e->y()};
    bool handled = false;
    if (OnContextPopup)
        OnContextPopup(this, pos, handled);
    if (!handled && FPopupMenu) {
        FPopupMenu->popup(e->globalPos());
        handled = true;
    }
    // An unhandled request is ignored, so Qt offers it to the parent widget next.
    e->setAccepted(handled);
}

// Runs the whole drag: OnStartDrag, then exec until the drop or cancel, then OnEndDrag with the
// control that was dropped on, or nullptr.
void TControl::BeginDrag()
{
    TDragObject* dragObject = nullptr;
    if (OnStartDrag)
        OnStartDrag(this, dragObject);
    // Handlers run during exec and may destroy this control. The drag is its child and goes with
    // it, so neither may be touched afterwards.
    QPointer<TControl> self(this);
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(kControlDragMime), QByteArray());
    drag->setMimeData(mime);
    drag->exec(Qt::MoveAction);
    if (!self)
        return;
    TObject* target = nullptr;
    QPoint at;
    // The drop may land on a plain widget inside a control, so the search climbs to the nearest
    // TControl. When none is found, at stays (0,0).
    for (QObject* t = drag->target(); t; t = t->parent()) {
        if (auto* c = dynamic_cast<TControl*>(t)) {
            target = c;
            at = c->mapFromGlobal(QCursor::pos());
            break;
        }
    }
    drag->deleteLater();
    if (OnEndDrag)
        OnEndDrag(this, target, at.x(), at.y());
}

void TControl::dragEnterEvent(QDragEnterEvent* e)
{
    TControl* source = DraggedControl(e);
    // Without a dragged control or a handler the drag is refused. Otherwise accept starts out
    // true, and the handler can turn it down.
    bool accept = source && OnDragOver;
    if (accept) {
        // Kept because a leave event carries neither source nor mime data.
        FDragSource = source;
        const QPoint pos = e->position().toPoint();
        OnDragOver(this, source, pos.x(), pos.y(), dsDragEnter, accept);
    }
    if (accept)
        e->acceptProposedAction();
    else
        e->ignore();
}

void TControl::dragMoveEvent(QDragMoveEvent* e)
{
    TControl* source = DraggedControl(e);
    bool accept = source && OnDragOver;
    if (accept) {
        const QPoint pos = e->position().toPoint();
        OnDragOver(this, source, pos.x(), pos.y(), dsDragMove, accept);
    }
    if (accept)
        e->acceptProposedAction();
    else
        e->ignore();
}

void TControl::dragLeaveEvent(QDragLeaveEvent* e)
{
    auto* source = dynamic_cast<TControl*>(FDragSource.data());
    FDragSource = nullptr;
    if (source && OnDragOver) {
        bool accept = false;
        // The leave event has no position, so the cursor's is used; it may lie outside the
        // control.
        const QPoint pos = mapFromGlobal(QCursor::pos());
        OnDragOver(this, source, pos.x(), pos.y(), dsDragLeave, accept);
    }
    e->accept();
}

void TControl::dropEvent(QDropEvent* e)
{
    // Qt sends a drop instead of a leave, so the remembered source is cleared here too.
    FDragSource = nullptr;
    TControl* source = DraggedControl(e);
    if (!source) {
        e->ignore();
        return;
    }
    const QPoint pos = e->position().toPoint();
    if (OnDragDrop)
        OnDragDrop(this, source, pos.x(), pos.y());
    e->acceptProposedAction();
}

} // namespace Vorlane
