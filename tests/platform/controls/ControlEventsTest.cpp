/*
 * Sends made-up mouse and context-menu events to a probe control and compares what its handlers
 * record with the expected sequence. QtTest runs init and cleanup around each test slot, so each
 * test gets a new window, a new control and an empty log. The handlers set in init append to that
 * shared log, so one list comparison checks both which handlers ran and in what order.
 */
#include "ControlsTestMain.h"
#include "Probes.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QWidget>

using namespace Vorlane;

class ControlEventsTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void mouseEventsInOrder();
    void contextPopupShowsMenuUnlessHandled();
    void popupMenuPropertyTakesOnlyMenus();
    void automaticDragStartsAfterMovingFarEnough();

private:
    QWidget* FParent = nullptr;
    TProbeControl* FControl = nullptr;
    QStringList FLog;
};

void ControlEventsTest::init()
{
    FParent = new QWidget;
    FParent->resize(200, 200);
    FControl = new TProbeControl(FParent);
    FControl->SetBounds(10, 10, 100, 100);
    FLog.clear();
    auto button = [](TMouseButton b) { return b == mbLeft ? "L" : b == mbRight ? "R" : "M"; };
    FControl->OnClick = [this](TObject*) { FLog << QStringLiteral("Click"); };
    FControl->OnDblClick = [this](TObject*) { FLog << QStringLiteral("DblClick"); };
    // The two-string arg fills %1 and %2 in one pass, and the later calls fill the coordinates. A
    // second press at (1, 2) reads "Down L double 1,2", a plain one "Down L 1,2".
    FControl->OnMouseDown = [this, button](TObject*, TMouseButton b, TShiftState s, int x, int y) {
        FLog << QStringLiteral("Down %1%2 %3,%4").arg(button(b), s & ssDouble ? " double" : "").arg(x).arg(y);
    };
    FControl->OnMouseUp = [this, button](TObject*, TMouseButton b, TShiftState, int x, int y) {
        FLog << QStringLiteral("Up %1 %2,%3").arg(button(b)).arg(x).arg(y);
    };
    FParent->show();
    // A failure here makes QtTest skip the test function, so no test runs against a window that
    // was never exposed.
    QVERIFY(QTest::qWaitForWindowExposed(FParent));
}

void ControlEventsTest::cleanup()
{
    // The control is a child of this widget and goes with it. Both pointers dangle until the next
    // init sets them again.
    delete FParent;
}

void ControlEventsTest::mouseEventsInOrder()
{
    QTest::mouseClick(FControl, Qt::LeftButton, Qt::NoModifier, QPoint(5, 6));
    // The click is raised during the release, before the mouse-up handler runs.
    QCOMPARE(FLog, (QStringList{"Down L 5,6", "Click", "Up L 5,6"}));

    // A right click is no click.
    FLog.clear();
    QTest::mouseClick(FControl, Qt::RightButton, Qt::NoModifier, QPoint(7, 8));
    QCOMPARE(FLog, (QStringList{"Down R 7,8", "Up R 7,8"}));

    // The second press of a double click raises the double click, not another click. (Qt gives
    // press, release, double click, release.)
    FLog.clear();
    QTest::mouseClick(FControl, Qt::LeftButton, Qt::NoModifier, QPoint(1, 2));
    QTest::mouseDClick(FControl, Qt::LeftButton, Qt::NoModifier, QPoint(1, 2));
    // The double click brings no release of its own, so it is sent separately.
    QTest::mouseRelease(FControl, Qt::LeftButton, Qt::NoModifier, QPoint(1, 2));
    QCOMPARE(FLog, (QStringList{"Down L 1,2", "Click", "Up L 1,2", "DblClick", "Down L double 1,2", "Up L 1,2"}));

    // Released outside: no click.
    FLog.clear();
    QTest::mousePress(FControl, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    // The control is 100 wide, so x = 150 lies outside it. The release still reaches the control
    // and is logged with its real coordinates; only the click is left out.
    QTest::mouseRelease(FControl, Qt::LeftButton, Qt::NoModifier, QPoint(150, 50));
    QCOMPARE(FLog, (QStringList{"Down L 50,50", "Up L 150,50"}));
}

void ControlEventsTest::contextPopupShowsMenuUnlessHandled()
{
    QMenu menu;
    menu.addAction(QStringLiteral("Open"));
    FControl->SetPopupMenu(&menu);
    TPoint asked{};
    bool handle = true;
    // Captures locals by reference, so it must not run after this test returns. The handle
    // variable is true for the first event, which keeps the menu closed, and false for the second.
    FControl->OnContextPopup = [&](TObject*, TPoint pos, bool& handled) {
        asked = pos;
        handled = handle;
    };

    QContextMenuEvent first(QContextMenuEvent::Mouse, QPoint(20, 30), FControl->mapToGlobal(QPoint(20, 30)));
    QApplication::sendEvent(FControl, &first);
    QCOMPARE(asked, (TPoint{20, 30}));
    QVERIFY(!menu.isVisible());

    handle = false;
    QContextMenuEvent second(QContextMenuEvent::Keyboard, QPoint(0, 0), FControl->mapToGlobal(QPoint(0, 0)));
    QApplication::sendEvent(FControl, &second);
    // A keyboard request has no mouse position: the handler is given (-1, -1), although the event
    // carries (0, 0).
    QCOMPARE(asked, (TPoint{-1, -1}));
    // The menu must open without blocking, since sendEvent has to return before this check is
    // reached.
    QTRY_VERIFY(menu.isVisible());
    menu.close();
}

// As a form reader or property editor sets it: a QObject* that must be a menu.
void ControlEventsTest::popupMenuPropertyTakesOnlyMenus()
{
    auto* menu = new QMenu;
    // The cast makes the variant hold a QObject* and not a QMenu*, so the property has to find out
    // for itself that the object is a menu.
    QVERIFY(FControl->setProperty("PopupMenu", QVariant::fromValue(static_cast<QObject*>(menu))));
    QCOMPARE(FControl->PopupMenu(), menu);

    QObject notAMenu;
    QVERIFY(!FControl->setProperty("PopupMenu", QVariant::fromValue(&notAMenu)));
    // A refused value must leave the earlier menu in place.
    QCOMPARE(FControl->property("PopupMenu").value<QMenu*>(), menu);

    // The control does not own the menu, and forgets it when it goes.
    delete menu;
    QCOMPARE(FControl->property("PopupMenu").value<QMenu*>(), nullptr);
}

void ControlEventsTest::automaticDragStartsAfterMovingFarEnough()
{
    FControl->SetDragMode(dmAutomatic);
    FControl->OnStartDrag = [this](TObject*, TDragObject*&) { FLog << QStringLiteral("StartDrag"); };
    FControl->OnEndDrag = [this](TObject*, TObject* target, int, int) {
        // Qt's offscreen platform drops nowhere.
        FLog << QStringLiteral("EndDrag %1").arg(target ? "on a target" : "nowhere");
    };
    const int far = QApplication::startDragDistance();
    QTest::mousePress(FControl, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    // Half the distance must not start a drag. With a distance of 10 this moves from x = 10 to 15,
    // and the next move, to 20, covers exactly the distance and does.
    QTest::mouseMove(FControl, QPoint(10 + far / 2, 10));
    QCOMPARE(FLog, QStringList{"Down L 10,10"});
    // Built by hand so that it states that the left button is held during the move.
    QMouseEvent move(QEvent::MouseMove, QPointF(10 + far, 10), FControl->mapToGlobal(QPointF(10 + far, 10)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(FControl, &move);
    QTest::mouseRelease(FControl, Qt::LeftButton, Qt::NoModifier, QPoint(10 + far, 10));
    // A drag is no click.
    QCOMPARE(FLog,
             (QStringList{"Down L 10,10", "StartDrag", "EndDrag nowhere", QStringLiteral("Up L %1,10").arg(10 + far)}));
}

// Supplies main. The .moc include after it is needed because the Q_OBJECT class is declared in
// this source file.
VORLANE_CONTROLS_TEST_MAIN(ControlEventsTest)
#include "ControlEventsTest.moc"
