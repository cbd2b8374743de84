#pragma once

#include "Component.h"
#include "Types.h"

#include <QFlags>
#include <QMenu>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <functional>
#include <memory>

class TCanvas;
class TControl;

// Mouse pointer shapes; crDefault leaves the parent's pointer.
using TCursor = int;
inline constexpr TCursor crDefault = 0;
inline constexpr TCursor crNone = -1;
inline constexpr TCursor crArrow = -2;
inline constexpr TCursor crCross = -3;
inline constexpr TCursor crIBeam = -4;
inline constexpr TCursor crSizeNESW = -6;
inline constexpr TCursor crSizeNS = -7;
inline constexpr TCursor crSizeNWSE = -8;
inline constexpr TCursor crSizeWE = -9;
inline constexpr TCursor crUpArrow = -10;
inline constexpr TCursor crHourGlass = -11;
inline constexpr TCursor crDrag = -12;
inline constexpr TCursor crNoDrop = -13;
inline constexpr TCursor crHSplit = -14;
inline constexpr TCursor crVSplit = -15;
inline constexpr TCursor crMultiDrag = -16;
inline constexpr TCursor crNo = -18;
inline constexpr TCursor crAppStart = -19;
inline constexpr TCursor crHelp = -20;
inline constexpr TCursor crHandPoint = -21;
inline constexpr TCursor crSizeAll = -22;

// Applies a pointer shape to a widget (crDefault unsets it).
void ApplyCursor(QWidget* widget, TCursor cursor);

enum TControlStyleFlag {
    csAcceptsControls = 0x0001,
    csCaptureMouse = 0x0002,
    csClickEvents = 0x0004,   // a press and release of the left button inside raises OnClick
    csSetCaption = 0x0008,
    csOpaque = 0x0010,
    csDoubleClicks = 0x0020,  // a double click raises OnDblClick
    csFixedWidth = 0x0040,
    csFixedHeight = 0x0080,
    csReplicatable = 0x0100,  // the control can be drawn as an image of itself
};
Q_DECLARE_FLAGS(TControlStyle, TControlStyleFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TControlStyle)

enum TMouseButton { mbLeft, mbRight, mbMiddle };

enum TShiftStateFlag {
    ssShift = 0x01,
    ssAlt = 0x02,
    ssCtrl = 0x04,
    ssLeft = 0x08,
    ssRight = 0x10,
    ssMiddle = 0x20,
    ssDouble = 0x40,
};
Q_DECLARE_FLAGS(TShiftState, TShiftStateFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TShiftState)

enum TDragState { dsDragEnter, dsDragLeave, dsDragMove };

// What a drag carries; a handler of OnStartDrag may supply its own.
class TDragObject : public TObject
{
public:
    ~TDragObject() override;
};

class TDragDockObject : public TDragObject
{
public:
    ~TDragDockObject() override;
};

using TPopupMenu = QMenu;

using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
// MousePos is (-1, -1) when the menu was asked for from the keyboard.
using TContextPopupEvent = std::function<void(TObject* Sender, TPoint MousePos, bool& Handled)>;
using TDragDropEvent = std::function<void(TObject* Sender, TObject* Source, int X, int Y)>;
using TDragOverEvent =
    std::function<void(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept)>;
// Target is nullptr when the drag was dropped nowhere that took it.
using TEndDragEvent = std::function<void(TObject* Sender, TObject* Target, int X, int Y)>;
using TStartDragEvent = std::function<void(TObject* Sender, TDragObject*& DragObject)>;
using TStartDockEvent = std::function<void(TObject* Sender, TDragDockObject*& DragObject)>;

// The four size limits as one value, 0 meaning none: what the Constraints property reads and
// writes, so that setProperty and a property editor reach them.
struct TSizeConstraintsValue
{
    Q_GADGET
    Q_PROPERTY(int MinWidth MEMBER MinWidth)
    Q_PROPERTY(int MinHeight MEMBER MinHeight)
    Q_PROPERTY(int MaxWidth MEMBER MaxWidth)
    Q_PROPERTY(int MaxHeight MEMBER MaxHeight)

public:
    int MinWidth = 0;
    int MinHeight = 0;
    int MaxWidth = 0;
    int MaxHeight = 0;
    // Written out rather than defaulted, so the header also compiles as C++17.
    bool operator==(const TSizeConstraintsValue& o) const
    {
        return MinWidth == o.MinWidth && MinHeight == o.MinHeight && MaxWidth == o.MaxWidth
            && MaxHeight == o.MaxHeight;
    }
    bool operator!=(const TSizeConstraintsValue& o) const { return !(*this == o); }
};
Q_DECLARE_METATYPE(TSizeConstraintsValue)

// Size limits of a control or form, 0 meaning none. Kept in the widget's own minimum and maximum
// size, so a form description may also give them as minimumSize and maximumSize.
class TSizeConstraints
{
public:
    explicit TSizeConstraints(QWidget* owner);

    int MinWidth() const;
    int MinHeight() const;
    int MaxWidth() const;
    int MaxHeight() const;
    // Negative values throw and change nothing. A minimum above the maximum raises the maximum,
    // a maximum below the minimum lowers the minimum.
    void SetMinWidth(int value);
    void SetMinHeight(int value);
    void SetMaxWidth(int value);
    void SetMaxHeight(int value);

    TSizeConstraintsValue Value() const;
    // All four at once, with a single OnChange. A negative or too large value, or a maximum below
    // its minimum, throws and changes nothing: which of the two was meant cannot be told.
    void Assign(const TSizeConstraintsValue& value);

    // Width and height brought within the limits.
    QSize Apply(QSize size) const;

    // Called after every change, so the owner can apply its bounds again.
    std::function<void()> OnChange;

private:
    void Set(int minW, int minH, int maxW, int maxH);

    QWidget* FOwner;
};

// A visual component on a QWidget. Bounds, alignment and anchors work as for a control placed
// by hand on its parent: the parent's own Qt layout plays no part.
class TControl : public QWidget, public TComponent
{
    Q_OBJECT
    Q_PROPERTY(int Left READ Left WRITE SetLeft)
    Q_PROPERTY(int Top READ Top WRITE SetTop)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(int Height READ Height WRITE SetHeight)
    Q_PROPERTY(TAlign Align READ Align WRITE SetAlign)
    Q_PROPERTY(TAnchors Anchors READ Anchors WRITE SetAnchors)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
    Q_PROPERTY(TSizeConstraintsValue Constraints READ ConstraintsValue WRITE SetConstraintsValue)
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(int Cursor READ Cursor WRITE SetCursor)
    Q_PROPERTY(QString Hint READ Hint WRITE SetHint)
    Q_PROPERTY(bool ShowHint READ ShowHint WRITE SetShowHint)
    Q_PROPERTY(bool ParentShowHint READ ParentShowHint WRITE SetParentShowHint)
    Q_PROPERTY(QMenu* PopupMenu READ PopupMenu WRITE SetPopupMenu)
    Q_PROPERTY(TDragMode DragMode READ DragMode WRITE SetDragMode)
    Q_PROPERTY(TDragKind DragKind READ DragKind WRITE SetDragKind)
    Q_PROPERTY(int DragCursor READ DragCursor WRITE SetDragCursor)
    Q_PROPERTY(qlonglong Tag READ TagValue WRITE SetTagValue)

public:
    enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
    Q_ENUM(TAlign)
    enum TAnchorKind { akLeft = 0x1, akTop = 0x2, akRight = 0x4, akBottom = 0x8 };
    Q_DECLARE_FLAGS(TAnchors, TAnchorKind)
    Q_FLAG(TAnchors)
    enum TDragMode { dmManual, dmAutomatic };
    Q_ENUM(TDragMode)
    enum TDragKind { dkDrag, dkDock };
    Q_ENUM(TDragKind)

    explicit TControl(QWidget* parent = nullptr);
    ~TControl() override;

    int Left() const { return x(); }
    int Top() const { return y(); }
    int Width() const { return width(); }
    int Height() const { return height(); }
    void SetLeft(int value);
    void SetTop(int value);
    void SetWidth(int value);
    void SetHeight(int value);
    // The one way bounds change: AutoSize asks CanAutoSize, Constraints limit the size, and a new
    // size (not a move) calls Resize unless the control is loading.
    virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);

    virtual int ClientWidth() const { return width(); }
    virtual int ClientHeight() const { return height(); }
    virtual TRect ClientRect() const { return TRect{0, 0, ClientWidth(), ClientHeight()}; }

    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign value);
    TAnchors Anchors() const { return FAnchors; }
    // The distances to the anchored sides are measured now, and again whenever the control is
    // placed other than by its parent's layout.
    void SetAnchors(TAnchors value);
    TSizeConstraints& Constraints() { return FConstraints; }
    const TSizeConstraints& Constraints() const { return FConstraints; }
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool value);

    // Visible is the control's own flag: true for a control that has not been hidden, also while
    // its parent is not on screen.
    bool Visible() const;
    void SetVisible(bool value);
    bool Enabled() const;
    void SetEnabled(bool value);
    QWidget* Parent() const { return parentWidget(); }
    void SetParent(QWidget* value);

    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor value);
    QString Hint() const { return FHint; }
    void SetHint(const QString& value) { FHint = value; }
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool value);
    bool ParentShowHint() const { return FParentShowHint; }
    void SetParentShowHint(bool value) { FParentShowHint = value; }
    TPopupMenu* PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(TPopupMenu* value) { FPopupMenu = value; }

    TDragMode DragMode() const { return FDragMode; }
    void SetDragMode(TDragMode value) { FDragMode = value; }
    TDragKind DragKind() const { return FDragKind; }
    void SetDragKind(TDragKind value) { FDragKind = value; }
    TCursor DragCursor() const { return FDragCursor; }
    void SetDragCursor(TCursor value) { FDragCursor = value; }
    // Starts dragging this control; runs until the drop (Qt's drag loop).
    void BeginDrag();

    TControlStyle ControlStyle() const { return FControlStyle; }
    void SetControlStyle(TControlStyle value) { FControlStyle = value; }

    void Invalidate() { update(); }  // paint at the next chance
    void Update() { repaint(); }     // paint now

    bool BindEvent(const QString& eventName, const QString& handlerName, TForm& form) override;

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TNotifyEvent OnResize;
    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;
    TContextPopupEvent OnContextPopup;
    TDragDropEvent OnDragDrop;
    TDragOverEvent OnDragOver;
    TEndDragEvent OnEndDrag;
    TStartDragEvent OnStartDrag;
    TEndDragEvent OnEndDock;
    TStartDockEvent OnStartDock;

protected:
    // With AutoSize on, proposes the size the control wants; false keeps the requested size.
    virtual bool CanAutoSize(int& NewWidth, int& NewHeight);
    // Called after the size changed (not while loading); raises OnResize.
    virtual void Resize();
    virtual void Click();
    virtual void DblClick();
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseMove(TShiftState Shift, int X, int Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);

    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dragLeaveEvent(QDragLeaveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    friend class TParentLayout;

    qlonglong TagValue() const { return Tag(); }
    void SetTagValue(qlonglong value) { SetTag(static_cast<intptr_t>(value)); }
    TSizeConstraintsValue ConstraintsValue() const { return FConstraints.Value(); }
    void SetConstraintsValue(const TSizeConstraintsValue& value) { FConstraints.Assign(value); }

    bool EffectiveShowHint() const;
    // Sets the geometry and reports a new size once; fromLayout keeps the anchor distances.
    void ApplyBounds(int ALeft, int ATop, int AWidth, int AHeight, bool fromLayout);
    void NoteSize();
    void MeasureAnchors();
    QRect AnchoredBounds(QSize parentSize);
    void RequestAlign();
    void WatchParent();

    struct TAnchorRules
    {
        bool Valid = false;
        QSize OriginParent;  // parent size the distances refer to
        QRect Origin;        // bounds at that parent size
        QSize LastParent;    // parent size at the last measure or layout
        QRect Expected;      // bounds last measured or laid out
    };

    TAlign FAlign = alNone;
    TAnchors FAnchors = TAnchors(akLeft) | akTop;
    TAnchorRules FAnchorRules;
    TSizeConstraints FConstraints;
    bool FAutoSize = false;
    TCursor FCursor = crDefault;
    QString FHint;
    bool FShowHint = false;
    bool FParentShowHint = true;
    QPointer<TPopupMenu> FPopupMenu;
    TDragMode FDragMode = dmManual;
    TDragKind FDragKind = dkDrag;
    TCursor FDragCursor = crDrag;
    TControlStyle FControlStyle = TControlStyle(csCaptureMouse) | csClickEvents | csSetCaption | csDoubleClicks;

    QSize FReportedSize;        // the size Resize was last called (or skipped while loading) for
    bool FInLayout = false;     // bounds set by the parent's alignment or anchors
    bool FClicked = false;      // left button went down inside
    bool FDragPending = false;  // automatic drag may start once the mouse moves far enough
    QPoint FDragStart;
    QPointer<QObject> FDragSource;  // the control being dragged over this one
};
Q_DECLARE_OPERATORS_FOR_FLAGS(TControl::TAnchors)

using TAlign = TControl::TAlign;
using TAnchorKind = TControl::TAnchorKind;
using TAnchors = TControl::TAnchors;
using TDragMode = TControl::TDragMode;
using TDragKind = TControl::TDragKind;
inline constexpr TAlign alNone = TControl::alNone;
inline constexpr TAlign alTop = TControl::alTop;
inline constexpr TAlign alBottom = TControl::alBottom;
inline constexpr TAlign alLeft = TControl::alLeft;
inline constexpr TAlign alRight = TControl::alRight;
inline constexpr TAlign alClient = TControl::alClient;
inline constexpr TAlign alCustom = TControl::alCustom;
inline constexpr TAnchorKind akLeft = TControl::akLeft;
inline constexpr TAnchorKind akTop = TControl::akTop;
inline constexpr TAnchorKind akRight = TControl::akRight;
inline constexpr TAnchorKind akBottom = TControl::akBottom;
inline constexpr TDragMode dmManual = TControl::dmManual;
inline constexpr TDragMode dmAutomatic = TControl::dmAutomatic;
inline constexpr TDragKind dkDrag = TControl::dkDrag;
inline constexpr TDragKind dkDock = TControl::dkDock;

// Lays out the aligned and anchored controls on parent for its present size. Runs by itself when
// the parent is resized; call it after resizing a hidden parent to have the children follow at once.
void AlignControls(QWidget* parent);

// A control without a window of its own: it paints onto its parent's surface, over what the parent
// and the controls beneath it have drawn.
class TGraphicControl : public TControl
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
