/*
 * Puts a set of component-style controls on top of Qt widgets: bounds, alignment, anchors, size
 * limits, hints, mouse events and dragging. Bounds set through the control go through ApplyBounds,
 * which limits the size, moves the widget, measures the anchors and asks the parent's
 * TParentLayout to run; that layout in turn calls ApplyBounds with fromLayout set, so its own
 * placing does not count as a new anchor position. Qt events enter through event(), are translated
 * in the protected Qt handlers and leave through virtual methods that raise the OnXxx callbacks.
 * TGraphicControl adds a canvas that is attached while a paint runs, and can render what lies
 * beneath it by walking up its parents.
 */
#include "Control.h"

#include "Application.h"
#include "Canvas.h"
#include "Exception.h"
#include "Form.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QHelpEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <vector>

TDragObject::~TDragObject() = default;
TDragDockObject::~TDragDockObject() = default;

namespace {

// Marks a drag of a control; the control itself travels as the drag's source.
const char* const ControlDragMime = "application/x-vorlane-control";

// Shapes without a case, crArrow among them, end as the plain arrow. crDefault never gets here
// from ApplyCursor, which unsets the cursor instead.
Qt::CursorShape CursorShape(TCursor cursor)
{
    switch (cursor) {
    case crNone: return Qt::BlankCursor;
    case crCross: return Qt::CrossCursor;
    case crIBeam: return Qt::IBeamCursor;
    case crSizeNESW: return Qt::SizeBDiagCursor;
    case crSizeNS: return Qt::SizeVerCursor;
    case crSizeNWSE: return Qt::SizeFDiagCursor;
    case crSizeWE: return Qt::SizeHorCursor;
    case crUpArrow: return Qt::UpArrowCursor;
    case crHourGlass: return Qt::WaitCursor;
    case crDrag: return Qt::DragMoveCursor;
    case crNoDrop: return Qt::ForbiddenCursor;
    case crHSplit: return Qt::SplitHCursor;
    case crVSplit: return Qt::SplitVCursor;
    case crMultiDrag: return Qt::DragCopyCursor;
    case crNo: return Qt::ForbiddenCursor;
    case crAppStart: return Qt::BusyCursor;
    case crHelp: return Qt::WhatsThisCursor;
    case crHandPoint: return Qt::PointingHandCursor;
    case crSizeAll: return Qt::SizeAllCursor;
    default: return Qt::ArrowCursor;
    }
}

// The buttons are those still held, as Qt reports them: on a release the released button is no
// longer in the set. ssDouble is not set here; mouseDoubleClickEvent adds it.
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

// Returns false for other buttons, such as back and forward, and leaves result unset. Callers must
// return then without reading it.
bool ButtonOf(Qt::MouseButton button, TMouseButton& result)
{
    switch (button) {
    case Qt::LeftButton: result = mbLeft; return true;
    case Qt::RightButton: result = mbRight; return true;
    case Qt::MiddleButton: result = mbMiddle; return true;
    default: return false;
    }
}

} // namespace

void ApplyCursor(QWidget* widget, TCursor cursor)
{
    if (cursor == crDefault)
        widget->unsetCursor();
    else
        widget->setCursor(CursorShape(cursor));
}

// ---- Size constraints ------------------------------------------------------------------------

namespace {
// By name too, for QMetaType::fromName and a property editor, before any control exists.
[[maybe_unused]] const int SizeConstraintsValueType = qRegisterMetaType<TSizeConstraintsValue>();
} // namespace

TSizeConstraints::TSizeConstraints(QWidget* owner)
    : FOwner(owner)
{
}

int TSizeConstraints::MinWidth() const
{
    return FOwner->minimumWidth();
}

int TSizeConstraints::MinHeight() const
{
    return FOwner->minimumHeight();
}

int TSizeConstraints::MaxWidth() const
{
    // Qt has no "unlimited" flag; QWIDGETSIZE_MAX stands for it and is reported as 0. Set
    // translates the other way.
    return FOwner->maximumWidth() >= QWIDGETSIZE_MAX ? 0 : FOwner->maximumWidth();
}

int TSizeConstraints::MaxHeight() const
{
    return FOwner->maximumHeight() >= QWIDGETSIZE_MAX ? 0 : FOwner->maximumHeight();
}

void TSizeConstraints::SetMinWidth(int value)
{
    // A limit of 0 must stay 0, so the maximum is raised only when there is one. With a maximum of
    // 100, a minimum of 150 gives 150 for both; with no maximum it stays without one.
    Set(value, MinHeight(), MaxWidth() && MaxWidth() < value ? value : MaxWidth(), MaxHeight());
}

void TSizeConstraints::SetMinHeight(int value)
{
    Set(MinWidth(), value, MaxWidth(), MaxHeight() && MaxHeight() < value ? value : MaxHeight());
}

void TSizeConstraints::SetMaxWidth(int value)
{
    // A value of 0 removes the maximum and must not pull the minimum down to 0. With a minimum of
    // 100, a maximum of 80 makes both 80.
    Set(value && value < MinWidth() ? value : MinWidth(), MinHeight(), value, MaxHeight());
}

void TSizeConstraints::SetMaxHeight(int value)
{
    Set(MinWidth(), value && value < MinHeight() ? value : MinHeight(), MaxWidth(), value);
}

TSizeConstraintsValue TSizeConstraints::Value() const
{
    return TSizeConstraintsValue{MinWidth(), MinHeight(), MaxWidth(), MaxHeight()};
}

void TSizeConstraints::Assign(const TSizeConstraintsValue& value)
{
    // Only a real maximum is compared with its minimum. A negative one passes this test and is
    // refused in Set, still before anything has changed.
    if ((value.MaxWidth > 0 && value.MaxWidth < value.MinWidth)
        || (value.MaxHeight > 0 && value.MaxHeight < value.MinHeight))
        throw Exception(QStringLiteral("A maximum size constraint cannot be below its minimum"));
    Set(value.MinWidth, value.MinHeight, value.MaxWidth, value.MaxHeight);
}

void TSizeConstraints::Set(int minW, int minH, int maxW, int maxH)
{
    // Both tests come before the first call on the owner, so a throw leaves its size and limits as
    // they were.
    if (minW < 0 || minH < 0 || maxW < 0 || maxH < 0)
        throw Exception(QStringLiteral("A size constraint cannot be negative"));
    if (minW > QWIDGETSIZE_MAX || minH > QWIDGETSIZE_MAX || maxW > QWIDGETSIZE_MAX || maxH > QWIDGETSIZE_MAX)
        throw Exception(QStringLiteral("A size constraint is too large"));
    // Sized to the new limits first, once: Qt would resize for the maximum and again for the
    // minimum, and the owner would hear of two sizes.
    const QSize now = FOwner->size();
    // Apply would use the limits still in force, so the new ones are worked out here. A 200 x 50
    // owner with a new minimum height of 80 and maximum width of 150 becomes 150 x 80.
    QSize within(std::max(now.width(), minW), std::max(now.height(), minH));
    if (maxW)
        within.setWidth(std::min(within.width(), maxW));
    if (maxH)
        within.setHeight(std::min(within.height(), maxH));
    if (within != now)
        FOwner->resize(within);
    FOwner->setMaximumSize(maxW ? maxW : QWIDGETSIZE_MAX, maxH ? maxH : QWIDGETSIZE_MAX);
    FOwner->setMinimumSize(minW, minH);
    // Called last, when the widget already holds the new limits: TControl answers by setting its
    // bounds again, which reads them back through Apply.
    if (OnChange)
        OnChange();
}

void TControl::SetConstraintsValue(const TSizeConstraintsValue& value)
{
    try {
        FConstraints.Assign(value);
    } catch (const Exception& e) {
        qWarning("%s: Constraints not changed: %s", qPrintable(objectName()), qPrintable(e.Message()));
    }
}

// Reads the limits from the widget at each call, so limits set directly through Qt count too. The
// maximum is applied last and wins if the two conflict.
QSize TSizeConstraints::Apply(QSize size) const
{
    int w = std::max(size.width(), MinWidth());
    int h = std::max(size.height(), MinHeight());
    if (MaxWidth())
        w = std::min(w, MaxWidth());
    if (MaxHeight())
        h = std::min(h, MaxHeight());
    return QSize(w, h);
}

// ---- The parent's layout of aligned and anchored controls -------------------------------------

// One per parent widget that holds controls: follows the parent's size.
class TParentLayout : public QObject
{
public:
    // As a child of the parent widget the layout is destroyed with it, so nobody else has to own
    // it.
    explicit TParentLayout(QWidget* parent)
        : QObject(parent), FParent(parent)
    {
        setObjectName(QStringLiteral("_vorlane_layout"));
        parent->installEventFilter(this);
    }

    // The parent's child list is the only register of layouts, which keeps it to one per parent.
    // The class has no Q_OBJECT, so only dynamic_cast can recognise it. Without create the result
    // may be nullptr.
    static TParentLayout* Of(QWidget* parent, bool create)
    {
        for (QObject* o : parent->children())
            if (auto* layout = dynamic_cast<TParentLayout*>(o))
                return layout;
        return create ? new TParentLayout(parent) : nullptr;
    }

    void Run()
    {
        // Placing a control can call its OnResize, and a handler that moves a neighbour asks for a
        // layout again. Such a nested request is dropped, not queued. The guard object below
        // clears the flag even if a handler throws.
        if (FRunning)
            return;
        FRunning = true;
        struct TReset
        {
            bool& Flag;
            ~TReset() { Flag = false; }
        } reset{FRunning};

        std::vector<TControl*> controls;
        for (QObject* o : FParent->children())
            if (auto* c = dynamic_cast<TControl*>(o); c && !c->isWindow())
                controls.push_back(c);

        // The area still free. In a 400 x 300 parent, a top control 30 high leaves y 30 to 299, a
        // bottom one 20 high goes to y 280, a left one 100 wide gets the 250 rows between, and a
        // client control ends at (100, 30) with 300 x 250.
        QRect rest = FParent->rect();
        // The order decides who gets the corners: top and bottom span the full width, left and
        // right fit between them, and client takes the remainder. alCustom is absent here and
        // skipped by the anchor pass too, so such controls stay where they are.
        const TAlign order[] = {alTop, alBottom, alLeft, alRight, alClient};
        for (TAlign kind : order) {
            std::vector<TControl*> group;
            for (TControl* c : controls)
                if (c->Align() == kind && c->Visible())
                    group.push_back(c);
            // Within one kind the controls keep their order on the side they stick to.
            std::stable_sort(group.begin(), group.end(), [kind](TControl* a, TControl* b) {
                switch (kind) {
                case alTop: return a->Top() < b->Top();
                // Bottom and right compare the far edges, largest first, because the first control
                // placed sits closest to the side. Equal edges keep the child order, as the sort
                // is stable.
                case alBottom: return a->Top() + a->Height() > b->Top() + b->Height();
                case alLeft: return a->Left() < b->Left();
                case alRight: return a->Left() + a->Width() > b->Left() + b->Width();
                default: return false;
                }
            });
            for (TControl* c : group) {
                switch (kind) {
                case alTop:
                    c->ApplyBounds(rest.left(), rest.top(), rest.width(), c->Height(), true);
                    // The height is read again after placing, since AutoSize or the constraints
                    // may have changed what was asked for.
                    rest.setTop(rest.top() + c->Height());
                    break;
                case alBottom:
                    // QRect::bottom() is the last row inside, not the one after it, hence the + 1.
                    // With bottom 299 and a height of 20 the control starts at 280, and the free
                    // area then ends at 279.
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
                    // The sides may have used up more than the parent has, which makes the rest
                    // negative. The rest is not reduced afterwards, so several client controls
                    // share the same rectangle.
                    c->ApplyBounds(rest.left(), rest.top(), std::max(0, rest.width()), std::max(0, rest.height()),
                                   true);
                    break;
                }
            }
        }

        // Anchored controls are not filtered by visibility, so a hidden one also follows the
        // parent and is in place when shown.
        for (TControl* c : controls) {
            if (c->Align() != alNone)
                continue;
            const QRect r = c->AnchoredBounds(FParent->size());
            if (r != c->geometry())
                c->ApplyBounds(r.x(), r.y(), r.width(), r.height(), true);
            // Records the bounds actually reached, which AutoSize may have made different from r.
            // AnchoredBounds compares against them next time to notice a control that was moved in
            // between.
            c->FAnchorRules.Expected = c->geometry();
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // The parent already has its new size when the filter sees the event. Returning false lets
        // the parent handle the event as well.
        if (watched == FParent && e->type() == QEvent::Resize)
            Run();
        return false;
    }

private:
    QWidget* FParent;
    bool FRunning = false;
};

void AlignControls(QWidget* parent)
{
    if (!parent)
        return;
    if (TParentLayout* layout = TParentLayout::Of(parent, false))
        layout->Run();
}

// ---- TControl ----------------------------------------------------------------------------------

TControl::TControl(QWidget* parent)
    : QWidget(parent), FConstraints(this)
{
    // Setting the same bounds again looks redundant, but it applies AutoSize and the limits,
    // measures the anchors anew and realigns the neighbours.
    FConstraints.OnChange = [this] { SetBounds(Left(), Top(), Width(), Height()); };
    // The initial size counts as already reported, so it raises no OnResize by itself.
    FReportedSize = size();
    // Without tracking Qt would send moves only while a button is held, and OnMouseMove would miss
    // plain hovering.
    setMouseTracking(true);
    // Qt sends drag events only to widgets that accept drops; whether a given drag is welcome is
    // decided in the drag handlers.
    setAcceptDrops(true);
    WatchParent();
    MeasureAnchors();
}

TControl::~TControl()
{
    // The neighbours close the gap once this control has left its parent.
    if (FAlign != alNone && parentWidget())
        if (TParentLayout* layout = TParentLayout::Of(parentWidget(), false))
            QMetaObject::invokeMethod(layout, [layout] { layout->Run(); }, Qt::QueuedConnection);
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
    // Passes the current state on, so a call made from this control's Resize while the parent lays
    // it out still counts as part of that layout and leaves the anchor origin alone.
    ApplyBounds(ALeft, ATop, AWidth, AHeight, FInLayout);
}

void TControl::ApplyBounds(int ALeft, int ATop, int AWidth, int AHeight, bool fromLayout)
{
    if (FAutoSize) {
        // CanAutoSize works on copies: if it returns false, whatever it wrote is discarded and the
        // requested size stands.
        int w = AWidth, h = AHeight;
        if (CanAutoSize(w, h)) {
            AWidth = w;
            AHeight = h;
        }
    }
    // The constraints come after AutoSize and so have the last word. Negative sizes become 0
    // first.
    const QSize size = FConstraints.Apply(QSize(std::max(0, AWidth), std::max(0, AHeight)));
    // Calls can nest, so the guard restores the earlier value instead of clearing the flag.
    const bool wasInLayout = FInLayout;
    FInLayout = fromLayout;
    struct TReset
    {
        bool& Flag;
        bool Value;
        ~TReset() { Flag = Value; }
    } reset{FInLayout, wasInLayout};

    // For a visible control Qt delivers the resize and move events inside this call, and those
    // handlers read FInLayout, so the flag must be set by now. For a hidden one the events come
    // later, which is why measuring and NoteSize are also done here.
    setGeometry(ALeft, ATop, size.width(), size.height());
    if (!fromLayout) {
        MeasureAnchors();
        if (FAlign != alNone)
            RequestAlign();
    }
    NoteSize();
}

void TControl::NoteSize()
{
    if (size() == FReportedSize)
        return;
    // ApplyBounds and resizeEvent both come here for one change; storing the size before calling
    // Resize makes the second call find nothing new, also when a handler sets bounds again. While
    // loading the size is stored but not reported, so it is not made up for later.
    FReportedSize = size();
    if (!(ComponentState() & csLoading))
        Resize();
}

void TControl::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // Catches geometry set directly through Qt, bypassing SetBounds.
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

// Leaves both values alone and agrees, so AutoSize has no effect until a derived class overrides
// this.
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
    // Also needed when switching to alNone: the neighbours take over the space given up.
    RequestAlign();
}

void TControl::SetAnchors(TAnchors value)
{
    FAnchors = value;
    // Measuring at once means the control does not jump; the new anchors show at the parent's next
    // resize.
    MeasureAnchors();
}

void TControl::SetAutoSize(bool value)
{
    if (FAutoSize == value)
        return;
    FAutoSize = value;
    // Turning AutoSize on takes effect at once through CanAutoSize; turning it off keeps the
    // present size.
    if (value)
        SetBounds(Left(), Top(), Width(), Height());
}

void TControl::MeasureAnchors()
{
    QWidget* p = parentWidget();
    // A window is placed on the screen rather than in a parent, so there are no distances to keep.
    if (!p || isWindow()) {
        FAnchorRules = TAnchorRules{};
        return;
    }
    FAnchorRules.Valid = true;
    FAnchorRules.OriginParent = FAnchorRules.LastParent = p->size();
    FAnchorRules.Origin = FAnchorRules.Expected = geometry();
}

// Works from the bounds and parent size at the last measurement, not from the previous result, so
// rounding does not add up over many resizes and a control squeezed by a small parent recovers
// when it grows.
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

    const QRect o = r.Origin;
    const QSize op = r.OriginParent;
    // Take x 10 and width 100 in a parent going from 400 to 500. Both sides anchored: width 500 -
    // (400 - 100) = 200. Right only: left 500 - (400 - 10) = 110. Both keep the right gap of 290.
    // Neither: the doubled centre 120 scales to 150, so the centre is 75 and left is 25. Left only
    // changes nothing. The product is 64-bit so it cannot overflow an int.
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

    // The limits change the size but not the position. In the example with both sides anchored, a
    // maximum width of 150 keeps left at 10 and lets the right gap grow to 340.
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
    // Creates the layout so that later resizes of the parent are noticed; unlike RequestAlign it
    // does not run it.
    if (QWidget* p = parentWidget(); p && !isWindow())
        TParentLayout::Of(p, true);
}

bool TControl::Visible() const
{
    // Qt also marks a widget hidden when nobody has shown it yet. Only together with the explicit
    // flag does it mean that someone hid this control, so isVisible() or isHidden() would not do
    // here.
    return !(testAttribute(Qt::WA_WState_ExplicitShowHide) && testAttribute(Qt::WA_WState_Hidden));
}

void TControl::SetVisible(bool value)
{
    if (Visible() == value)
        return;
    setVisible(value);
    // Run skips hidden controls, so the neighbours close the gap or make room again.
    if (FAlign != alNone)
        RequestAlign();
}

bool TControl::Enabled() const
{
    // The control's own flag; isEnabled() would also be false when just an ancestor is disabled.
    return !testAttribute(Qt::WA_ForceDisabled);
}

void TControl::SetEnabled(bool value)
{
    setEnabled(value);
}

void TControl::SetParent(QWidget* value)
{
    // Must be read before setParent, which hides the widget. The ParentChange event then attaches
    // it to the new parent's layout in DispatchEvent.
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
    // An explicit setting ends following the parent; otherwise the new value would be ignored
    // wherever an ancestor decides.
    FParentShowHint = false;
}

bool TControl::EffectiveShowHint() const
{
    if (!FParentShowHint)
        return FShowHint;
    // The nearest TControl or TForm decides, and a TControl may itself pass the question further
    // up. Plain widgets in between are skipped; with no such ancestor the control's own flag
    // counts.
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
    // Every event handler of the control runs below here: what they throw stops here and goes
    // to the application's report, and the failed event counts as handled.
    try {
        return DispatchEvent(e);
    } catch (...) {
        ReportCaughtException(this, std::current_exception(), e->type() == QEvent::Paint);
    }
    e->accept();
    return true;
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
        // Returns without QWidget::event, so Qt's own toolTip property is not used and the request
        // does not travel on to the parent.
        return true;
    }
    case QEvent::ParentChange:
        // The new parent may not have a layout yet, and the old distances refer to the former
        // parent's size.
        WatchParent();
        MeasureAnchors();
        break;
    default:
        break;
    }
    return QWidget::event(e);
}

// The virtual methods from here to MouseUp are what raises the callbacks: an override that does
// not call the base version suppresses the event. An unassigned callback is skipped, as calling an
// empty std::function throws.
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
    // Accepted before the button is checked, so a press on an unsupported button does not reach
    // the parent either.
    e->accept();
    TMouseButton button;
    if (!ButtonOf(e->button(), button))
        return;
    const QPoint pos = e->position().toPoint();
    if (button == mbLeft) {
        // Arms the click that the release completes. Without csClickEvents it stays unarmed, while
        // OnMouseDown and OnMouseUp are still raised.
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
        if (FClicked) {
            // Cleared first, so one press gives at most one click. A release outside the control
            // uses it up without a click. OnClick comes before OnMouseUp.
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
    // With the default style a double click gives MouseDown, Click, MouseUp, DblClick, MouseDown
    // with ssDouble, MouseUp. Without csDoubleClicks the second press is an ordinary MouseDown,
    // still without a click.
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
    // The distance is the sum of both axes: with a threshold of 10, moving 6 across and 4 down
    // starts the drag. A smaller movement still ends as a click.
    if (FDragPending && (e->buttons() & Qt::LeftButton)
        && (pos - FDragStart).manhattanLength() >= QApplication::startDragDistance()) {
        // Both flags are cleared before BeginDrag, which does not return until the drop, so events
        // meanwhile can neither start a second drag nor complete a click.
        FDragPending = false;
        FClicked = false;
        BeginDrag();
    }
}

void TControl::contextMenuEvent(QContextMenuEvent* e)
{
    const TPoint pos = e->reason() == QContextMenuEvent::Keyboard ? TPoint{-1, -1} : TPoint{e->x(), e->y()};
    bool handled = false;
    if (OnContextPopup)
        OnContextPopup(this, pos, handled);
    // The assigned menu is shown only if the handler did not claim the request. With neither, the
    // event is left unaccepted and Qt offers it to the parent.
    if (!handled && FPopupMenu) {
        FPopupMenu->popup(e->globalPos());
        handled = true;
    }
    e->setAccepted(handled);
}

void TControl::BeginDrag()
{
    TDragObject* dragObject = nullptr;
    if (OnStartDrag)
        OnStartDrag(this, dragObject);
    // exec runs an event loop in which this control may be deleted. The drag is its child and goes
    // with it, so after that no member and not the drag either may be touched.
    QPointer<TControl> self(this);
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData;
    // The data is empty on purpose: the presence of the format is the mark that DraggedControl
    // looks for.
    mime->setData(QString::fromLatin1(ControlDragMime), QByteArray());
    drag->setMimeData(mime);
    drag->exec(Qt::MoveAction);
    if (!self)
        return;
    TObject* target = nullptr;
    QPoint at;
    // Qt may name an inner plain widget as the target, so the search climbs to the nearest
    // TControl. Without one the handler gets nullptr and (0, 0).
    for (QObject* t = drag->target(); t; t = t->parent()) {
        if (auto* c = dynamic_cast<TControl*>(t)) {
            target = c;
            at = c->mapFromGlobal(QCursor::pos());
            break;
        }
    }
    // Scheduled before the handler runs, so an exception there cannot skip it.
    drag->deleteLater();
    if (OnEndDrag)
        OnEndDrag(this, target, at.x(), at.y());
}

namespace {
TControl* DraggedControl(const QDropEvent* e)
{
    if (!e->mimeData() || !e->mimeData()->hasFormat(QString::fromLatin1(ControlDragMime)))
        return nullptr;
    // Qt gives no source for a drag from another application, so the result is nullptr even if the
    // format matches.
    return dynamic_cast<TControl*>(e->source());
}
} // namespace

void TControl::dragEnterEvent(QDragEnterEvent* e)
{
    TControl* source = DraggedControl(e);
    // The handler starts with accept true and may turn it off. Without a handler the control
    // refuses every drag.
    bool accept = source && OnDragOver;
    if (accept) {
        // The leave event carries no source, so it is remembered here for dragLeaveEvent. The
        // QPointer turns null if the source is deleted during the drag.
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
    // Asked afresh for each move, so a control can accept in one spot and refuse in another.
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
        // The callback needs the argument, but its answer is not used: a drag that is leaving
        // cannot be accepted.
        bool accept = false;
        const QPoint pos = mapFromGlobal(QCursor::pos());
        OnDragOver(this, source, pos.x(), pos.y(), dsDragLeave, accept);
    }
    e->accept();
}

void TControl::dropEvent(QDropEvent* e)
{
    // A drop ends the hover without a leave event, so the remembered source is dropped here.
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

bool TControl::BindEvent(const QString& eventName, const QString& handlerName, TForm& form)
{
    // The chain ends at the first call that returns true; names not taken here go on to
    // TComponent. A new event needs its own line to be bindable by name.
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

// ---- TGraphicControl -------------------------------------------------------------------------

TGraphicControl::TGraphicControl(QWidget* parent)
    : TControl(parent), FCanvas(std::make_unique<TCanvas>())
{
    // The lambda keeps a bare this, which holds because the canvas belongs to the control and is
    // destroyed with it.
    FCanvas->BackgroundReader = [this](const QRect& r) { return RenderBeneath(r); };
}

// Defined where TCanvas is complete, because destroying the unique_ptr needs the full type and the
// header only declares it.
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
    // The canvas is usable only until this method ends. The guard is declared after the painter
    // and so runs first, detaching the canvas while the painter still exists, also when Paint
    // throws.
    FCanvas->Attach(&painter, rect());
    struct TDetach
    {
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
    // Moving rect and origin by the same offset keeps each image pixel on the same spot. For a
    // control at (10, 20), rect corner and origin both go from (0, 0) to (10, 20), and their
    // difference, the position in the image, stays (0, 0).
    const QPoint offset = w->pos();
    const QRect inParent = rect.translated(offset);
    const QPoint parentOrigin = origin + offset;
    // A parent that paints every pixel itself or fills its background hides what is further down,
    // so the climb stops there. Otherwise the levels beneath must be drawn first.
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
        // Only the overlap is drawn. With inParent at (10, 20) sized 50 x 50, parentOrigin the
        // same, and a sibling at (30, 40) sized 100 x 100, the overlap is 30 x 30 at (30, 40): it
        // lands at (20, 20) in the image and comes from (0, 0) in the sibling.
        const QRect part = inParent.intersected(s->geometry());
        if (part.isEmpty())
            continue;
        s->render(&image, part.topLeft() - parentOrigin, QRegion(part.translated(-s->pos())),
                  QWidget::DrawChildren);
    }
}

} // namespace

QImage TGraphicControl::RenderBeneath(const QRect& rect) const
{
    QImage image(rect.size(), QImage::Format_RGB32);
    // A new QImage holds undefined pixels; black gives a defined colour wherever nothing gets
    // painted.
    image.fill(Qt::black);
    if (!rect.isEmpty())
        PaintBeneath(this, rect, image, rect.topLeft());
    return image;
}
