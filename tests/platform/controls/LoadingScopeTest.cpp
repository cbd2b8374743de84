/*
 * Checks what components go through while a form is being loaded: the order of calls, the binding
 * of events to handler names, and the state left behind when loading fails. One test fills a whole
 * form from a generated description, the others open a TLoadingScope by hand. Where names are
 * bound, the handlers are registered first, the properties are set during loading, and its end
 * reports a name that does not fit. The probes note the calls they get in a string list for
 * comparison.
 */
#include "ControlsTestMain.h"
#include "Probes.h"

#include "CheckBox.h"
#include "Exception.h"
#include "Form.h"
#include "Timer.h"
#include "ui_ProbeForm.h"

using namespace Vorlane;

namespace {

// A form read from ProbeForm.ui, recording its handlers' calls.
class TProbeForm : public TForm
{
public:
    TProbeForm()
    {
        // These registrations must precede ReadForm, since the handler names in the description
        // are resolved while it runs; FormCreate is even called before it returns.
        RegisterHandler(QStringLiteral("FormCreate"), [this](TObject*) { Log << QStringLiteral("Form.OnCreate"); });
        RegisterHandler(QStringLiteral("ProbeClick"), [this](TObject* sender) { Clicked << sender; });
        RegisterHandler(QStringLiteral("CheckBox1Click"), [this](TObject*) { ++CheckClicks; });
        RegisterHandler(QStringLiteral("Timer1Timer"), [](TObject*) {});
        // The probes are created inside ReadForm, too early for a test to set their own Log, so
        // they write through this shared pointer.
        TProbeControl::SharedLog = &Log;
        ReadForm(Ui);
        // Reset so that probes made later by other tests do not write to this form's list.
        TProbeControl::SharedLog = nullptr;
    }

    Ui::ProbeForm Ui;
    QStringList Log;
    QList<TObject*> Clicked;
    int CheckClicks = 0;
};

} // namespace

class LoadingScopeTest : public QObject
{
    Q_OBJECT

private slots:
    void formDescriptionLoadsInOrder();
    void badEventBindingNamesIt_data();
    void badEventBindingNamesIt();
    void failureInsideScopeEndsLoadingWithoutLoaded();
};

void LoadingScopeTest::formDescriptionLoadsInOrder()
{
    TProbeForm form;

    // Properties arrive while loading, Loaded follows in creation order with loading over, and
    // OnCreate comes last. Sizes set while loading call no Resize.
    const QStringList expected{
        QStringLiteral("Probe1.Angle loading"), QStringLiteral("Probe2.Angle loading"), QStringLiteral("Probe1.Loaded"),
        QStringLiteral("Probe2.Loaded"),        QStringLiteral("Form.OnCreate"),
    };
    // An entry "Probe1.Loaded loading" would mean that csLoading was still set when Loaded ran, so
    // the plain text checks the flag as well as the order.
    QCOMPARE(form.Log, expected);

    // Every custom property reached its setter.
    QCOMPARE(form.Caption(), QStringLiteral("Probe form"));
    QCOMPARE(form.Ui.Probe1->Angle(), 12.5);
    QCOMPARE(form.Ui.Probe1->Anchors(), akLeft | akTop | akRight | akBottom);
    QCOMPARE(form.Ui.Probe1->Cursor(), crHandPoint);
    QCOMPARE(form.Ui.Probe1->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(form.Ui.Probe2->Align(), alBottom);
    QCOMPARE(form.Ui.Probe2->geometry(), QRect(0, 160, 300, 40));
    QVERIFY(form.Ui.CheckBox1->Checked());
    QCOMPARE(form.Ui.CheckBox1->Caption(), QStringLiteral("Center"));
    QVERIFY(!form.Ui.Timer1->Enabled());
    QCOMPARE(form.Ui.Timer1->Interval(), 250);
    QVERIFY(bool(form.Ui.Timer1->OnTimer));
    for (TComponent* c :
         std::initializer_list<TComponent*>{&form, form.Ui.Probe1, form.Ui.Probe2, form.Ui.CheckBox1, form.Ui.Timer1})
        QVERIFY(!(c->ComponentState() & csLoading));
    QCOMPARE(form.Ui.Probe1->Owner(), static_cast<TComponent*>(&form));

    // The check box was checked while loading without a click; its handler is bound now.
    QCOMPARE(form.CheckClicks, 0);
    // The same setter counts as a click once loading is over, so the zero above comes from loading
    // and not from an unbound event.
    form.Ui.CheckBox1->SetChecked(false);
    QCOMPARE(form.CheckClicks, 1);

    // One handler serves two controls.
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTest::mouseClick(form.Ui.Probe1, Qt::LeftButton);
    QTest::mouseClick(form.Ui.Probe2, Qt::LeftButton);
    QCOMPARE(form.Clicked, (QList<TObject*>{form.Ui.Probe1, form.Ui.Probe2}));

    // The anchors were measured against the form's size when they were read.
    form.resize(400, 250);
    // The client area grows from 300 x 200 to 400 x 250. Anchored on all four sides, the probe
    // keeps its corner at (10, 20) and takes up the extra 100 and 50, going from 100 x 50 to 200 x
    // 100.
    QCOMPARE(form.Ui.Probe1->geometry(), QRect(10, 20, 200, 100));
}

void LoadingScopeTest::badEventBindingNamesIt_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("handler");
    QTest::addColumn<QString>("message"); // empty: binds

    QTest::newRow("notify handler") << "OnClick"
                                    << "Click"
                                    << "";
    QTest::newRow("mouse handler") << "OnMouseDown"
                                   << "Mouse"
                                   << "";
    QTest::newRow("unknown handler") << "OnClick"
                                     << "Clik"
                                     << "Probe9.OnClick = Clik: the form has no handler \"Clik\"";
    QTest::newRow("unknown event") << "OnClack"
                                   << "Click"
                                   << "Probe9.OnClack = Click: the component has no such event";
    QTest::newRow("handler of another type")
        << "OnMouseDown"
        << "Click"
        << "Probe9.OnMouseDown = Click: the handler \"Click\" does not fit this event";
}

void LoadingScopeTest::badEventBindingNamesIt()
{
    QFETCH(QString, event);
    QFETCH(QString, handler);
    QFETCH(QString, message);

    TForm form;
    int clicks = 0, downs = 0;
    form.RegisterHandler(QStringLiteral("Click"), [&](TObject*) { ++clicks; });
    form.RegisterHandler<TMouseEvent>(QStringLiteral("Mouse"),
                                      [&](TObject*, TMouseButton, TShiftState, int, int) { ++downs; });
    QStringList log;
    auto* probe = new TProbeControl(&form);
    probe->Log = &log;
    probe->SetName(QStringLiteral("Probe9"));

    TLoadingScope scope(&form);
    // Setting the event by name raises nothing here; a name that does not fit comes to light in
    // Finish.
    probe->setProperty(event.toLatin1().constData(), handler);
    if (message.isEmpty()) {
        scope.Finish();
        QCOMPARE(log, QStringList{QStringLiteral("Probe9.Loaded")});
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTest::mouseClick(probe, Qt::LeftButton);
        // Both handlers are registered in every row but just one is bound, so the sum is 1 for
        // either event.
        QCOMPARE(clicks + downs, 1);
        return;
    }
    try {
        scope.Finish();
        QFAIL("no error");
    } catch (const Exception& e) {
        QCOMPARE(e.Message(), message);
    }
    // The failed Finish has ended loading although the scope object is still alive, and Loaded was
    // not called for the probe.
    QVERIFY(!(probe->ComponentState() & csLoading));
    QVERIFY(log.isEmpty());
}

void LoadingScopeTest::failureInsideScopeEndsLoadingWithoutLoaded()
{
    TForm form;
    QStringList log;
    // Declared outside the try block because the form owns the probe, which therefore outlives the
    // scope and can be examined after the throw.
    TProbeControl* probe = nullptr;
    try {
        TLoadingScope scope(&form);
        probe = new TProbeControl(&form);
        probe->Log = &log;
        QVERIFY(probe->ComponentState() & csLoading);
        throw Exception(QStringLiteral("bad description"));
    } catch (const Exception&) {
    }
    QVERIFY(!(probe->ComponentState() & csLoading));
    QVERIFY(log.isEmpty());
}

VORLANE_CONTROLS_TEST_MAIN(LoadingScopeTest)
#include "LoadingScopeTest.moc"
