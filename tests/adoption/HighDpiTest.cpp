// The control at the device pixel ratio this run was started with (QT_SCALE_FACTOR; CTest runs
// it at 1 and at 2). Every device pixel of a window is checked: what lies beneath keeps its
// device-level detail, and each picture pixel covers ratio x ratio device pixels, composed over
// the device pixel beneath it. At a ratio of 1 that is the control's usual pixel-exact result.

#include "PelkVorlane2.h"

#include "Bitmap.h"
#include "Picture.h"

#include "Compositing.h"
#include "PixelBuffer.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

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

int Ratio()
{
    const char* wanted = std::getenv("VORLANE_EXPECTED_RATIO");
    return wanted ? std::atoi(wanted) : 1;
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
        {"turned, centred", QRect(5, 4, 30, 30), [](TVorlane& c) { c.SetCenter(true); c.SetRotationAngle(30); }},
        {"turned, top-left", QRect(3, 6, 30, 20), [](TVorlane& c) { c.SetRotationAngle(300); }},
        {"turned, larger than the control", QRect(7, 7, 8, 6),
         [](TVorlane& c) { c.SetCenter(true); c.SetRotationAngle(45); }},
        {"stretched", QRect(2, 3, 31, 17), [](TVorlane& c) { c.SetStretch(true); c.SetRotationAngle(20); }},
        {"mapped", QRect(10, 2, 23, 19),
         [](TVorlane& c) {
             c.OnCustomMapping = [](TObject*, uint16_t au, uint16_t av, float& ax, float& ay) {
                 ax = au * 0.5f;
                 ay = av * 0.4f;
             };
             c.SetCustomMapping(true);
         }},
    };
    const int r = Ratio();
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
                const QPoint client(dx / r - row.bounds.x(), dy / r - row.bounds.y());
                const int col = client.x() - layout.x;
                const int line = client.y() - layout.y;
                if (QRect(QPoint(0, 0), row.bounds.size()).contains(client) && col >= 0
                    && col < layout.buffer->Width() && line >= 0 && line < layout.buffer->Height())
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

// At angle 0 the graphic draws itself; a keyed bitmap then shows each of its pixels as a sharp
// block of device pixels, and the device pixels beneath through its key colour.
TEST_F(HighDpi, DrawsAnUnturnedPictureSharpOverWhatLiesBeneath)
{
    QImage art(9, 7, QImage::Format_RGB32);
    for (int y = 0; y < art.height(); ++y)
        for (int x = 0; x < art.width(); ++x)
            art.setPixel(x, y, (x + 2 * y) % 3 == 0 ? qRgb(0, 0, 0) : qRgb(40 + 20 * x, 220 - 30 * y, 100));
    art.setPixel(0, 6, qRgb(0, 0, 0)); // the key: the bottom-left colour
    GiveImage(*control, art);
    control->SetTransparent(true);
    control->SetCenter(true);
    control->SetBounds(4, 5, 20, 16);
    const QPoint origin = QPoint(4, 5) + QPoint((20 - 9) / 2, (16 - 7) / 2);

    const int r = Ratio();
    const QImage shot = Shot();
    int wrong = 0;
    for (int dy = 0; dy < shot.height(); ++dy)
        for (int dx = 0; dx < shot.width(); ++dx) {
            const QPoint at = QPoint(dx / r, dy / r) - origin;
            QRgb expected = Beneath(dx, dy);
            if (QRect(0, 0, 9, 7).contains(at) && art.pixel(at) != qRgb(0, 0, 0))
                expected = art.pixel(at);
            const QRgb actual = shot.pixel(dx, dy);
            if (actual != expected && ++wrong <= 5)
                ADD_FAILURE() << "device pixel " << dx << ", " << dy << ": expected " << std::hex << expected
                              << ", got " << actual << std::dec;
        }
    EXPECT_EQ(wrong, 0);
}
