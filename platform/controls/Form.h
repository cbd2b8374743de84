#pragma once

#include "Color.h"
#include "Component.h"
#include "Control.h"
#include "Exception.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <type_traits>
#include <vector>

namespace Vorlane {

// Sent to a form when the palette of a picture on it has changed, so it realises its palette again.
inline constexpr unsigned WM_QUERYNEWPALETTE = 0x030F;

struct TMessage {
    unsigned Msg = 0;
    intptr_t WParam = 0;
    intptr_t LParam = 0;
    intptr_t Result = 0;
};

template <class T> struct IsStdFunction : std::false_type {
};
template <class R, class... A> struct IsStdFunction<std::function<R(A...)>> : std::true_type {
};

// A top-level window holding controls. A form description (.ui compiled by uic) is read through
// ReadForm; its components name their event handlers, which the form registers by name first.
class TForm : public QWidget, public TComponent
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(int Left READ Left WRITE SetLeft)
    Q_PROPERTY(int Top READ Top WRITE SetTop)
    Q_PROPERTY(int ClientWidth READ ClientWidth WRITE SetClientWidth)
    Q_PROPERTY(int ClientHeight READ ClientHeight WRITE SetClientHeight)
    Q_PROPERTY(int Color READ Color WRITE SetColor)
    Q_PROPERTY(QFont Font READ Font WRITE SetFont)
    Q_PROPERTY(TPosition Position READ Position WRITE SetPosition)
    Q_PROPERTY(bool DoubleBuffered READ DoubleBuffered WRITE SetDoubleBuffered)
    Q_PROPERTY(bool ShowHint READ ShowHint WRITE SetShowHint)
    Q_PROPERTY(qlonglong Tag READ TagValue WRITE SetTagValue)

public:
    enum TPosition {
        poDesigned,
        poDefault,
        poDefaultPosOnly,
        poDefaultSizeOnly,
        poScreenCenter,
        poDesktopCenter,
        poMainFormCenter,
        poOwnerFormCenter
    };
    Q_ENUM(TPosition)

    explicit TForm(QWidget* parent = nullptr);
    ~TForm() override; // raises OnDestroy while the components still exist

    QString Caption() const { return windowTitle(); }
    void SetCaption(const QString& value) { setWindowTitle(value); }
    int Left() const { return x(); }
    int Top() const { return y(); }
    void SetLeft(int value) { move(value, y()); }
    void SetTop(int value) { move(x(), value); }
    // The client area; the controls on the form follow a new size at once.
    int ClientWidth() const { return width(); }
    int ClientHeight() const { return height(); }
    void SetClientWidth(int value);
    void SetClientHeight(int value);
    // The background; clBtnFace (the system button face) by default.
    TColor Color() const { return FColor; }
    void SetColor(TColor value);
    QFont Font() const { return font(); }
    void SetFont(const QFont& value) { setFont(value); }
    // Limits of the client area.
    TSizeConstraints& Constraints() { return FConstraints; }
    const TSizeConstraints& Constraints() const { return FConstraints; }
    // Where the form opens when it is first shown.
    TPosition Position() const { return FPosition; }
    void SetPosition(TPosition value) { FPosition = value; }
    // Kept for the form's users: Qt paints every window through an off-screen buffer already.
    bool DoubleBuffered() const { return FDoubleBuffered; }
    void SetDoubleBuffered(bool value) { FDoubleBuffered = value; }
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool value) { FShowHint = value; }

    // The window is the active one.
    bool Active() const { return isActiveWindow(); }
    // The native window exists.
    bool HandleAllocated() const { return testAttribute(Qt::WA_WState_Created); }
    // The native window, created if need be.
    WId Handle() const { return winId(); }

    // Handles the message now and gives its result.
    intptr_t Perform(unsigned Msg, intptr_t WParam, intptr_t LParam);
    // Queues the message; the event loop hands it to the form later. False once the form is going.
    bool PostMessage(unsigned Msg, intptr_t WParam, intptr_t LParam);
    // Sees every message the form handles (both kinds), for its users and tests.
    std::function<void(unsigned Msg, intptr_t WParam, intptr_t LParam)> OnMessage;

    void RegisterHandler(const QString& Name, TNotifyEvent Handler) { FHandlers[Name] = std::move(Handler); }
    // Written with enable_if rather than a requires-clause, so the header also compiles as C++17.
    template <class TEvent, std::enable_if_t<IsStdFunction<TEvent>::value, int> = 0>
    void RegisterHandler(const QString& Name, TEvent Handler)
    {
        FHandlers[Name] = std::move(Handler);
    }
    // The handler registered under Name; throws when there is none or it is of another type.
    template <class TEvent> TEvent Handler(const QString& Name) const
    {
        auto it = FHandlers.find(Name);
        if (it == FHandlers.end())
            throw Exception(QStringLiteral("the form has no handler \"%1\"").arg(Name));
        if (const TEvent* h = std::any_cast<TEvent>(&it->second))
            return *h;
        throw Exception(QStringLiteral("the handler \"%1\" does not fit this event").arg(Name));
    }

    // Reads a form description: every component is loading while setupUi runs, then the events
    // are bound, each component gets Loaded(), and OnCreate runs.
    template <class TUi> void ReadForm(TUi& Ui);

    bool BindEvent(const QString& eventName, const QString& handlerName, TForm& form) override;

    TNotifyEvent OnCreate;
    TNotifyEvent OnDestroy;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TNotifyEvent OnResize;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;

    void setVisible(bool visible) override;

protected:
    virtual void WndProc(TMessage& Message);
    virtual void DoCreate();

    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    qlonglong TagValue() const { return Tag(); }
    void SetTagValue(qlonglong value) { SetTag(static_cast<intptr_t>(value)); }
    void ApplyPosition();
    bool DispatchEvent(QEvent* e);

    std::map<QString, std::any> FHandlers;
    TColor FColor = clBtnFace;
    TSizeConstraints FConstraints;
    TPosition FPosition = poDesigned;
    bool FDoubleBuffered = false;
    bool FShowHint = false;
    bool FPositioned = false;
};

using TPosition = TForm::TPosition;
inline constexpr TPosition poDesigned = TForm::poDesigned;
inline constexpr TPosition poDefault = TForm::poDefault;
inline constexpr TPosition poDefaultPosOnly = TForm::poDefaultPosOnly;
inline constexpr TPosition poDefaultSizeOnly = TForm::poDefaultSizeOnly;
inline constexpr TPosition poScreenCenter = TForm::poScreenCenter;
inline constexpr TPosition poDesktopCenter = TForm::poDesktopCenter;
inline constexpr TPosition poMainFormCenter = TForm::poMainFormCenter;
inline constexpr TPosition poOwnerFormCenter = TForm::poOwnerFormCenter;

// The form a control sits on: the nearest TForm among its parents, nullptr when there is none.
TForm* GetParentForm(const QWidget* control);

// Binds target when eventName is name (see TComponent::BindEvent).
template <class TEvent>
bool BindNamedEvent(const QString& eventName, const char* name, TEvent& target, const QString& handlerName,
                    const TForm& form)
{
    if (eventName != QLatin1String(name))
        return false;
    target = form.Handler<TEvent>(handlerName);
    return true;
}

// While it lives, every component under the root widget and every component created is loading
// (csLoading). Finish() (or the end of the scope) binds the event properties that a form
// description gave ("OnClick" = "Button1Click") to the form's handlers, then clears csLoading and
// calls Loaded() on each component in the order they were created. A bad binding throws with the
// component, event and handler named; the components then stop loading without Loaded().
class TLoadingScope
{
public:
    explicit TLoadingScope(QWidget* Root);
    ~TLoadingScope() noexcept(false);
    TLoadingScope(const TLoadingScope&) = delete;
    TLoadingScope& operator=(const TLoadingScope&) = delete;

    void Finish();

    // Called by every component as it is created and destroyed.
    static void Adopt(TComponent* component);
    static void Forget(TComponent* component);

private:
    void Add(TComponent* component);
    void StopLoading();
    void BindEvents(TComponent* component, TForm* form);

    QPointer<QWidget> FRoot;
    std::vector<TComponent*> FComponents;
    bool FAdopting = true;
    bool FFinished = false;
    int FUncaught = 0;
};

template <class TUi> void TForm::ReadForm(TUi& Ui)
{
    {
        TLoadingScope scope(this);
        Ui.setupUi(this);
        scope.Finish();
    }
    DoCreate();
}

} // namespace Vorlane
