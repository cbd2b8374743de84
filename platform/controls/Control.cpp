/*
 * Places a control by hand on its parent and turns Qt's size, parent and tooltip events into
 * component behaviour. The position and size setters lead through SetBounds to ApplyBounds, which
 * settles the size, sets the geometry and reports a new size through NoteSize and Resize.
 * FInLayout marks a placement made by the parent's layout, which must not measure the anchor
 * distances afresh.
 */
#include "Control.h"

#include "Application.h"
#include "CursorShape.h"
#include "Exception.h"
#include "Form.h"
#include "ParentLayout.h"

#include <QHelpEvent>
#include <QToolTip>

#include <algorithm>

namespace Vorlane {

void TControl::SetConstraintsValue(const TSizeConstraintsValue& value)
{
    try {
        // Only the library's Exception is caught here; any other type passes on to the caller.
        FConstraints.Assign(value);
    } catch (const Exception& e) {
        qWarning("%s: Constraints not changed: %s", qPrintable(objectName()), qPrintable(e.Message()));
    }
}

void TControl::WriteLeft(int value)
{
    ReportingFailures(this, [&] { SetLeft(value); });
}

void TControl::WriteTop(int value)
{
    ReportingFailures(this, [&] { SetTop(value); });
}

void TControl::WriteWidth(int value)
{
    ReportingFailures(this, [&] { SetWidth(value); });
}

void TControl::WriteHeight(int value)
{
    ReportingFailures(this, [&] { SetHeight(value); });
}

void TControl::WriteAlign(TAlign value)
{
    ReportingFailures(this, [&] { SetAlign(value); });
}

void TControl::WriteAnchors(TAnchors value)
{
    ReportingFailures(this, [&] { SetAnchors(value); });
}

void TControl::WriteAutoSize(bool value)
{
    ReportingFailures(this, [&] { SetAutoSize(value); });
}

void TControl::WriteVisible(bool value)
{
    ReportingFailures(this, [&] { SetVisible(value); });
}

TControl::TControl(QWidget* parent) : QWidget(parent), FConstraints(this)
{
    // New limits take effect at once because the present bounds are put through SetBounds again.
    FConstraints.OnChange = [this] { SetBounds(Left(), Top(), Width(), Height()); };
    // The starting size counts as reported, so only a later change calls Resize.
    FReportedSize = size();
    // Without tracking, Qt sends mouse moves only while a button is held.
    setMouseTracking(true);
    setAcceptDrops(true);
    // TControl::event cannot run while the QWidget base is being built, so the parent given to the
    // constructor is taken up here.
    WatchParent();
    MeasureAnchors();
}

TControl::~TControl()
{
    // The neighbours close the gap once this control has left its parent.
    if (FAlign != alNone && parentWidget())
        if (TParentLayout* layout = TParentLayout::Of(parentWidget(), false))
            QMetaObject::invokeMethod(
                layout, [layout] { layout->Run(); }, Qt::QueuedConnection);
}

void TControl::SetLeft(int value)
{
    SetBounds(value, Top(), Width(), Height());
}

void TControl::SetTop(int value)
{
    SetBounds(Left(), value, Width(), Height());
}

void TControl::SetWidth(int value)
{
    SetBounds(Left(), Top(), value, Height());
}

void TControl::SetHeight(int value)
{
    SetBounds(Left(), Top(), Width(), value);
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    // Passing FInLayout on keeps a call made during a layout pass counted as part of that pass.
    ApplyBounds(ALeft, ATop, AWidth, AHeight, FInLayout);
}

void TControl::ApplyBounds(int ALeft, int ATop, int AWidth, int AHeight, bool fromLayout)
{
    if (FAutoSize) {
        // CanAutoSize works on copies, so a refusal leaves the requested size as it was.
        int w = AWidth, h = AHeight;
        if (CanAutoSize(w, h)) {
            AWidth = w;
            AHeight = h;
        }
    }
    // Constraints come after AutoSize and so have the last word; negative sizes become 0 before
    // they are applied.
    const QSize size = FConstraints.Apply(QSize(std::max(0, AWidth), std::max(0, AHeight)));
    const bool wasInLayout = FInLayout;
    FInLayout = fromLayout;
    // Restores the earlier flag on every way out, also when a handler throws, and so lets calls
    // nest.
    struct TReset {
        bool& Flag;
        bool Value;
        ~TReset() { Flag = Value; }
    } reset{FInLayout, wasInLayout};

    setGeometry(ALeft, ATop, size.width(), size.height());
    if (!fromLayout) {
        MeasureAnchors();
        if (FAlign != alNone)
            RequestAlign();
    }
    // Qt delays the resize event of a hidden widget, so the size is noted here too. For a visible
    // control going from 100 to 120 wide, resizeEvent has already reported 120 and this call finds
    // nothing new.
    NoteSize();
}

void TControl::NoteSize()
{
    if (size() == FReportedSize)
        return;
    // Recorded before Resize runs, so a handler that sets the same size again does not call
    // itself. Also recorded while loading, so that size is not reported afterwards.
    FReportedSize = size();
    if (!(ComponentState() & csLoading))
        Resize();
}

void TControl::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // Measured before NoteSize, so an OnResize handler runs with the anchor distances up to date.
    if (!FInLayout)
        MeasureAnchors();
    NoteSize();
}

void TControl::moveEvent(QMoveEvent* e)
{
    QWidget::moveEvent(e);
    if (!FInLayout)
        MeasureAnchors();
}

bool TControl::CanAutoSize(int&, int&)
{
    return true;
}

void TControl::Resize()
{
    if (OnResize)
        OnResize(this);
}

void TControl::SetAlign(TAlign value)
{
    if (FAlign == value)
        return;
    FAlign = value;
    // Asked for alNone as well, since leaving the alignment changes the room for the others.
    RequestAlign();
}

void TControl::SetAnchors(TAnchors value)
{
    FAnchors = value;
    MeasureAnchors();
}

void TControl::SetAutoSize(bool value)
{
    if (FAutoSize == value)
        return;
    FAutoSize = value;
    // Applying the unchanged bounds gives CanAutoSize its first say; switching AutoSize off keeps
    // the present size.
    if (value)
        SetBounds(Left(), Top(), Width(), Height());
}

bool TControl::Visible() const
{
    // A new child that was never shown or hidden explicitly is hidden to Qt but counts as visible
    // here, as only the first flag tells the two cases apart.
    return !(testAttribute(Qt::WA_WState_ExplicitShowHide) && testAttribute(Qt::WA_WState_Hidden));
}

void TControl::SetVisible(bool value)
{
    if (Visible() == value)
        return;
    setVisible(value);
    if (FAlign != alNone)
        RequestAlign();
}

bool TControl::Enabled() const
{
    return !testAttribute(Qt::WA_ForceDisabled);
}

void TControl::SetEnabled(bool value)
{
    setEnabled(value);
}

void TControl::SetParent(QWidget* value)
{
    // Read first, because setParent hides the widget. With no new parent it is not shown again, as
    // it would appear as a window of its own.
    const bool visible = Visible();
    setParent(value);
    if (value && visible)
        show();
}

void TControl::SetCursor(TCursor value)
{
    FCursor = value;
    ApplyCursor(this, value);
}

void TControl::SetShowHint(bool value)
{
    FShowHint = value;
    // Setting a value of its own ends the inheritance from the parent.
    FParentShowHint = false;
}

bool TControl::EffectiveShowHint() const
{
    if (!FParentShowHint)
        return FShowHint;
    // Plain widgets are skipped. The nearest control answers by its own rule, which may lead
    // further up; a form ends the search, and with neither found the control's own flag counts.
    for (QWidget* p = parentWidget(); p; p = p->parentWidget()) {
        if (auto* c = dynamic_cast<TControl*>(p))
            return c->EffectiveShowHint();
        if (auto* f = dynamic_cast<TForm*>(p))
            return f->ShowHint();
    }
    return FShowHint;
}

bool TControl::event(QEvent* e)
{
    // Every event handler of the control runs below here: what they throw stops here.
    return DispatchReportingFailures(this, e, [&] { return DispatchEvent(e); });
}

bool TControl::DispatchEvent(QEvent* e)
{
    switch (e->type()) {
    case QEvent::ToolTip: {
        auto* help = static_cast<QHelpEvent*>(e);
        if (EffectiveShowHint() && !FHint.isEmpty())
            QToolTip::showText(help->globalPos(), FHint, this);
        else
            QToolTip::hideText();
        // Handled here even with no hint to show, so Qt's own tooltip does not appear.
        return true;
    }
    case QEvent::ParentChange:
        WatchParent();
        // The anchor distances refer to the parent, so those from the old one no longer hold.
        MeasureAnchors();
        break;
    default: break;
    }
    return QWidget::event(e);
}

bool TControl::BindEvent(const QString& eventName, const QString& handlerName, TForm& form)
{
    // The chain stops at the first name that matches; a name matched by none goes to TComponent,
    // which returns false.
    return BindNamedEvent(eventName, "OnClick", OnClick, handlerName, form)
        || BindNamedEvent(eventName, "OnDblClick", OnDblClick, handlerName, form)
        || BindNamedEvent(eventName, "OnResize", OnResize, handlerName, form)
        || BindNamedEvent(eventName, "OnMouseDown", OnMouseDown, handlerName, form)
        || BindNamedEvent(eventName, "OnMouseMove", OnMouseMove, handlerName, form)
        || BindNamedEvent(eventName, "OnMouseUp", OnMouseUp, handlerName, form)
        || BindNamedEvent(eventName, "OnContextPopup", OnContextPopup, handlerName, form)
        || BindNamedEvent(eventName, "OnDragDrop", OnDragDrop, handlerName, form)
        || BindNamedEvent(eventName, "OnDragOver", OnDragOver, handlerName, form)
        || BindNamedEvent(eventName, "OnEndDrag", OnEndDrag, handlerName, form)
        || BindNamedEvent(eventName, "OnStartDrag", OnStartDrag, handlerName, form)
        || BindNamedEvent(eventName, "OnEndDock", OnEndDock, handlerName, form)
        || BindNamedEvent(eventName, "OnStartDock", OnStartDock, handlerName, form)
        || TComponent::BindEvent(eventName, handlerName, form);
}

} // namespace Vorlane
