// Drawing a document bounded in time and in dashes: the timed drawing gives the very pixels of
// Qt's renderer drawn straight onto the painter, stops once past its time, and a dashed stroke
// counts the dashes it is cut into.

#include "DrawingCost.h"
#include "Exception.h"
#include "Metafile.h"
#include "TimedDrawing.h"

#include <QBuffer>
#include <QPainter>
#include <QSvgRenderer>
#include <QTest>

using namespace Vorlane;

class SvgDrawingTest : public QObject
{
    Q_OBJECT

private slots:
    void timedDrawingGivesThePixelsOfTheRendererItself();
    void aDrawingPastItsTimeStopsAndIsRefused();
    void aDashedStrokeCountsItsLengthOverItsPattern();
};

namespace {

QByteArray Svg(const QByteArray& body, int width = 64, int height = 48)
{
    return "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='"
        + QByteArray::number(width) + "' height='" + QByteArray::number(height) + "'>" + body + "</svg>";
}

// What the renderer draws of the document on a painter that already has a transform, a clip, an
// opacity and its own pen and font, as a paint event's painter may.
QImage Drawn(const QByteArray& document, bool timed)
{
    QSvgRenderer renderer(document);
    QImage image(80, 60, QImage::Format_RGB32);
    image.fill(0xFF405060u);
    QPainter painter(&image);
    painter.translate(7, 5);
    painter.setClipRect(QRect(2, 1, 60, 45));
    painter.setPen(QPen(Qt::yellow, 3));
    painter.setFont(QFont(QStringLiteral("Sans"), 9));
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(0, 0, 64, 48);
    if (timed)
        RenderBefore(renderer, painter, bounds, std::chrono::steady_clock::now() + std::chrono::hours(1));
    else
        renderer.render(&painter, bounds);
    painter.end();
    return image;
}

} // namespace

void SvgDrawingTest::timedDrawingGivesThePixelsOfTheRendererItself()
{
    QImage pixels(3, 2, QImage::Format_ARGB32);
    pixels.fill(qRgba(200, 30, 90, 140));
    pixels.setPixel(1, 1, qRgba(10, 220, 40, 255));
    QByteArray tiny;
    QBuffer buffer(&tiny);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(pixels.save(&buffer, "PNG"));
    const QByteArray documents[] = {
        Svg("<rect x='3.5' y='2.25' width='40' height='30' fill='#c33' stroke='#036' stroke-width='2.5'/>"),
        Svg("<defs><linearGradient id='g' x1='0' x2='1'><stop offset='0' stop-color='#f80'/>"
            "<stop offset='1' stop-color='#08f' stop-opacity='0.3'/></linearGradient>"
            "<radialGradient id='r' cx='0.5' cy='0.5' r='0.5'><stop offset='0' stop-color='#fff'/><stop offset='1' "
            "stop-color='#000'/>"
            "</radialGradient></defs><ellipse cx='30' cy='20' rx='25' ry='15' fill='url(#g)'/>"
            "<circle cx='50' cy='35' r='10' fill='url(#r)' opacity='0.7'/>"),
        Svg("<g transform='rotate(17 32 24) scale(1.3)' opacity='0.6'><path d='M5 5 C 20 40, 40 -10, 55 30 Z' "
            "fill='#3a3' fill-rule='evenodd' stroke='#000' stroke-dasharray='3 2' stroke-linejoin='round'/>"
            "<polyline points='1,40 10,30 20,44 30,28' fill='none' stroke='#f0f' stroke-width='3' "
            "stroke-linecap='square'/><polygon points='40,5 60,10 50,25' fill='#fc0' fill-opacity='0.5'/></g>"),
        Svg("<defs><clipPath id='c'><circle cx='30' cy='24' r='18'/></clipPath></defs>"
            "<g clip-path='url(#c)'><rect width='64' height='48' fill='#09c'/><line x1='0' y1='0' x2='64' y2='48' "
            "stroke='#fff' stroke-width='4'/></g><rect x='40' y='30' width='20' height='15' fill='#a0a'/>"),
        Svg("<text x='4' y='20' font-size='14' fill='#123'>Turn</text>"
            "<text x='6' y='40' font-family='serif' font-size='11' font-style='italic' fill='#a52' "
            "opacity='0.8'>and turn</text><text x='30' y='30' font-size='12' text-decoration='underline' "
            "fill='#06c' fill-opacity='0.5'>under</text>"),
        Svg("<image x='10' y='8' width='30' height='20' xlink:href='data:image/png;base64," + tiny.toBase64()
            + "'/><image x='40' y='20' width='7.5' height='9.25' xlink:href='data:image/png;base64," + tiny.toBase64()
            + "'/>"),
        Svg("<g id='a'><rect width='6' height='6' fill='#c60'/></g><use xlink:href='#a' x='10' y='10'/>"
            "<use xlink:href='#a' transform='translate(30 20) rotate(30)'/>"),
    };
    for (const QByteArray& document : documents) {
        const QImage direct = Drawn(document, false);
        QVERIFY2(direct != Drawn(QByteArray(Svg("")), false), document.constData());
        QVERIFY2(Drawn(document, true) == direct, document.constData());
    }
}

void SvgDrawingTest::aDrawingPastItsTimeStopsAndIsRefused()
{
    // Past its time before the first call: nothing is drawn.
    const QByteArray document = Svg("<rect width='64' height='48' fill='#c33'/>");
    QSvgRenderer renderer(document);
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(0xFF000000u);
    {
        QPainter painter(&image);
        QVERIFY(!RenderBefore(renderer, painter, QRectF(0, 0, 64, 48),
                              std::chrono::steady_clock::now() - std::chrono::seconds(1)));
    }
    QCOMPARE(image.pixel(10, 10), 0xFF000000u);

    // A document of many large fills, through the metafile, with a short time for the test: it
    // stops between elements, and the painter has what was drawn before.
    SetSvgDrawingTime(std::chrono::milliseconds(50));
    TMetafile metafile;
    metafile.LoadFromData(
        Svg(QByteArray("<rect width='2000' height='2000' fill='#0a0' fill-opacity='0.5'/>").repeated(100000), 2000,
            2000),
        QStringLiteral("slow.svg"));
    QImage large(2000, 2000, QImage::Format_RGB32);
    large.fill(0xFF000000u);
    QString message;
    try {
        QPainter painter(&large);
        metafile.Draw(painter, QRect(0, 0, 2000, 2000));
    } catch (const EInvalidGraphic& e) {
        message = e.Message();
    }
    SetSvgDrawingTime(std::chrono::milliseconds(0));
    QCOMPARE(message, QStringLiteral("Picture file \"slow.svg\" took longer than 0.05 s to draw"));
    QVERIFY(large.pixel(1000, 1000) != 0xFF000000u);
    QCOMPARE(SvgDrawingTime(), DefaultSvgDrawingTime);
}

// Worked by hand: a dash pattern in user units (the pen's width does not change it), its length
// over the stroke's, each dash begun counted; a solid or unstroked line none.
void SvgDrawingTest::aDashedStrokeCountsItsLengthOverItsPattern()
{
    const struct {
        const char* body;
        int64_t dashes;
    } rows[] = {
        {"<line x1='0' y1='0' x2='100' y2='0' stroke='#000' stroke-width='2' stroke-dasharray='4 6'/>", 10},
        {"<line x1='0' y1='0' x2='100' y2='0' stroke='#000' stroke-width='5' stroke-dasharray='4 6'/>", 10},
        {"<line x1='0' y1='0' x2='105' y2='0' stroke='#000' stroke-dasharray='4 6'/>", 11},
        {"<g transform='scale(3)'><line x1='0' y1='0' x2='100' y2='0' stroke='#000' stroke-dasharray='4 6'/></g>", 10},
        {"<rect width='10' height='10' fill='none' stroke='#000' stroke-dasharray='1'/>", 20},
        {"<polyline points='0,0 30,40 30,0' fill='none' stroke='#000' stroke-dasharray='5'/>", 9},
        {"<line x1='0' y1='0' x2='100' y2='0' stroke='#000'/>", 0},
        {"<line x1='0' y1='0' x2='100' y2='0' stroke-dasharray='1'/>", 0},
        {"<g id='d'><line x1='0' y1='0' x2='10' y2='0' stroke='#000' stroke-dasharray='1'/></g>"
         "<use xlink:href='#d'/><use xlink:href='#d'/>",
         15},
    };
    for (const auto& row : rows) {
        QSvgRenderer renderer(Svg(row.body, 200, 200));
        QVERIFY2(renderer.isValid(), row.body);
        QCOMPARE(DashSegments(renderer, QSize(200, 200)), row.dashes);
    }
}

QTEST_MAIN(SvgDrawingTest)
#include "SvgDrawingTest.moc"
