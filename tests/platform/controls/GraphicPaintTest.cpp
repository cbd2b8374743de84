#include "ControlsTestMain.h"
#include "Probes.h"

#include "Bitmap.h"
#include "Canvas.h"

#include <QPainter>
#include <QPicture>
#include <QWidget>

using namespace Vorlane;

namespace {

// A plain widget that paints one solid rectangle over its whole area.
class TSolidWidget : public QWidget
{
public:
    TSolidWidget(QWidget* parent, QColor color) : QWidget(parent), FColor(color) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), FColor);
    }

private:
    QColor FColor;
};

const QColor WindowColor(200, 210, 220);
const QColor ParentColor(10, 20, 30);
const QColor SiblingColor(250, 0, 5);
const QColor OwnColor(0, 255, 0);

} // namespace

class GraphicPaintTest : public QObject
{
    Q_OBJECT

private slots:
    void copyRectGivesWhatLiesBeneath_data();
    void copyRectGivesWhatLiesBeneath();
};

void GraphicPaintTest::copyRectGivesWhatLiesBeneath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("parentFills");
    for (const char* path : {"backing store", "grab", "picture"}) {
        QTest::addRow("%s, parent fills its background", path) << QString::fromLatin1(path) << true;
        QTest::addRow("%s, parent shows the window", path) << QString::fromLatin1(path) << false;
    }
}

// The control reads back, through CopyRect of its client rectangle during Paint, exactly what its
// parent and the sibling beneath it drew there, then covers it with its own colour.
void GraphicPaintTest::copyRectGivesWhatLiesBeneath()
{
    QFETCH(QString, path);
    QFETCH(bool, parentFills);

    QWidget window;
    window.resize(200, 150);
    QPalette wp = window.palette();
    wp.setColor(QPalette::Window, WindowColor);
    window.setPalette(wp);

    QWidget parent(&window);
    parent.setGeometry(7, 9, 120, 100);
    QPalette pp = parent.palette();
    pp.setColor(QPalette::Window, ParentColor);
    parent.setPalette(pp);
    parent.setAutoFillBackground(parentFills);

    TSolidWidget sibling(&parent, SiblingColor);
    sibling.setGeometry(20, 10, 30, 30);
    TProbeControl control(&parent);
    control.SetBounds(5, 5, 60, 50);
    TSolidWidget above(&parent, Qt::blue); // above the control: never part of what lies beneath
    above.setGeometry(0, 0, 8, 8);

    QImage seen;
    int paints = 0;
    control.Painter = [&] {
        ++paints;
        TBitmap bitmap;
        bitmap.SetSize(control.ClientWidth(), control.ClientHeight());
        bitmap.Canvas()->CopyRect(bitmap.Canvas()->ClipRect(), control.Canvas(), control.ClientRect());
        seen = bitmap.Image().convertToFormat(QImage::Format_RGB32);
        control.Canvas()->Brush()->SetColor(FromQColor(OwnColor));
        control.Canvas()->FillRect(control.ClientRect());
    };

    QImage expected(60, 50, QImage::Format_RGB32);
    expected.fill(parentFills ? ParentColor : WindowColor);
    QPainter(&expected).fillRect(QRect(15, 5, 30, 30), SiblingColor);

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    if (path == QLatin1String("backing store")) {
        // Twice: the second paint must not see the first one's own colour.
        control.Update();
        control.Update();
    } else if (path == QLatin1String("grab")) {
        const QImage shot = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(QColor(shot.pixel(7 + 30, 9 + 30)), OwnColor);
    } else {
        // A device that is not an image: the control renders what lies beneath on its own.
        QPicture picture;
        parent.render(&picture);
        QImage replay(120, 100, QImage::Format_RGB32);
        replay.fill(Qt::black);
        QPainter(&replay).drawPicture(0, 0, picture);
        QCOMPARE(QColor(replay.pixel(30, 30)), OwnColor);
    }
    QVERIFY(paints > 0);
    QCOMPARE(seen.size(), expected.size());
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            if (seen.pixel(x, y) != expected.pixel(x, y))
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2): expected %3, got %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(QColor(expected.pixel(x, y)).name(), QColor(seen.pixel(x, y)).name())));
}

VORLANE_CONTROLS_TEST_MAIN(GraphicPaintTest)
#include "GraphicPaintTest.moc"
