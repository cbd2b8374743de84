#pragma once

#include "Component.h"
#include "Form.h"

#include <QApplication>
#include <QEvent>
#include <QList>
#include <QPointer>

#include <cstdint>
#include <exception>
#include <functional>

namespace Vorlane {

// The program: one per process, reachable as Application. Every event goes through it, so an
// exception that escapes an event handler is reported here and the event loop goes on.
class TApplication : public QApplication, public TComponent
{
    Q_OBJECT

public:
    TApplication(int& argc, char** argv);
    ~TApplication() override; // destroys the forms it created

    void Initialize();
    // Creates a form of class F into ref; the first form created becomes the main form.
    template <class F> void CreateForm(F*& ref);
    // Shows the main form and runs the event loop until it closes; gives the exit code.
    int Run();
    void Terminate() { quit(); }
    void ProcessMessages() { processEvents(); }

    TForm* MainForm() const { return FMainForm; }
    QString Title() const { return applicationDisplayName(); }
    void SetTitle(const QString& value) { setApplicationDisplayName(value); }

    // The default report: OnException when assigned, otherwise a message box with the message.
    void HandleException(TObject* Sender, const std::exception& e);
    // A message box with the exception's message.
    void ShowException(const std::exception& e);
    std::function<void(TObject* Sender, const std::exception& E)> OnException;

    bool notify(QObject* receiver, QEvent* event) override;

    // The report for an exception caught where Qt called into the program: HandleException with
    // the receiver as Sender. One caught in the middle of a paint is reported once the event loop
    // is back at its top, since a message box opened there would paint into the window again.
    void ReportCaught(QObject* receiver, const std::exception_ptr& error, bool duringPaint);

private:
    void AddForm(TForm* form);
    void Report(TObject* Sender, const std::exception_ptr& error);

    QPointer<TForm> FMainForm;
    QList<QPointer<TForm>> FForms;
};

extern TApplication* Application;

// Every place where Qt calls into the program's handlers (an event of a control or form, a timer,
// a property write from a form description) catches what they throw and hands it here, so that
// no exception unwinds through Qt's frames: to the application object's report, or without one
// (a plain QApplication) to qWarning.
void ReportCaughtException(QObject* receiver, const std::exception_ptr& error, bool duringPaint = false);

// What ReportCaughtException was handed with no application object to report it: how many so
// far and the last one's message, so a program without one (the command line) can tell that a
// paint failed (memory for what lies beneath that could not be had, say) from one that drew.
struct TCaughtFailures {
    uint64_t Count = 0;
    QString LastMessage;
};
TCaughtFailures CaughtFailures();

// Runs body, code that Qt called into (a property write from a form description, setProperty or
// an animation; a timer's signal), and reports what it throws instead of letting it out.
template <class Body> void ReportingFailures(QObject* receiver, Body&& body)
{
    try {
        body();
    } catch (...) {
        ReportCaughtException(receiver, std::current_exception());
    }
}

// Runs dispatch(), the event handling of one of the program's own widgets or forms: what a
// handler throws goes to the report (after the paint, for one that failed in a paint), and the
// failed event counts as handled.
template <class Dispatch> bool DispatchReportingFailures(QObject* receiver, QEvent* e, Dispatch&& dispatch)
{
    try {
        return dispatch();
    } catch (...) {
        ReportCaughtException(receiver, std::current_exception(), e->type() == QEvent::Paint);
    }
    e->accept();
    return true;
}

template <class F> void TApplication::CreateForm(F*& ref)
{
    ref = new F();
    AddForm(ref);
}

} // namespace Vorlane
