// Vorlane::Widget and TVorlane, given the same picture and settings, put the same pixels on the
// screen.

#include <Vorlane/PelkVorlane2.h>
#include <Vorlane/Widget.h>

#include "RasterImage.h"

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

using namespace Vorlane;

namespace {

using Vorlane::Widget;

// 24 x 16, opaque bands, a soft transparent corner and the bottom-left colour repeated inside,
// so keying, alpha and the rim all show.
QImage FixturePicture()
{
    QImage image(24, 16, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            QRgb c = qRgba(40 + 8 * x, 200 - 10 * y, (x * y) % 256, 255);
            if (x + y < 6)
                c = qRgba(250, 250, 20, 40 * (x + y));
            if ((x % 5 == 0 && y > 8) || (x == 0 && y == 15))
                c = qRgba(10, 130, 60, 255);  // the bottom-left colour
            image.setPixel(x, y, c);
        }
    return image;
}

struct Settings {
    const char* name;
    double angle;
    bool centered;
    Widget::FillMode fit;
    bool keyed;
    QColor blend;  // invalid: the widget's default, which follows the palette
    bool mapping;
    bool autoSize;
    bool inMemory;  // the widget gets the QImage, TVorlane the file
};

const Settings kSettings[] = {
    {"plain", 0, false, Widget::Pad, false, QColor(), false, false, false},
    {"turned", 30, false, Widget::Pad, false, QColor(), false, false, true},
    {"centred", 135, true, Widget::Pad, false, QColor(255, 0, 0), false, false, false},
    {"negative", -400.5, true, Widget::Pad, true, QColor(), false, false, true},
    {"stretched", 60, false, Widget::Stretch, false, QColor(0, 0, 0), false, false, true},
    {"shrunk", 45, true, Widget::PreserveAspectFit, false, QColor(), false, false, false},
    {"keyed", 90, true, Widget::Pad, true, QColor(10, 130, 60), false, false, true},
    {"mapped", 20, false, Widget::Pad, false, QColor(), true, false, true},
    {"autosized", 75, false, Widget::Pad, false, QColor(), false, true, false},
};

// The control shown the picture as the widget holds it: a raster image.
void GiveImage(TVorlane& control, const QImage& image)
{
    TRasterImage raster;
    raster.SetImage(image);
    TPicture picture;
    picture.SetGraphic(&raster);
    control.SetPicture(&picture);
}

void Mapping(int u, int v, float& x, float& y)
{
    // A shear with a hole: the hole's pixels stay transparent.
    x = x + 0.15f * float(v);
    y = y - 0.05f * float(u);
    if (u > 30 && u < 40 && v > 20 && v < 30)
        x = y = std::nanf("");
}

QWidget* Screen(QWidget& host, const QPoint& at)
{
    auto* screen = new QWidget(&host);
    QPalette palette = screen->palette();
    palette.setColor(QPalette::Window, QColor(70, 90, 160));
    screen->setPalette(palette);
    screen->setAutoFillBackground(true);
    screen->setGeometry(QRect(at, QSize(130, 100)));
    return screen;
}

TEST(TwoFaces, ShowTheSamePixelsForTheSameSettings)
{
    QTemporaryDir dir;
    const QImage picture = FixturePicture();
    const QString path = dir.filePath("fixture.png");
    ASSERT_TRUE(picture.save(path));

    for (const Settings& s : kSettings) {
        SCOPED_TRACE(s.name);
        QWidget host;
        host.resize(280, 100);
        QWidget* left = Screen(host, QPoint(0, 0));
        QWidget* right = Screen(host, QPoint(140, 0));
        const QRect place(12, 8, 90, 70);

        auto* widget = new Widget(left);
        widget->setGeometry(place);
        if (s.inMemory)
            widget->setImage(picture);
        else
            ASSERT_TRUE(widget->load(path)) << widget->errorString().toStdString();
        widget->setAngle(s.angle);
        widget->setCentered(s.centered);
        widget->setFillMode(s.fit);
        widget->setColorKeyed(s.keyed);
        if (s.blend.isValid())
            widget->setBlendColor(s.blend);
        if (s.mapping)
            widget->setMapping(Mapping);
        widget->setAutoSize(s.autoSize);

        auto* control = new TVorlane(right);
        control->setGeometry(place);
        control->Picture()->LoadFromFile(path);
        control->SetRotationAngle(s.angle);
        control->SetCenter(s.centered);
        control->SetStretch(s.fit == Widget::Stretch);
        control->SetProportional(s.fit == Widget::PreserveAspectFit);
        control->SetTransparent(s.keyed);
        control->SetBlendColor(FromQColor(s.blend.isValid() ? s.blend : right->palette().color(QPalette::Window)));
        if (s.mapping) {
            control->OnCustomMapping = [](TObject*, uint16_t u, uint16_t v, float& x, float& y) { Mapping(u, v, x, y); };
            control->SetCustomMapping(true);
        }
        control->SetAutoSize(s.autoSize);

        host.show();
        QApplication::processEvents();
        EXPECT_EQ(widget->geometry(), control->geometry());
        const QImage a = left->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage b = right->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(a.size(), b.size());
        int differing = 0;
        QPoint first(-1, -1);
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                if (a.pixel(x, y) != b.pixel(x, y) && differing++ == 0)
                    first = QPoint(x, y);
        EXPECT_EQ(differing, 0) << "first at " << first.x() << "," << first.y() << ": widget " << std::hex
                                << a.pixel(first) << ", control " << b.pixel(first);
        // And the picture is there at all.
        int shown = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                shown += a.pixel(x, y) != qRgb(70, 90, 160);
        EXPECT_GT(shown, 100);
    }
}

// The widget turns only what it paints (and keeps it for the next paint of the same turn); the
// control composes its whole buffers. Rendered region by region into the same background, each
// pixel of each region must be the control's, for views smaller than the turned picture, at many
// angles and fits, and after changes that outdate what the widget kept.
TEST(TwoFaces, PaintedPartsAreThePixelsOfTheWholeBuffers)
{
    // Several blocks of what the widget works out at a time, so the parts it keeps start inside
    // the picture, not only at its corner.
    QImage picture(310, 230, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgba(x * 255 / 309, y, (x ^ y) & 255, (x + y) % 7 == 0 ? 90 : 255));
    QWidget hostA;
    QWidget hostB;
    auto* widget = new Widget(&hostA);
    auto* control = new TVorlane(&hostB);
    for (QWidget* face : {static_cast<QWidget*>(widget), static_cast<QWidget*>(control)})
        face->setGeometry(0, 0, 97, 61);
    widget->setImage(picture);
    GiveImage(*control, picture);
    widget->setBlendColor(QColor(20, 40, 60));
    control->SetBlendColor(FromQColor(QColor(20, 40, 60)));

    const QRect regions[] = {QRect(0, 0, 97, 61), QRect(10, 5, 30, 20), QRect(60, 40, 37, 21), QRect(3, 50, 90, 3),
                             QRect(0, 0, 97, 61)};
    const Widget::FillMode fits[] = {Widget::Pad, Widget::Stretch, Widget::PreserveAspectFit};
    int compared = 0;
    for (const double angle : {0.0, 17.0, 90.0, 135.5, 200.25, -33.0, 271.0})
        for (const Widget::FillMode fit : fits)
            for (const bool centred : {false, true}) {
                widget->setAngle(angle);
                widget->setFillMode(fit);
                widget->setCentered(centred);
                control->SetRotationAngle(angle);
                control->SetStretch(fit == Widget::Stretch);
                control->SetProportional(fit == Widget::PreserveAspectFit);
                control->SetCenter(centred);
                for (const QRect& region : regions) {
                    SCOPED_TRACE(testing::Message() << "angle " << angle << ", fit " << int(fit) << ", centred "
                                                    << centred << ", region " << region.x() << "," << region.y()
                                                    << " " << region.width() << " x " << region.height());
                    QImage a(97, 61, QImage::Format_RGB32);
                    a.fill(qRgb(200, 180, 10));
                    QImage b = a;
                    widget->render(&a, QPoint(), QRegion(region));
                    control->render(&b, QPoint(), QRegion(region));
                    int differing = 0;
                    for (int y = region.top(); y <= region.bottom(); ++y)
                        for (int x = region.left(); x <= region.right(); ++x)
                            differing += a.pixel(x, y) != b.pixel(x, y);
                    ASSERT_EQ(differing, 0);
                    ++compared;
                }
            }
    EXPECT_EQ(compared, 7 * 3 * 2 * 5);
}

} // namespace
