#pragma once

#include "Component.h"
#include "Cursor.h"
#include "SizeConstraints.h"
#include "Types.h"
#include "VorlaneExport.h"

#include <QFlags>
#include <QMenu>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <functional>

namespace Vorlane {

class TControl;

enum TControlStyleFlag {
    csAcceptsControls = 0x0001,
    csCaptureMouse = 0x0002,
    csClickEvents = 0x0004, // a press and release of the left button inside raises OnClick
    csSetCaption = 0x0008,
    csOpaque = 0x0010,
    csDoubleClicks = 0x0020, // a double click raises OnDblClick
    csFixedWidth = 0x0040,
    csFixedHeight = 0x0080,
    csReplicatable = 0x0100, // the control can be drawn as an image of itself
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
class VORLANE_EXPORT TDragObject : public TObject
{
public:
    ~TDragObject() override;
};

class VORLANE_EXPORT TDragDockObject : public TDragObject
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
using TDragOverEvent
    = std::function<void(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept)>;
// Target is nullptr when the drag was dropped nowhere that took it.
using TEndDragEvent = std::function<void(TObject* Sender, TObject* Target, int X, int Y)>;
using TStartDragEvent = std::function<void(TObject* Sender, TDragObject*& DragObject)>;
using TStartDockEvent = std::function<void(TObject* Sender, TDragDockObject*& DragObject)>;

// A visual component on a QWidget. Bounds, alignment and anchors work as for a control placed
// by hand on its parent: the parent's own Qt layout plays no part.
class VORLANE_EXPORT TControl : public QWidget, public TComponent
{
    Q_OBJECT
    Q_PROPERTY(int Left READ Left WRITE WriteLeft)
    Q_PROPERTY(int Top READ Top WRITE WriteTop)
    Q_PROPERTY(int Width READ Width WRITE WriteWidth)
    Q_PROPERTY(int Height READ Height WRITE WriteHeight)
    Q_PROPERTY(TAlign Align READ Align WRITE WriteAlign)
    Q_PROPERTY(TAnchors Anchors READ Anchors WRITE WriteAnchors)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE WriteAutoSize)
    Q_PROPERTY(TSizeConstraintsValue Constraints READ ConstraintsValue WRITE SetConstraintsValue)
    Q_PROPERTY(bool Visible READ Visible WRITE WriteVisible)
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

    void Invalidate() { update(); } // paint at the next chance
    void Update() { repaint(); }    // paint now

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
    // The property's write: a form description or setProperty must not get an exception, so a
    // refused value is reported through qWarning and changes nothing.
    void SetConstraintsValue(const TSizeConstraintsValue& value);

    bool EffectiveShowHint() const;
    bool DispatchEvent(QEvent* e);
    // The Q_PROPERTY writes that can resize or relay out, and so run handlers: the setters, with
    // what a handler throws handed to the application's report instead of Qt's property system.
    void WriteLeft(int value);
    void WriteTop(int value);
    void WriteWidth(int value);
    void WriteHeight(int value);
    void WriteAlign(TAlign value);
    void WriteAnchors(TAnchors value);
    void WriteAutoSize(bool value);
    void WriteVisible(bool value);
    // Sets the geometry and reports a new size once; fromLayout keeps the anchor distances.
    void ApplyBounds(int ALeft, int ATop, int AWidth, int AHeight, bool fromLayout);
    void NoteSize();
    void MeasureAnchors();
    QRect AnchoredBounds(QSize parentSize);
    void RequestAlign();
    void WatchParent();

    struct TAnchorRules {
        bool Valid = false;
        QSize OriginParent; // parent size the distances refer to
        QRect Origin;       // bounds at that parent size
        QSize LastParent;   // parent size at the last measure or layout
        QRect Expected;     // bounds last measured or laid out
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

    QSize FReportedSize;       // the size Resize was last called (or skipped while loading) for
    bool FInLayout = false;    // bounds set by the parent's alignment or anchors
    bool FClicked = false;     // left button went down inside
    bool FDragPending = false; // automatic drag may start once the mouse moves far enough
    QPoint FDragStart;
    QPointer<QObject> FDragSource; // the control being dragged over this one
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
VORLANE_EXPORT void AlignControls(QWidget* parent);

} // namespace Vorlane
