// Vorlane::Widget against the pipeline it drives: given the same picture and settings, it puts on
// the screen what an engine turned the Qt way (clockwise, about the pixel centres) builds whole and
// paints; and where the Qt way and TVorlane's agree (no turn, a custom mapping), what TVorlane shows.

#include <Vorlane/PelkVorlane2.h>
#include <Vorlane/Widget.h>

#include "Canvas.h"
#include "GraphicControl.h"
#include "RasterImage.h"
#include "Rotation.h"
#include "TurnEngine.h"

#include <QApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPalette>
#include <QTemporaryDir>
#include <QTransform>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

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
                c = qRgba(10, 130, 60, 255); // the bottom-left colour
            image.setPixel(x, y, c);
        }
    return image;
}

struct Settings {
    const char* name;
    double angle;
    bool centered;
    Widget::FillMode fill;
    bool keyed;
    QColor blend; // invalid: the widget's default, which follows the palette; alpha 0: premultiplied rims
    bool mapping;
    bool autoSize;
    bool inMemory; // the widget gets the QImage, the reference the file
};

const Settings kSettings[] = {
    {"plain", 0, false, Widget::Pad, false, QColor(), false, false, false},
    {"turned", 30, false, Widget::Pad, false, QColor(), false, false, true},
    {"centred", 135, true, Widget::Pad, false, QColor(255, 0, 0), false, false, false},
    {"negative", -400.5, true, Widget::Pad, true, QColor(), false, false, true},
    {"stretched", 60, false, Widget::Stretch, false, QColor(0, 0, 0), false, false, true},
    {"stretchedUnturned", 0, true, Widget::Stretch, true, QColor(), false, false, true},
    {"shrunk", 45, true, Widget::PreserveAspectFit, false, QColor(), false, false, false},
    {"keyed", 90, true, Widget::Pad, true, QColor(10, 130, 60), false, false, true},
    {"halfTurn", 180, false, Widget::Pad, false, QColor(), false, false, false},
    {"mapped", 20, false, Widget::Pad, false, QColor(), true, false, true},
    {"autosized", 75, false, Widget::Pad, false, QColor(), false, true, false},
    {"transparentRim", 30, true, Widget::Pad, false, QColor(Qt::transparent), false, false, true},
    {"transparentStretched", 60, false, Widget::Stretch, true, QColor(Qt::transparent), false, false, false},
    {"transparentMapped", 20, false, Widget::Pad, false, QColor(Qt::transparent), true, false, true},
};

// The control shown the picture as the widget holds it: a raster image.
void GiveImage(TPicture& target, const QImage& image)
{
    TRasterImage raster;
    raster.SetImage(image);
    target.SetGraphic(&raster);
}

void Mapping(int u, int v, float& x, float& y)
{
    // A shear with a hole: the hole's pixels stay transparent.
    x = x + 0.15f * float(v);
    y = y - 0.05f * float(u);
    if (u > 30 && u < 40 && v > 20 && v < 30)
        x = y = std::nanf("");
}

// The reference: an engine with the Qt faces' conventions, told the negated angle, every buffer
// rebuilt whole at each paint and painted by the one rule of what is shown.
class EngineFace : public QWidget
{
public:
    explicit EngineFace(QWidget* parent = nullptr) : QWidget(parent) { engine.SetCentres(TurnCentres::PixelCentres); }
    void SetAngle(double clockwise) { engine.SetRotationAngle(-clockwise); }
    void SetFill(Widget::FillMode fill)
    {
        engine.SetStretch(fill == Widget::Stretch);
        engine.SetProportional(fill == Widget::PreserveAspectFit);
    }
    TurnEngine engine;

protected:
    void paintEvent(QPaintEvent*) override
    {
        engine.SetClientSize(width(), height());
        engine.Rebuild();
        const TShownBuffer shown = engine.ShownBuffer();
        if (shown.Kind == TShownBuffer::Nothing)
            return;
        QPainter painter(this);
        TCanvas canvas;
        canvas.Attach(&painter, rect());
        canvas.BackgroundReader = [this](const QRect& r) { return RenderBeneath(*this, r); };
        engine.PaintShown(canvas, shown);
        canvas.Detach();
    }
};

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

// The pixels where two shots differ, and the first of them.
int Differing(const QImage& a, const QImage& b, QPoint& first)
{
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y) && differing++ == 0)
                first = QPoint(x, y);
    return differing;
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
        host.resize(420, 100);
        QWidget* left = Screen(host, QPoint(0, 0));
        QWidget* middle = Screen(host, QPoint(140, 0));
        QWidget* right = Screen(host, QPoint(280, 0));
        const QRect place(12, 8, 90, 70);

        auto* widget = new Widget(left);
        widget->setGeometry(place);
        if (s.inMemory)
            widget->setImage(picture);
        else
            ASSERT_TRUE(widget->load(path)) << widget->errorString().toStdString();
        widget->setAngle(s.angle);
        widget->setCentered(s.centered);
        widget->setFillMode(s.fill);
        widget->setColorKeyed(s.keyed);
        if (s.blend.isValid())
            widget->setBlendColor(s.blend);
        if (s.mapping)
            widget->setMapping(Mapping);
        widget->setAutoSize(s.autoSize);

        const TColor blend = FromQColor(s.blend.isValid() ? s.blend : middle->palette().color(QPalette::Window));
        auto* reference = new EngineFace(middle);
        TurnEngine& engine = reference->engine;
        engine.Picture()->LoadFromFile(path);
        reference->SetAngle(s.angle);
        engine.SetCenter(s.centered);
        reference->SetFill(s.fill);
        engine.SetTransparent(s.keyed);
        engine.SetBlendColor(blend);
        const bool premultiplied = s.blend.isValid() && s.blend.alpha() == 0;
        engine.SetPremultipliedRims(premultiplied);
        if (s.mapping) {
            engine.SetMapping([](uint16_t u, uint16_t v, float& x, float& y) { Mapping(u, v, x, y); });
            engine.SetCustomMapping(true);
        }
        reference->setGeometry(s.autoSize ? QRect(place.topLeft(), QSize(engine.RotatedWidth(), engine.RotatedHeight()))
                                          : place);

        // TVorlane turns the other way about other centres, and its rims are always straight; where
        // that makes no difference it shows the same pixels.
        const bool controlAgrees = (s.angle == 0 || s.mapping) && !premultiplied;
        auto* control = new TVorlane(right);
        control->setGeometry(place);
        control->Picture()->LoadFromFile(path);
        control->SetRotationAngle(-s.angle);
        control->SetCenter(s.centered);
        control->SetStretch(s.fill == Widget::Stretch);
        control->SetProportional(s.fill == Widget::PreserveAspectFit);
        control->SetTransparent(s.keyed);
        control->SetBlendColor(blend);
        if (s.mapping) {
            control->OnCustomMapping
                = [](TObject*, uint16_t u, uint16_t v, float& x, float& y) { Mapping(u, v, x, y); };
            control->SetCustomMapping(true);
        }
        control->SetAutoSize(s.autoSize);

        host.show();
        QApplication::processEvents();
        EXPECT_EQ(widget->geometry(), reference->geometry());
        const QImage a = left->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage b = middle->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage c = right->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(a.size(), b.size());
        QPoint first(-1, -1);
        const int differing = Differing(a, b, first);
        EXPECT_EQ(differing, 0) << "first at " << first.x() << "," << first.y() << ": widget " << std::hex
                                << a.pixel(first) << ", reference " << b.pixel(first);
        if (controlAgrees) {
            EXPECT_EQ(Differing(a, c, first), 0) << "TVorlane differs first at " << first.x() << "," << first.y();
        } else {
            EXPECT_GT(Differing(a, c, first), 0) << "the control turns its own way";
            EXPECT_EQ(control->RotatedWidth(), engine.RotatedWidth());
        }
        // And the picture is there at all.
        int shown = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                shown += a.pixel(x, y) != qRgb(70, 90, 160);
        EXPECT_GT(shown, 100);
    }
}

// A positive angle turns clockwise on screen, as Qt's own rotations do: the widget's turned
// picture of a marked picture puts the mark where QTransform::rotate puts it, for angles of every
// quadrant, written as they come.
TEST(TwoFaces, WidgetTurnsTheWayQtTurns)
{
    QImage picture(41, 21, QImage::Format_ARGB32);
    picture.fill(qRgb(255, 255, 255));
    for (int y = 0; y < 5; ++y)
        for (int x = 30; x < 41; ++x)
            picture.setPixel(x, y, qRgb(200, 0, 0)); // the mark: the top-right corner
    Widget view;
    view.setImage(picture);
    for (const double angle : {30.0, 60.0, 120.0, 200.0, 300.0, -45.0, 390.0}) {
        SCOPED_TRACE(angle);
        view.setAngle(angle);
        EXPECT_EQ(view.angle(), angle);
        const QImage turned = view.turnedImage();
        // Where Qt's own turn about the middle sends the mark's middle, in the turned box.
        const QTransform qt = QTransform().rotate(angle);
        const QPointF middle(20, 10);
        const QPointF mark = qt.map(QPointF(35, 2) - middle) + QPointF(turned.width() - 1, turned.height() - 1) / 2;
        const QRgb at = turned.pixel(qRound(mark.x()), qRound(mark.y()));
        EXPECT_GT(qRed(at), 150) << "mark at " << mark.x() << "," << mark.y();
        EXPECT_LT(qGreen(at), 60);
        // And not where the other direction would put it.
        const QPointF mirrored = QTransform().rotate(-angle).map(QPointF(35, 2) - middle)
            + QPointF(turned.width() - 1, turned.height() - 1) / 2;
        const QRgb other = turned.pixel(qRound(mirrored.x()), qRound(mirrored.y()));
        EXPECT_FALSE(qRed(other) > 150 && qGreen(other) < 60) << "mark at " << mirrored.x() << "," << mirrored.y();
    }
}

// At every multiple of 90 degrees the widget's turned picture is the picture's own pixels, none
// lost: QImage::transformed of the same turn, at even and odd sizes. (Opaque pixels and holes of
// alpha 0: a soft alpha is recovered from two captures, which rounds its colour at any angle.)
TEST(TwoFaces, QuarterTurnsAreLosslessAsQImageTransformed)
{
    struct Size {
        int w, h;
    };
    for (const Size size : {Size{8, 6}, Size{7, 5}, Size{6, 9}, Size{1, 4}, Size{1, 1}, Size{16, 2}}) {
        QImage picture(size.w, size.h, QImage::Format_ARGB32);
        for (int y = 0; y < size.h; ++y)
            for (int x = 0; x < size.w; ++x)
                picture.setPixel(x, y,
                                 (x + 2 * y) % 5 == 4 ? qRgba(0, 0, 0, 0)
                                                      : qRgb(20 + 29 * x, 250 - 23 * y, (x * 7 + y * 13) % 256));
        Widget view;
        view.setImage(picture);
        for (const double angle : {0.0, 90.0, 180.0, 270.0, 360.0, -90.0, 450.0, -540.0}) {
            SCOPED_TRACE(testing::Message() << size.w << " x " << size.h << " by " << angle);
            view.setAngle(angle);
            // Qt's exact quarter turns are written 0, 90, 180 and 270.
            const double quarter = std::fmod(std::fmod(angle, 360) + 360, 360);
            const QImage expected = picture.transformed(QTransform().rotate(quarter));
            const QImage turned = view.turnedImage();
            ASSERT_EQ(turned.size(), expected.size());
            for (int y = 0; y < turned.height(); ++y)
                for (int x = 0; x < turned.width(); ++x) {
                    const QRgb want = expected.pixel(x, y);
                    if (qAlpha(want) == 0)
                        ASSERT_EQ(qAlpha(turned.pixel(x, y)), 0) << x << "," << y;
                    else
                        ASSERT_EQ(turned.pixel(x, y), want) << x << "," << y;
                }
        }
    }
}

// The widget turns only what it paints (and keeps it for the next paint of the same turn); the
// reference builds and composes its whole buffers. Rendered region by region into the same
// background, each pixel of each region must be the reference's, for views smaller than the
// turned picture, at many angles and fits, and after changes that outdate what the widget kept.
TEST(TwoFaces, PaintedPartsAreThePixelsOfTheWholeBuffers)
{
    // Several blocks of what the widget works out at a time, so the parts it keeps start inside
    // the picture, not only at its corner.
    QImage picture(310, 230, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgba(x * 255 / 309, y, (x ^ y) & 255, (x + y) % 7 == 0 ? 90 : 255));
    struct View {
        QSize size;
        std::vector<QRect> regions;
    };
    const View views[] = {
        // Smaller than one tile: parts first, each worked out afresh; then the whole view; then
        // parts of what it kept.
        {QSize(97, 61),
         {QRect(10, 5, 30, 20), QRect(60, 40, 37, 21), QRect(0, 0, 97, 61), QRect(3, 50, 90, 3), QRect(70, 0, 27, 61)}},
        // Three columns of tiles by two rows (128 x 128, the last ones cut at the edges): exposes
        // across tile edges that find some tiles kept and need others, the whole view, and a
        // repaint inside what it kept.
        {QSize(300, 190),
         {QRect(100, 100, 60, 40), QRect(120, 20, 100, 100), QRect(120, 110, 150, 60), QRect(0, 0, 300, 190),
          QRect(250, 150, 50, 40)}},
    };
    const Widget::FillMode fills[] = {Widget::Pad, Widget::Stretch, Widget::PreserveAspectFit};
    int compared = 0;
    for (const View& view : views) {
        QWidget hostA;
        QWidget hostB;
        auto* widget = new Widget(&hostA);
        auto* reference = new EngineFace(&hostB);
        for (QWidget* face : {static_cast<QWidget*>(widget), static_cast<QWidget*>(reference)})
            face->setGeometry(QRect(QPoint(0, 0), view.size));
        widget->setImage(picture);
        GiveImage(*reference->engine.Picture(), picture);
        widget->setBlendColor(QColor(20, 40, 60));
        reference->engine.SetBlendColor(FromQColor(QColor(20, 40, 60)));
        for (const double angle : {0.0, 17.0, 90.0, 135.5, 200.25, -33.0, 271.0})
            for (const Widget::FillMode fill : fills)
                for (const bool centred : {false, true}) {
                    widget->setAngle(angle);
                    widget->setFillMode(fill);
                    widget->setCentered(centred);
                    reference->SetAngle(angle);
                    reference->SetFill(fill);
                    reference->engine.SetCenter(centred);
                    for (const QRect& region : view.regions) {
                        SCOPED_TRACE(testing::Message()
                                     << view.size.width() << " x " << view.size.height() << ", angle " << angle
                                     << ", fill " << int(fill) << ", centred " << centred << ", region " << region.x()
                                     << "," << region.y() << " " << region.width() << " x " << region.height());
                        QImage a(view.size, QImage::Format_RGB32);
                        a.fill(qRgb(200, 180, 10));
                        QImage b = a;
                        widget->render(&a, QPoint(), QRegion(region));
                        reference->render(&b, QPoint(), QRegion(region));
                        int differing = 0;
                        for (int y = region.top(); y <= region.bottom(); ++y)
                            for (int x = region.left(); x <= region.right(); ++x)
                                differing += a.pixel(x, y) != b.pixel(x, y);
                        ASSERT_EQ(differing, 0);
                        ++compared;
                    }
                }
    }
    EXPECT_EQ(compared, 2 * 7 * 3 * 2 * 5);
}

// What lies beneath is not one flat colour: a horizontal gradient through the picture's colour.
class GradientHost : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, width(), 0);
        gradient.setColorAt(0, QColor(240, 200, 60));
        gradient.setColorAt(1, QColor(30, 60, 200));
        painter.fillRect(rect(), gradient);
    }
};

// How far the worst pixel of shot lies outside the box, channel by channel, between the background
// beneath it and colour: a rim composed of the picture's colour alone lies inside it.
int WorstTint(const QImage& shot, const QImage& background, const QColor& colour)
{
    int worst = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QRgb p = shot.pixel(x, y), b = background.pixel(x, y);
            const int got[3] = {qRed(p), qGreen(p), qBlue(p)};
            const int under[3] = {qRed(b), qGreen(b), qBlue(b)};
            const int own[3] = {colour.red(), colour.green(), colour.blue()};
            for (int k = 0; k < 3; ++k)
                worst = std::max({worst, std::min(under[k], own[k]) - got[k], got[k] - std::max(under[k], own[k])});
        }
    return worst;
}

// A transparent blend colour turns the rim in premultiplied form: over a gradient the rim takes no
// tint (the turned picture's every visible pixel has the picture's own colour, and every pixel on
// screen lies between it and the background), and the screen is the reference engine's buffer
// composed. Black, what a transparent colour used to be taken for, tints the rim.
TEST(TwoFaces, ATransparentBlendColourLeavesNoRimTintOverAGradient)
{
    const QColor colour(220, 180, 40);
    QImage picture(40, 24, QImage::Format_ARGB32);
    picture.fill(colour);
    for (const QColor& blend : {QColor(Qt::transparent), QColor(Qt::black)}) {
        SCOPED_TRACE(blend.name(QColor::HexArgb).toStdString());
        const bool premultiplied = blend.alpha() == 0;
        QWidget host;
        host.resize(250, 100);
        auto* left = new GradientHost(&host);
        auto* right = new GradientHost(&host);
        auto* bare = new GradientHost(&host);
        left->setGeometry(0, 0, 120, 100);
        right->setGeometry(130, 0, 120, 100);
        bare->resize(120, 100);
        bare->hide();
        const QRect place(10, 10, 100, 80);
        auto* widget = new Widget(left);
        widget->setGeometry(place);
        widget->setImage(picture);
        widget->setAngle(30);
        widget->setCentered(true);
        widget->setBlendColor(blend);
        EXPECT_EQ(widget->blendColor(), blend);
        auto* reference = new EngineFace(right);
        reference->setGeometry(place);
        GiveImage(*reference->engine.Picture(), picture);
        reference->SetAngle(30);
        reference->engine.SetCenter(true);
        reference->engine.SetBlendColor(FromQColor(blend));
        reference->engine.SetPremultipliedRims(premultiplied);
        host.show();
        QApplication::processEvents();

        const QImage a = left->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage b = right->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage beneath = bare->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QPoint first(-1, -1);
        EXPECT_EQ(Differing(a, b, first), 0) << "first at " << first.x() << "," << first.y();
        EXPECT_GT(Differing(a, beneath, first), 800) << "the picture is shown";
        const QImage turned = widget->turnedImage();
        int rim = 0, offColour = 0;
        for (int y = 0; y < turned.height(); ++y)
            for (int x = 0; x < turned.width(); ++x) {
                const QRgb p = turned.pixel(x, y);
                rim += qAlpha(p) != 0 && qAlpha(p) != 255;
                offColour += qAlpha(p) != 0 && (p & 0x00FFFFFFu) != (colour.rgb() & 0x00FFFFFFu);
            }
        EXPECT_GT(rim, 100);
        if (premultiplied) {
            EXPECT_EQ(offColour, 0);
            EXPECT_EQ(WorstTint(a, beneath, colour), 0);
        } else {
            EXPECT_GT(WorstTint(a, beneath, colour), 20);
        }
    }
}

} // namespace
