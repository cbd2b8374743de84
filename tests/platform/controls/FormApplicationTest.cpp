/*
 * Runs forms, buttons, timers and the application object through a live event loop to check
 * message delivery, parent lookup, window state, exception reports and the main loop. All tests
 * share the one object behind Application. A test that sets OnException captures its own locals by
 * reference, so it must reset the handler before it returns; the message box test also depends on
 * no handler being set.
 */
#include "ControlsTestMain.h"
#include "Probes.h"

#include "Button.h"
#include "Exception.h"
#include "Form.h"
#include "Timer.h"

#include <QMessageBox>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>

#include <tuple>
#include <vector>

using namespace Vorlane;

class FormApplicationTest : public QObject
{
    Q_OBJECT

private slots:
    void paletteMessageSentAtOnceOrPosted();
    void parentFormIsNearestFormAbove();
    void windowHandleAndActivity();
    void settingsApplyWhenShown();
    void exceptionFromHandlerIsReportedAndLoopGoesOn();
    void exceptionFromPaintIsReportedAfterThePaint();
    void defaultReportIsMessageBox();
    void firstFormIsMainAndEndsRun();
};

void FormApplicationTest::paletteMessageSentAtOnceOrPosted()
{
    TForm form;
    std::vector<std::tuple<unsigned, intptr_t, intptr_t>> seen;
    form.OnMessage = [&](unsigned msg, intptr_t w, intptr_t l) { seen.emplace_back(msg, w, l); };

    // Perform calls the handler before it returns, so the message is seen without running the
    // event loop.
    QCOMPARE(form.Perform(WM_QUERYNEWPALETTE, 0, 0), intptr_t(0));
    QCOMPARE(seen.size(), size_t(1));
    QCOMPARE(std::get<0>(seen[0]), WM_QUERYNEWPALETTE);

    QVERIFY(form.PostMessage(WM_QUERYNEWPALETTE, 0, 0));
    QCOMPARE(seen.size(), size_t(1)); // only through the event loop
    QCoreApplication::processEvents();
    QCOMPARE(seen.size(), size_t(2));
    QCOMPARE(seen[1], std::make_tuple(WM_QUERYNEWPALETTE, intptr_t(0), intptr_t(0)));
    QCoreApplication::processEvents();
    // A second pass through the loop adds nothing: a posted message is delivered once.
    QCOMPARE(seen.size(), size_t(2));

    // A message still queued when its form goes is dropped.
    auto* gone = new TForm;
    bool late = false;
    gone->OnMessage = [&](unsigned, intptr_t, intptr_t) { late = true; };
    gone->PostMessage(WM_QUERYNEWPALETTE, 0, 0);
    delete gone;
    QCoreApplication::processEvents();
    QVERIFY(!late);
}

void FormApplicationTest::parentFormIsNearestFormAbove()
{
    TForm outer;
    // Children on the stack are declared after their parent so that they are destroyed first. A
    // parent destroyed first would try to delete them itself.
    QWidget panel(&outer);
    TProbeControl onPanel(&panel);
    // The panel between them is no form, so the search has to go past it.
    QCOMPARE(GetParentForm(&onPanel), &outer);

    QWidget plain;
    TProbeControl onPlain(&plain);
    QCOMPARE(GetParentForm(&onPlain), static_cast<TForm*>(nullptr));
    QCOMPARE(GetParentForm(nullptr), static_cast<TForm*>(nullptr));
}

void FormApplicationTest::windowHandleAndActivity()
{
    TForm form;
    // The native window is expected only once the form is shown.
    QVERIFY(!form.HandleAllocated());
    QVERIFY(!form.Active());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(form.HandleAllocated());
    QVERIFY(form.Handle() != 0);
    form.activateWindow();
    // Activation is up to the window system and may come later, so the test waits for it.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QVERIFY(form.Active());
}

void FormApplicationTest::settingsApplyWhenShown()
{
    TForm form;
    form.SetClientWidth(300);
    form.SetClientHeight(200);
    form.SetLeft(3);
    form.SetTop(4);
    form.SetPosition(poDesktopCenter);
    form.Constraints().SetMinHeight(250);
    // The new minimum raises the height from 200 to 250 at once, before the form is shown.
    QCOMPARE(form.ClientHeight(), 250);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    const QRect desk = QGuiApplication::primaryScreen()->availableVirtualGeometry();
    // Centring overrides the left and top set above and uses the raised height. On a desktop of
    // 800 by 600 at (0, 0) the form would stand at (250, 175).
    QCOMPARE(form.pos(), QPoint(desk.x() + (desk.width() - 300) / 2, desk.y() + (desk.height() - 250) / 2));
    QCOMPARE(QColor(form.grab().toImage().pixel(150, 100)), ToQColor(clBtnFace));

    // Placed where it was put when it opens as designed.
    TForm designed;
    designed.SetLeft(30);
    designed.SetTop(40);
    designed.show();
    QVERIFY(QTest::qWaitForWindowExposed(&designed));
    QCOMPARE(designed.pos(), QPoint(30, 40));
}

void FormApplicationTest::exceptionFromHandlerIsReportedAndLoopGoesOn()
{
    TForm form;
    TButton button(&form);
    button.setGeometry(0, 0, 80, 25);
    TTimer timer(&form);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    QStringList reports;
    QList<TObject*> senders;
    Application->OnException = [&](TObject* sender, const std::exception& e) {
        senders << sender;
        reports << QString::fromUtf8(e.what());
    };
    int clicks = 0;
    // Only the first click throws, so the second one shows that the button still works after a
    // failure.
    button.OnClick = [&](TObject*) {
        if (++clicks == 1)
            throw EInvalidGraphic(QStringLiteral("Unknown picture file extension (.xyz)"));
    };
    // The failed event counts as handled: it goes to nobody else.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), button.mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), button.mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&button, &press);
    // Sent directly because mouseClick returns nothing, while here both the result and the
    // accepted flag are checked. The click, and so the exception, comes with the release.
    QVERIFY(QApplication::sendEvent(&button, &release));
    QVERIFY(release.isAccepted());
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(clicks, 2);
    QCOMPARE(reports, QStringList{QStringLiteral("Unknown picture file extension (.xyz)")});
    // On an empty list value(0) gives null, so a missing report fails the comparison instead of
    // reading past the end.
    QCOMPARE(senders.value(0), static_cast<TObject*>(&button));

    // A timer whose handler always fails keeps firing, and each failure is reported.
    int ticks = 0;
    timer.OnTimer = [&](TObject*) {
        ++ticks;
        // A standard exception, not one of the library's own: the report must take these as well.
        throw std::runtime_error("tick");
    };
    timer.SetInterval(5);
    timer.SetEnabled(true);
    QTRY_VERIFY(ticks >= 3);
    // Stopped before the comparison so that ticks and reports can no longer change.
    timer.SetEnabled(false);
    QCOMPARE(reports.count(QStringLiteral("tick")), ticks);
    Application->OnException = nullptr;
}

void FormApplicationTest::exceptionFromPaintIsReportedAfterThePaint()
{
    TForm form;
    TProbeControl control(&form);
    control.SetBounds(0, 0, 50, 50);
    int paints = 0;
    bool inPaint = false;
    control.Painter = [&] {
        ++paints;
        if (paints == 1) {
            inPaint = true;
            // The throw leaves the painter at once, so a destructor has to clear the flag while
            // the stack unwinds.
            struct TLeave {
                bool& Flag;
                ~TLeave() { Flag = false; }
            } leave{inPaint};
            throw Exception(QStringLiteral("cannot draw"));
        }
    };
    QStringList reports;
    // Starts as true, so the final check passes only if the handler ran and found the flag
    // cleared.
    bool reportedInPaint = true;
    Application->OnException = [&](TObject* sender, const std::exception& e) {
        reportedInPaint = inPaint;
        // A failed comparison returns only from this lambda. The report is then not recorded, and
        // the wait below fails too.
        QCOMPARE(sender, static_cast<TObject*>(&control));
        reports << QString::fromUtf8(e.what());
    };
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTRY_COMPARE(reports, QStringList{QStringLiteral("cannot draw")});
    QVERIFY(!reportedInPaint);

    // Painting goes on.
    control.Update();
    QVERIFY(paints >= 2);
    Application->OnException = nullptr;
}

void FormApplicationTest::defaultReportIsMessageBox()
{
    TForm form;
    TButton button(&form);
    button.setGeometry(0, 0, 80, 25);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    button.OnClick = [](TObject*) { throw Exception(QStringLiteral("Picture is damaged")); };

    QString shown;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QTimer closer;
    closer.setInterval(5);
    // The click below does not return while the box is open, so the box has to be read and closed
    // from a timer that fires inside its modal loop. The timer must therefore be started before
    // the click. Ticks without a box do nothing.
    connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = box->text();
            icon = box->icon();
            box->close();
        }
    });
    closer.start();
    QTest::mouseClick(&button, Qt::LeftButton); // returns once the box is closed
    closer.stop();
    QCOMPARE(shown, QStringLiteral("Picture is damaged"));
    QCOMPARE(icon, QMessageBox::Critical);
}

void FormApplicationTest::firstFormIsMainAndEndsRun()
{
    TForm* first = nullptr;
    TForm* second = nullptr;
    Application->Initialize();
    Application->CreateForm(first);
    Application->CreateForm(second);
    QCOMPARE(Application->MainForm(), first);

    bool shownByRun = false;
    // Queued before Run, so it fires once the loop is going. The test never shows the first form
    // itself, so finding it visible proves that Run did.
    QTimer::singleShot(20, [&] {
        shownByRun = first->isVisible();
        // With a second window open, the loop cannot end merely because the last window was
        // closed.
        second->show();
        first->close(); // closing the main form ends the loop, the second form or not
    });
    // Blocks until the timer above closes the main form.
    QCOMPARE(Application->Run(), 0);
    QVERIFY(shownByRun);
}

VORLANE_CONTROLS_TEST_MAIN(FormApplicationTest)
#include "FormApplicationTest.moc"
