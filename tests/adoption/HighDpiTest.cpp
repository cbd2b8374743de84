// The control at the device pixel ratio this run was started with (QT_SCALE_FACTOR; CTest runs
// it at 1, 1.25, 1.5 and 2). Every device pixel of a window is checked: what lies beneath keeps
// its device-level detail, and each device pixel shows the picture pixel whose logical pixel
// holds its centre, composed over the device pixel beneath it, on every path alike. At a ratio
// of 1 that is the control's usual pixel-exact result.

#include "PelkVorlane2.h"

#include "Bitmap.h"
#include "Picture.h"

#include "Compositing.h"
#include "PixelBuffer.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>

using namespace Vorlane;

namespace {

// A different colour on every device pixel, so a device pixel lost or shifted shows.
QRgb Beneath(int dx, int dy)
{
    return qRgb((dx * 37 + dy * 11) & 0xFF, (dx * 5 + dy * 29 + 60) & 0xFF, ((dx ^ dy) * 13) & 0xFF);
}

// A window that paints Beneath at its device's own resolution.
class TPatternWindow : public QWidget
{
protected:
    void paintEvent(QPaintEvent*) override
    {
        const qreal ratio = devicePixelRatioF();
        QImage pattern(int(width() * ratio), int(height() * ratio), QImage::Format_RGB32);
        for (int dy = 0; dy < pattern.height(); ++dy)
            for (int dx = 0; dx < pattern.width(); ++dx)
                pattern.setPixel(dx, dy, Beneath(dx, dy));
        pattern.setDevicePixelRatio(ratio);
        QPainter painter(this);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPointF(0, 0), pattern);
    }
};

// Opaque, fully transparent and partly transparent pixels, each of its own colour.
QImage Artwork()
{
    QImage art(9, 7, QImage::Format_ARGB32);
    for (int y = 0; y < art.height(); ++y)
        for (int x = 0; x < art.width(); ++x) {
            const int alpha = (x + y) % 3 == 0 ? 0 : (x * y) % 2 == 0 ? 255 : 90 + 10 * x;
            art.setPixel(x, y, qRgba(30 + 20 * x, 200 - 25 * y, 90 + 7 * x * y, alpha));
        }
    return art;
}

void GiveImage(TVorlane& control, const QImage& image)
{
    TBitmap bitmap;
    bitmap.SetImage(image);
    TPicture picture;
    picture.SetGraphic(&bitmap);
    control.SetPicture(&picture);
}

double Ratio()
{
    const char* wanted = std::getenv("VORLANE_EXPECTED_RATIO");
    return wanted ? std::atof(wanted) : 1;
}

// The logical pixel that holds the centre of device pixel (dx, dy); a centre on the line between
// two logical pixels belongs to the one before it.
QPoint LogicalOf(int dx, int dy, double ratio)
{
    return QPoint(int(std::ceil((dx + 0.5) / ratio)) - 1, int(std::ceil((dy + 0.5) / ratio)) - 1);
}

struct TCase {
    const char* name;
    QRect bounds;
    std::function<void(TVorlane&)> setUp;
};

// The buffer the control composes and its top-left in client pixels, as it lays them out.
struct TLayout {
    const Vorlane::PixelBuffer* buffer;
    int x;
    int y;
};

TLayout LayoutOf(TVorlane& control)
{
    const int cw = control.ClientWidth();
    const int ch = control.ClientHeight();
    if (control.CustomMapping())
        return {&control.MappedBuffer(), 0, 0};
    int w = control.RotatedWidth();
    int h = control.RotatedHeight();
    const Vorlane::PixelBuffer* buffer = &control.RotatedBuffer();
    if (control.Stretch() || (control.Proportional() && (cw < w || ch < h))) {
        buffer = &control.ScaledBuffer();
        w = control.DisplayWidth();
        h = control.DisplayHeight();
    }
    if (!control.Center())
        return {buffer, 0, 0};
    return {buffer, (cw - w) / 2, (ch - h) / 2};
}

class HighDpi : public testing::Test
{
protected:
    void SetUp() override
    {
        window.resize(48, 40);
        control = new TVorlane(&window);
        GiveImage(*control, Artwork());
    }

    // The window as the screen would show it, one image pixel per device pixel. Rendered
    // through a painter that asks for smooth scaling of pictures, as a caller's painter may.
    QImage Shot()
    {
        const qreal ratio = window.devicePixelRatioF();
        QImage shot(window.size() * ratio, QImage::Format_RGB32);
        shot.setDevicePixelRatio(ratio);
        QPainter painter(&shot);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        window.render(&painter);
        return shot;
    }

    TPatternWindow window;
    TVorlane* control = nullptr;
};

} // namespace

TEST_F(HighDpi, RunsAtTheRatioAskedFor)
{
    EXPECT_EQ(window.devicePixelRatioF(), Ratio());
    EXPECT_EQ(Shot().size(), window.size() * Ratio());
}

// The composing paths: turned (centred, smaller and larger than the client area), scaled and
// mapped. Each device pixel must be the buffer pixel over its own background, or the background.
TEST_F(HighDpi, ComposesEachDevicePixelOverWhatLiesBeneathIt)
{
    const TCase cases[] = {
        {"turned, centred", QRect(5, 4, 30, 30),
         [](TVorlane& c) {
             c.SetCenter(true);
             c.SetRotationAngle(30);
         }},
        {"turned, top-left", QRect(3, 6, 30, 20), [](TVorlane& c) { c.SetRotationAngle(300); }},
        {"turned, larger than the control", QRect(7, 7, 8, 6),
         [](TVorlane& c) {
             c.SetCenter(true);
             c.SetRotationAngle(45);
         }},
        {"stretched", QRect(2, 3, 31, 17),
         [](TVorlane& c) {
             c.SetStretch(true);
             c.SetRotationAngle(20);
         }},
        {"mapped", QRect(10, 2, 23, 19),
         [](TVorlane& c) {
             c.OnCustomMapping = [](TObject*, uint16_t au, uint16_t av, float& ax, float& ay) {
                 ax = au * 0.5f;
                 ay = av * 0.4f;
             };
             c.SetCustomMapping(true);
         }},
    };
    const double r = Ratio();
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.name);
        control->SetCenter(false);
        control->SetStretch(false);
        control->SetCustomMapping(false);
        control->SetBounds(row.bounds.x(), row.bounds.y(), row.bounds.width(), row.bounds.height());
        row.setUp(*control);
        const TLayout layout = LayoutOf(*control);
        ASSERT_FALSE(layout.buffer->IsEmpty());

        const QImage shot = Shot();
        int wrong = 0;
        for (int dy = 0; dy < shot.height(); ++dy)
            for (int dx = 0; dx < shot.width(); ++dx) {
                const QRgb beneath = Beneath(dx, dy);
                uint8_t bgr[3] = {uint8_t(qBlue(beneath)), uint8_t(qGreen(beneath)), uint8_t(qRed(beneath))};
                const QPoint client = LogicalOf(dx, dy, r) - row.bounds.topLeft();
                const int col = client.x() - layout.x;
                const int line = client.y() - layout.y;
                if (QRect(QPoint(0, 0), row.bounds.size()).contains(client) && col >= 0 && col < layout.buffer->Width()
                    && line >= 0 && line < layout.buffer->Height())
                    Vorlane::CompositePixel(Vorlane::PixelAt(*layout.buffer, col, line), bgr);
                const QRgb expected = qRgb(bgr[2], bgr[1], bgr[0]);
                const QRgb actual = shot.pixel(dx, dy);
                if (actual != expected && ++wrong <= 5)
                    ADD_FAILURE() << "device pixel " << dx << ", " << dy << ": expected " << std::hex << expected
                                  << ", got " << actual << std::dec;
            }
        EXPECT_EQ(wrong, 0);
    }
}

// At angle 0 a picture shows each of its pixels as a sharp block of device pixels, placed as on
// the turned paths (so a turn away from 0 moves nothing), and a keyed bitmap the device pixels
// beneath through its key colour.
TEST_F(HighDpi, DrawsAnUnturnedPictureSharpOverWhatLiesBeneath)
{
    QImage keyed(9, 7, QImage::Format_RGB32);
    for (int y = 0; y < keyed.height(); ++y)
        for (int x = 0; x < keyed.width(); ++x)
            keyed.setPixel(x, y, (x + 2 * y) % 3 == 0 ? qRgb(0, 0, 0) : qRgb(40 + 20 * x, 220 - 30 * y, 100));
    keyed.setPixel(0, 6, qRgb(0, 0, 0)); // the key: the bottom-left colour
    QImage opaque(23, 17, QImage::Format_RGB32);
    for (int y = 0; y < opaque.height(); ++y)
        for (int x = 0; x < opaque.width(); ++x)
            opaque.setPixel(x, y, qRgb(10 * x, 255 - 13 * y, (x * y * 7) & 0xFF));

    struct TUnturned {
        const char* name;
        QImage art;
        bool keyed;
        QRect bounds;
    };
    const TUnturned cases[] = {
        {"keyed, centred", keyed, true, QRect(4, 5, 20, 16)},
        {"opaque, centred", opaque, false, QRect(3, 2, 30, 24)},
        {"opaque, centred at an odd place", opaque, false, QRect(7, 5, 28, 20)},
    };
    const double r = Ratio();
    for (const TUnturned& row : cases) {
        SCOPED_TRACE(row.name);
        GiveImage(*control, row.art);
        control->SetTransparent(row.keyed);
        control->SetCenter(true);
        control->SetBounds(row.bounds.x(), row.bounds.y(), row.bounds.width(), row.bounds.height());
        const QPoint origin = row.bounds.topLeft()
            + QPoint((row.bounds.width() - row.art.width()) / 2, (row.bounds.height() - row.art.height()) / 2);

        const QImage shot = Shot();
        int wrong = 0;
        for (int dy = 0; dy < shot.height(); ++dy)
            for (int dx = 0; dx < shot.width(); ++dx) {
                const QPoint at = LogicalOf(dx, dy, r) - origin;
                QRgb expected = Beneath(dx, dy);
                if (row.art.rect().contains(at) && !(row.keyed && row.art.pixel(at) == qRgb(0, 0, 0)))
                    expected = row.art.pixel(at);
                const QRgb actual = shot.pixel(dx, dy);
                if (actual != expected && ++wrong <= 5)
                    ADD_FAILURE() << "device pixel " << dx << ", " << dy << ": expected " << std::hex << expected
                                  << ", got " << actual << std::dec;
            }
        EXPECT_EQ(wrong, 0);
    }
}
