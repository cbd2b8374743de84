#include "Application.h"

#include "Exception.h"
#include "Form.h"

#include <QMessageBox>

TApplication* Application = nullptr;

TApplication::TApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
    Application = this;
    // The main form decides when the program ends (see TForm::closeEvent).
    setQuitOnLastWindowClosed(false);
}

TApplication::~TApplication()
{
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
    const QEvent::Type type = event->type();
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        // A message box opened in the middle of painting a window would paint into it again:
        // a failed paint is reported once the event loop is back at its top.
        if (type == QEvent::Paint || type == QEvent::UpdateRequest || type == QEvent::UpdateLater) {
            QPointer<QObject> from(receiver);
            QMetaObject::invokeMethod(
                this, [this, from, error] { Report(dynamic_cast<TObject*>(from.data()), error); },
                Qt::QueuedConnection);
        } else {
            Report(dynamic_cast<TObject*>(receiver), error);
        }
    }
    // The failed handler had the event: nobody else is to handle it as well.
    event->accept();
    return true;
}

void TApplication::Report(TObject* Sender, const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        HandleException(Sender, e);
    } catch (...) {
        HandleException(Sender, Exception(QStringLiteral("Unknown error")));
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
    QString message;
    if (auto* own = dynamic_cast<const Exception*>(&e))
        message = own->Message();
    else
        message = QString::fromUtf8(e.what());
    QWidget* parent = activeWindow();
    if (!parent)
        parent = FMainForm;
    QMessageBox::critical(parent, applicationDisplayName(), message);
}
