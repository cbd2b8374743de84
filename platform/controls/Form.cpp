/*
 * Runs a top-level window and the loading of its components. Events enter through event(), which
 * hands queued messages to WndProc and the rest to QWidget, whose virtual handlers raise most of
 * the form's notifications. A TLoadingScope collects components and marks them as loading, then
 * binds their named handlers and calls Loaded() in creation order. Live scopes share one list, so
 * they can nest, and a destroyed component can be struck from each of them.
 */
#include "Form.h"

#include "Application.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <exception>

namespace Vorlane {

namespace {

// A message queued by PostMessage.
class TPostedMessage : public QEvent
{
public:
    static QEvent::Type Kind()
    {
        // The type is registered once, on first use. DispatchEvent relies on it being unique when
        // it casts an event to TPostedMessage.
        static const auto kind = static_cast<QEvent::Type>(QEvent::registerEventType());
        return kind;
    }
    TPostedMessage(unsigned msg, intptr_t w, intptr_t l) : QEvent(Kind()), Message{msg, w, l, 0} {}
    TMessage Message;
};

} // namespace

TForm::TForm(QWidget* parent) : QWidget(parent, Qt::Window), FConstraints(this)
{
    FConstraints.OnChange = [this] { AlignControls(this); };
    SetColor(clBtnFace);
}

TForm::~TForm()
{
    if (OnDestroy)
        OnDestroy(this);
}

void TForm::SetClientWidth(int value)
{
    resize(value, height());
    // Qt holds back the resize event of a hidden window until it is shown, so the controls are
    // aligned here directly.
    AlignControls(this);
}

void TForm::SetClientHeight(int value)
{
    resize(width(), value);
    AlignControls(this);
}

void TForm::SetColor(TColor value)
{
    FColor = value;
    QPalette p = palette();
    p.setColor(QPalette::Window, ToQColor(value));
    setPalette(p);
}

intptr_t TForm::Perform(unsigned Msg, intptr_t WParam, intptr_t LParam)
{
    // Result starts at 0, which is what the caller gets if WndProc leaves it alone.
    TMessage m{Msg, WParam, LParam, 0};
    WndProc(m);
    return m.Result;
}

bool TForm::PostMessage(unsigned Msg, intptr_t WParam, intptr_t LParam)
{
    if (ComponentState() & csDestroying)
        return false;
    // Qt takes ownership of the event and deletes it after delivery. A Result set by WndProc is
    // lost with it.
    QCoreApplication::postEvent(this, new TPostedMessage(Msg, WParam, LParam));
    return true;
}

void TForm::WndProc(TMessage& Message)
{
    if (OnMessage)
        OnMessage(Message.Msg, Message.WParam, Message.LParam);
}

void TForm::DoCreate()
{
    if (OnCreate)
        OnCreate(this);
}

bool TForm::BindEvent(const QString& eventName, const QString& handlerName, TForm& form)
{
    // The chain stops at the first name that matches. A match whose handler is missing or of
    // another type throws instead of returning false.
    return BindNamedEvent(eventName, "OnCreate", OnCreate, handlerName, form)
        || BindNamedEvent(eventName, "OnDestroy", OnDestroy, handlerName, form)
        || BindNamedEvent(eventName, "OnShow", OnShow, handlerName, form)
        || BindNamedEvent(eventName, "OnHide", OnHide, handlerName, form)
        || BindNamedEvent(eventName, "OnResize", OnResize, handlerName, form)
        || BindNamedEvent(eventName, "OnActivate", OnActivate, handlerName, form)
        || BindNamedEvent(eventName, "OnDeactivate", OnDeactivate, handlerName, form)
        || TComponent::BindEvent(eventName, handlerName, form);
}

void TForm::setVisible(bool visible)
{
    // Only the first showing places the form, before it becomes visible; shown again, it stays
    // where it was last moved.
    if (visible && !FPositioned && !isVisible()) {
        FPositioned = true;
        ApplyPosition();
    }
    QWidget::setVisible(visible);
}

void TForm::ApplyPosition()
{
    QRect area;
    switch (FPosition) {
    case poMainFormCenter:
    case poOwnerFormCenter:
        // Without another visible main form to centre on, the form is centred on the primary
        // screen.
        if (Application && Application->MainForm() && Application->MainForm() != this
            && Application->MainForm()->isVisible()) {
            area = Application->MainForm()->frameGeometry();
            break;
        }
        [[fallthrough]];
    case poScreenCenter:
        if (QScreen* s = QGuiApplication::primaryScreen())
            area = s->availableGeometry();
        break;
    case poDesktopCenter:
        if (QScreen* s = QGuiApplication::primaryScreen())
            area = s->availableVirtualGeometry();
        break;
    default: return;
    }
    if (area.isEmpty())
        return;
    // An 800 x 600 form in a 1920 x 1040 area at (0,0) goes to (560, 220). A form larger than the
    // area sticks out equally on opposite sides.
    move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
}

bool TForm::event(QEvent* e)
{
    // The form's handlers and its posted messages run below here: what they throw stops here.
    return DispatchReportingFailures(this, e, [&] { return DispatchEvent(e); });
}

bool TForm::DispatchEvent(QEvent* e)
{
    if (e->type() == TPostedMessage::Kind()) {
        WndProc(static_cast<TPostedMessage*>(e)->Message);
        return true;
    }
    switch (e->type()) {
    case QEvent::WindowActivate:
        if (OnActivate)
            OnActivate(this);
        break;
    case QEvent::WindowDeactivate:
        if (OnDeactivate)
            OnDeactivate(this);
        break;
    default: break;
    }
    // Activation events still reach QWidget after the handler; posted messages have returned
    // above.
    return QWidget::event(e);
}

void TForm::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (OnShow)
        OnShow(this);
}

void TForm::hideEvent(QHideEvent* e)
{
    QWidget::hideEvent(e);
    if (OnHide)
        OnHide(this);
}

void TForm::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    if (OnResize && !(ComponentState() & csLoading))
        OnResize(this);
}

void TForm::closeEvent(QCloseEvent* e)
{
    QWidget::closeEvent(e);
    // Closing the main form ends the program, whatever other windows are open.
    if (e->isAccepted() && Application && Application->MainForm() == this)
        Application->Terminate();
}

TForm* GetParentForm(const QWidget* control)
{
    // The search starts at the parent, so a form passed in does not find itself.
    for (QWidget* w = control ? control->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* form = dynamic_cast<TForm*>(w))
            return form;
    return nullptr;
}

// ---- Loading scope -----------------------------------------------------------------------------

namespace {
// Every scope alive, innermost last. Components created go to the innermost adopting one.
std::vector<TLoadingScope*> Scopes;
} // namespace

// Components already under Root are added here; those created later arrive through Adopt().
TLoadingScope::TLoadingScope(QWidget* Root) : FRoot(Root), FUncaught(std::uncaught_exceptions())
{
    if (Root) {
        if (auto* c = dynamic_cast<TComponent*>(Root))
            Add(c);
        for (QObject* o : Root->findChildren<QObject*>())
            if (auto* c = dynamic_cast<TComponent*>(o))
                Add(c);
    }
    Scopes.push_back(this);
}

TLoadingScope::~TLoadingScope() noexcept(false)
{
    // Unlists the scope on every way out, even when Finish() throws. Until then it stays listed,
    // so Forget() can still reach its components.
    struct TUnlist {
        TLoadingScope* Scope;
        ~TUnlist() { Scopes.erase(std::remove(Scopes.begin(), Scopes.end(), Scope), Scopes.end()); }
    } unlist{this};
    if (FFinished)
        return;
    // Compared with the count at construction, since a scope may be opened during another
    // unwinding: starting at 1, only 2 means that this scope is being left by an exception.
    if (std::uncaught_exceptions() > FUncaught)
        StopLoading(); // unwinding: no handlers, no Loaded()
    else
        Finish();
}

void TLoadingScope::Adopt(TComponent* component)
{
    // Scopes that have finished are passed over, so a component created in a Loaded() goes to an
    // outer scope or, without one, is not marked as loading.
    for (auto it = Scopes.rbegin(); it != Scopes.rend(); ++it)
        if ((*it)->FAdopting) {
            (*it)->Add(component);
            return;
        }
}

void TLoadingScope::Forget(TComponent* component)
{
    // Entries are nulled, not erased, to keep the indexes of a running Finish() valid.
    for (TLoadingScope* s : Scopes)
        std::replace(s->FComponents.begin(), s->FComponents.end(), component, static_cast<TComponent*>(nullptr));
}

void TLoadingScope::Add(TComponent* component)
{
    // A second entry would get Loaded() twice.
    if (std::find(FComponents.begin(), FComponents.end(), component) != FComponents.end())
        return;
    component->IncludeState(csLoading);
    FComponents.push_back(component);
}

void TLoadingScope::StopLoading()
{
    FAdopting = false;
    FFinished = true;
    for (TComponent* c : FComponents)
        if (c)
            c->ExcludeState(csLoading);
}

void TLoadingScope::Finish()
{
    if (FFinished)
        return;
    // Set before any handler runs: nothing is added to the list during the loops, and the
    // destructor does not finish again.
    FAdopting = false;
    FFinished = true;
    // Puts components found under the root and adopted ones into one creation order. Nulled
    // entries count as 0.
    std::stable_sort(FComponents.begin(), FComponents.end(), [](TComponent* a, TComponent* b) {
        return (a ? a->CreationOrder() : 0) < (b ? b->CreationOrder() : 0);
    });

    TForm* form = dynamic_cast<TForm*>(FRoot.data());
    if (!form && FRoot)
        form = GetParentForm(FRoot);
    // Every event is bound before the first Loaded(), so a bad binding means that none of them
    // runs.
    try {
        for (size_t i = 0; i < FComponents.size(); ++i)
            if (FComponents[i])
                BindEvents(FComponents[i], form);
    } catch (...) {
        StopLoading();
        throw;
    }

    // Indexing, not iterators: a Loaded() may destroy components, which Forget() clears here.
    for (size_t i = 0; i < FComponents.size(); ++i) {
        TComponent* c = FComponents[i];
        if (!c)
            continue;
        // Cleared one at a time: a component is out of loading in its own Loaded() while those
        // after it are still in it.
        c->ExcludeState(csLoading);
        try {
            c->Loaded();
        } catch (...) {
            StopLoading();
            throw;
        }
    }
}

void TLoadingScope::BindEvents(TComponent* component, TForm* form)
{
    QObject* object = component->AsQObject();
    if (!object)
        return;
    // Qt stores a property that the class does not declare as a dynamic one, which is how the
    // event names get here.
    for (const QByteArray& name : object->dynamicPropertyNames()) {
        // "OnClick" passes; "Only" fails on its lower-case third letter. The size test comes
        // first, so name[2] exists.
        if (name.size() < 3 || !name.startsWith("On") || !(name[2] >= 'A' && name[2] <= 'Z'))
            continue;
        const QString eventName = QString::fromLatin1(name);
        const QString handlerName = object->property(name.constData()).toString();
        if (handlerName.isEmpty())
            continue;
        const QString where = QStringLiteral("%1.%2 = %3").arg(component->Name(), eventName, handlerName);
        if (!form)
            throw Exception(where + QStringLiteral(": no form to find the handler on"));
        bool bound = false;
        try {
            bound = component->BindEvent(eventName, handlerName, *form);
        } catch (const Exception& e) {
            // Puts the place in front, as in "Button1.OnClick = Button1Click: ...". Exceptions of
            // other types pass through unchanged.
            throw Exception(where + QStringLiteral(": ") + e.Message());
        }
        if (!bound)
            throw Exception(where + QStringLiteral(": the component has no such event"));
    }
}

} // namespace Vorlane
