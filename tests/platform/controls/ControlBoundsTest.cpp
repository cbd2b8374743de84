#include "ControlsTestMain.h"
#include "Probes.h"

#include "Exception.h"
#include "Form.h"

#include <QRegularExpression>
#include <QWidget>

using namespace Vorlane;

class ControlBoundsTest : public QObject
{
    Q_OBJECT

private slots:
    void autoSizeAsksCanAutoSize();
    void constraintsLimitEveryWayOfSizing();
    void constraintsPropertyWritesAllFourOrNone_data();
    void constraintsPropertyWritesAllFourOrNone();
    void resizeOncePerRealChange();
    void anchorsFollowParent_data();
    void anchorsFollowParent();
    void anchorsFollowHiddenParentPlacedLater();
    void alignFillsParentInOrder();
};

void ControlBoundsTest::autoSizeAsksCanAutoSize()
{
    TProbeControl c;
    int asked = 0;
    c.AutoSizer = [&](int& w, int& h) {
        ++asked;
        w = 30;
        h = 20;
        return true;
    };
    c.SetBounds(1, 2, 100, 90);
    QCOMPARE(asked, 0);
    QCOMPARE(c.geometry(), QRect(1, 2, 100, 90));

    // Turning AutoSize on applies the bounds again at once.
    c.SetAutoSize(true);
    QCOMPARE(asked, 1);
    QCOMPARE(c.geometry(), QRect(1, 2, 30, 20));

    c.SetWidth(200);
    QCOMPARE(c.geometry(), QRect(1, 2, 30, 20));

    // A refusal keeps the requested size.
    c.AutoSizer = [&](int& w, int& h) {
        w = h = 1;
        return false;
    };
    c.SetBounds(5, 6, 70, 60);
    QCOMPARE(c.geometry(), QRect(5, 6, 70, 60));
}

void ControlBoundsTest::constraintsLimitEveryWayOfSizing()
{
    QWidget parent;
    TProbeControl c(&parent);
    c.SetBounds(0, 0, 100, 100);
    const int before = c.Resizes;

    // A new minimum above the present width sizes the control now, with one Resize.
    c.Constraints().SetMinWidth(120);
    QCOMPARE(c.Width(), 120);
    QCOMPARE(c.Resizes, before + 1);

    c.Constraints().SetMaxHeight(40);
    QCOMPARE(c.Height(), 40);
    c.SetBounds(0, 0, 10, 500);
    QCOMPARE(c.size(), QSize(120, 40));

    // What CanAutoSize proposes is limited too.
    c.AutoSizer = [](int& w, int& h) {
        w = 1000;
        h = 1;
        return true;
    };
    c.SetAutoSize(true);
    QCOMPARE(c.size(), QSize(1000, 1));
    c.Constraints().SetMaxWidth(300);
    QCOMPARE(c.size(), QSize(300, 1));
    c.SetAutoSize(false);

    // A maximum below the minimum takes the minimum down with it; 0 lifts a limit.
    c.Constraints().SetMaxWidth(50);
    QCOMPARE(c.Constraints().MinWidth(), 50);
    QCOMPARE(c.Constraints().MaxWidth(), 50);
    c.Constraints().SetMaxWidth(0);
    c.Constraints().SetMaxHeight(0);
    c.SetBounds(0, 0, 400, 400);
    QCOMPARE(c.size(), QSize(400, 400));

    // Negative limits are refused and change nothing.
    QVERIFY_THROWS_EXCEPTION(Exception, c.Constraints().SetMinHeight(-1));
    QCOMPARE(c.Constraints().MinHeight(), 0);
    QCOMPARE(c.size(), QSize(400, 400));
}

void ControlBoundsTest::constraintsPropertyWritesAllFourOrNone_data()
{
    QTest::addColumn<TSizeConstraintsValue>("written");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QSize>("size"); // of the 100 x 100 control afterwards

    QTest::newRow("all four") << TSizeConstraintsValue{120, 30, 300, 90} << true << QSize(120, 90);
    QTest::newRow("zero lifts every limit") << TSizeConstraintsValue{} << true << QSize(100, 100);
    QTest::newRow("maximum equal to minimum") << TSizeConstraintsValue{50, 60, 50, 60} << true << QSize(50, 60);
    QTest::newRow("negative minimum") << TSizeConstraintsValue{-1, 0, 0, 0} << false << QSize(100, 100);
    QTest::newRow("negative maximum") << TSizeConstraintsValue{0, 0, 0, -5} << false << QSize(100, 100);
    QTest::newRow("too large") << TSizeConstraintsValue{0, QWIDGETSIZE_MAX + 1, 0, 0} << false << QSize(100, 100);
    QTest::newRow("maximum width below minimum") << TSizeConstraintsValue{200, 0, 150, 0} << false << QSize(100, 100);
    QTest::newRow("maximum height below minimum") << TSizeConstraintsValue{0, 200, 0, 150} << false << QSize(100, 100);
}

// Through the meta-object, as setProperty, a form reader or a property editor reach it.
void ControlBoundsTest::constraintsPropertyWritesAllFourOrNone()
{
    QFETCH(TSizeConstraintsValue, written);
    QFETCH(bool, accepted);
    QFETCH(QSize, size);

    QCOMPARE(QMetaType::fromName("Vorlane::TSizeConstraintsValue"), QMetaType::fromType<TSizeConstraintsValue>());
    QWidget parent;
    parent.resize(400, 400);
    TProbeControl c(&parent);
    c.SetBounds(0, 0, 100, 100);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    c.Constraints().SetMinWidth(10);
    c.Constraints().SetMaxHeight(400);
    const TSizeConstraintsValue before{10, 0, 0, 400};
    QCOMPARE(c.property("Constraints").value<TSizeConstraintsValue>(), before);
    const int resizes = c.Resizes;

    if (accepted) {
        QVERIFY(c.setProperty("Constraints", QVariant::fromValue(written)));
        QCOMPARE(c.Constraints().Value(), written);
        // One change, so the control is sized once for all four.
        QCOMPARE(c.Resizes, resizes + (size != QSize(100, 100) ? 1 : 0));
    } else {
        // Refused with a warning, never an exception through Qt's property system.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Constraints not changed")));
        QVERIFY(c.setProperty("Constraints", QVariant::fromValue(written)));
        QCOMPARE(c.property("Constraints").value<TSizeConstraintsValue>(), before);
        QCOMPARE(c.Resizes, resizes);
    }
    QCOMPARE(c.size(), size);
}

void ControlBoundsTest::resizeOncePerRealChange()
{
    QWidget parent;
    parent.resize(400, 300);
    TProbeControl c(&parent);
    c.SetBounds(0, 0, 50, 50);
    c.Resizes = 0;

    c.SetBounds(10, 10, 50, 50); // a move
    c.SetLeft(20);
    QCOMPARE(c.Resizes, 0);
    c.SetWidth(60);
    c.SetHeight(70);
    QCOMPARE(c.Resizes, 2);
    c.SetBounds(20, 10, 60, 70); // nothing new
    QCOMPARE(c.Resizes, 2);

    // Shown: a size change made by Qt itself arrives once, whether by resize() or setGeometry().
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    c.Resizes = 0;
    c.resize(80, 90);
    c.setGeometry(5, 5, 81, 90);
    c.setGeometry(6, 6, 81, 90);
    QCOMPARE(c.Resizes, 2);
    c.SetBounds(6, 6, 82, 91);
    QCOMPARE(c.Resizes, 3);

    // A hidden control resized by Qt is told when it shows, once.
    c.hide();
    c.resize(30, 30);
    c.show();
    QCOMPARE(c.Resizes, 4);
    QTest::qWait(10);
    QCOMPARE(c.Resizes, 4);

    // Not while loading, and not afterwards for what happened during it.
    {
        TLoadingScope scope(&parent);
        c.SetBounds(0, 0, 11, 12);
        c.resize(13, 14);
        QCOMPARE(c.Resizes, 4);
    }
    QCOMPARE(c.Resizes, 4);
    c.SetWidth(15);
    QCOMPARE(c.Resizes, 5);
}

void ControlBoundsTest::anchorsFollowParent_data()
{
    QTest::addColumn<int>("anchors");
    QTest::addColumn<QRect>("grown"); // parent 200 x 100 -> 300 x 160

    // The control sits at (10, 20), 50 x 30: 140 from the right edge, 50 from the bottom.
    QTest::newRow("left top") << int(akLeft | akTop) << QRect(10, 20, 50, 30);
    QTest::newRow("all four sides") << int(akLeft | akTop | akRight | akBottom) << QRect(10, 20, 150, 90);
    QTest::newRow("right bottom") << int(akRight | akBottom) << QRect(110, 80, 50, 30);
    // Neither side of a direction: the centre keeps its share, 35/200 across and 35/100 down.
    QTest::newRow("left right") << int(akLeft | akRight) << QRect(10, 41, 150, 30);
    QTest::newRow("top bottom") << int(akTop | akBottom) << QRect(27, 20, 50, 90);
    QTest::newRow("none") << 0 << QRect(27, 41, 50, 30);
}

void ControlBoundsTest::anchorsFollowParent()
{
    QFETCH(int, anchors);
    QFETCH(QRect, grown);

    QWidget parent;
    parent.resize(200, 100);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    TProbeControl c(&parent);
    c.show();
    c.SetBounds(10, 20, 50, 30);
    c.SetAnchors(TAnchors(anchors));
    c.Resizes = 0;

    parent.resize(300, 160);
    QCOMPARE(c.geometry(), grown);
    QCOMPARE(c.Resizes, grown.size() == QSize(50, 30) ? 0 : 1);

    // The distances come from where the control was placed, not from the last layout.
    parent.resize(100, 30);
    parent.resize(200, 100);
    QCOMPARE(c.geometry(), QRect(10, 20, 50, 30));

    // Placing it anew measures anew.
    c.SetBounds(0, 0, 100, 50);
    parent.resize(300, 160);
    const bool sized = TAnchors(anchors) == (akLeft | akTop | akRight | akBottom);
    if (sized)
        QCOMPARE(c.geometry(), QRect(0, 0, 200, 110));
}

void ControlBoundsTest::anchorsFollowHiddenParentPlacedLater()
{
    // As a form description does it: the form gets its size, the control its anchors and then its
    // place, all before anything shows.
    TForm form;
    form.SetClientWidth(690);
    form.SetClientHeight(439);
    TProbeControl c(&form);
    c.SetAnchors(TAnchors(akLeft) | akTop | akRight | akBottom);
    c.setGeometry(143, 8, 529, 425);

    form.SetClientWidth(790);
    QCOMPARE(c.geometry(), QRect(143, 8, 629, 425));
    form.resize(700, 539);
    AlignControls(&form);
    QCOMPARE(c.geometry(), QRect(143, 8, 539, 525));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.resize(690, 439);
    QCOMPARE(c.geometry(), QRect(143, 8, 529, 425));
}

void ControlBoundsTest::alignFillsParentInOrder()
{
    QWidget parent;
    parent.resize(200, 100);
    TProbeControl top(&parent), top2(&parent), bottom(&parent), right(&parent), client(&parent), custom(&parent);
    auto* leaving = new TProbeControl(&parent); // the left one, deleted at the end
    TProbeControl& left = *leaving;
    top.SetBounds(0, 50, 10, 10);
    top2.SetBounds(0, 0, 10, 5); // higher up, so first from the top
    bottom.SetBounds(0, 0, 10, 20);
    left.SetBounds(0, 0, 30, 10);
    right.SetBounds(0, 0, 40, 10);
    custom.SetBounds(3, 4, 5, 6);
    top2.SetAlign(alTop);
    top.SetAlign(alTop);
    bottom.SetAlign(alBottom);
    left.SetAlign(alLeft);
    right.SetAlign(alRight);
    client.SetAlign(alClient);
    custom.SetAlign(alCustom);

    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    QCOMPARE(top2.geometry(), QRect(0, 0, 200, 5));
    QCOMPARE(top.geometry(), QRect(0, 5, 200, 10));
    QCOMPARE(bottom.geometry(), QRect(0, 80, 200, 20));
    QCOMPARE(left.geometry(), QRect(0, 15, 30, 65));
    QCOMPARE(right.geometry(), QRect(160, 15, 40, 65));
    QCOMPARE(client.geometry(), QRect(30, 15, 130, 65));
    QCOMPARE(custom.geometry(), QRect(3, 4, 5, 6));

    parent.resize(300, 200);
    QCOMPARE(bottom.geometry(), QRect(0, 180, 300, 20));
    QCOMPARE(client.geometry(), QRect(30, 15, 230, 165));

    // An aligned control that changes size moves its neighbours.
    top.SetHeight(30);
    QCOMPARE(client.geometry(), QRect(30, 35, 230, 145));
    top.SetVisible(false);
    QCOMPARE(client.geometry(), QRect(30, 5, 230, 175));
    delete leaving;
    QTRY_COMPARE(client.geometry(), QRect(0, 5, 260, 175));
}

VORLANE_CONTROLS_TEST_MAIN(ControlBoundsTest)
#include "ControlBoundsTest.moc"
