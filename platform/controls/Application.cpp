/*
 * Runs the program's forms and reports exceptions that escape event handlers. AddForm records each
 * form, Run shows the main one and enters the event loop, and the destructor deletes those that
 * remain. A caught exception passes through ReportCaught and Report to HandleException, which
 * calls OnException or shows a message box. While no application object exists, failures are
 * counted and logged instead.
 */
#include "Application.h"

#include "Exception.h"
#include "Form.h"

#include <QMessageBox>
#include <QMutex>

namespace Vorlane {

// Set for the lifetime of the TApplication object and null outside it; ReportCaughtException
// chooses its route by it.
TApplication* Application = nullptr;

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    Application = this;
    // The main form decides when the program ends (see TForm::closeEvent).
    setQuitOnLastWindowClosed(false);
}

TApplication::~TApplication()
{
    // Widgets must go before the QApplication base does. A form already deleted elsewhere reads as
    // null here, and deleting null does nothing.
    for (const QPointer<TForm>& form : FForms)
        delete form.data();
    if (Application == this)
        Application = nullptr;
}

void TApplication::Initialize()
{
}

void TApplication::AddForm(TForm* form)
{
    FForms.append(form);
    if (!FMainForm)
        FMainForm = form;
}

int TApplication::Run()
{
    if (!FMainForm)
        return 0;
    FMainForm->show();
    return exec();
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    // The last resort for a handler of a widget that does not catch at its own entry points.
    const QEvent::Type type = event->type();
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ReportCaught(receiver, std::current_exception(),
                     type == QEvent::Paint || type == QEvent::UpdateRequest || type == QEvent::UpdateLater);
    }
    // The failed handler had the event: nobody else is to handle it as well.
    event->accept();
    return true;
}

void TApplication::ReportCaught(QObject* receiver, const std::exception_ptr& error, bool duringPaint)
{
    if (!duringPaint) {
        Report(dynamic_cast<TObject*>(receiver), error);
        return;
    }
    // The receiver may be destroyed before the queued call runs; the pointer is then null and
    // HandleException names the application as sender. The captured exception_ptr keeps the
    // exception alive until then.
    QPointer<QObject> from(receiver);
    QMetaObject::invokeMethod(
        this, [this, from, error] { Report(dynamic_cast<TObject*>(from.data()), error); }, Qt::QueuedConnection);
}

namespace {

// Guards Unreported, which is why CaughtFailures returns a copy.
QMutex UnreportedLock;
TCaughtFailures Unreported;

} // namespace

void ReportCaughtException(QObject* receiver, const std::exception_ptr& error, bool duringPaint)
{
    if (Application) {
        Application->ReportCaught(receiver, error, duringPaint);
        return;
    }
    const QString name = receiver ? receiver->objectName() : QString();
    const QString message = ExceptionMessage(error);
    {
        const QMutexLocker lock(&UnreportedLock);
        ++Unreported.Count;
        Unreported.LastMessage = message;
    }
    qWarning("%s%s%s", qPrintable(name), name.isEmpty() ? "" : ": ", qPrintable(message));
}

TCaughtFailures CaughtFailures()
{
    const QMutexLocker lock(&UnreportedLock);
    return Unreported;
}

void TApplication::Report(TObject* Sender, const std::exception_ptr& error)
{
    try {
        // Rethrowing recovers the exception's type; one not derived from std::exception is wrapped
        // so that handlers still receive a std::exception.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        HandleException(Sender, e);
    } catch (...) {
        HandleException(Sender, Exception(ExceptionMessage(error)));
    }
}

void TApplication::HandleException(TObject* Sender, const std::exception& e)
{
    if (!OnException) {
        ShowException(e);
        return;
    }
    // A report that fails itself is shown plainly rather than let out of the event loop.
    try {
        OnException(Sender ? Sender : this, e);
    } catch (const std::exception& inner) {
        ShowException(inner);
    } catch (...) {
        ShowException(e);
    }
}

void TApplication::ShowException(const std::exception& e)
{
    QWidget* parent = activeWindow();
    // With no active window the main form is the parent; if that is gone too, the box opens
    // without one.
    if (!parent)
        parent = FMainForm;
    QMessageBox::critical(parent, applicationDisplayName(), ExceptionMessage(e));
}

} // namespace Vorlane
