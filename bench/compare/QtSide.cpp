// Qt's side: QPainter with a rotation and SmoothPixmapTransform into a premultiplied
// ARGB32 image of the turned box; QImage::scaled with smooth transformation; drawImage
// of a premultiplied image onto an RGB32 one; a widget that paints the picture turned and
// shrunk to fit. Qt's raster engine spreads some of its work over a thread pool of its own,
// so compare.sh pins the one-core rows to one core.

#include "CompareCommon.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <cmath>

namespace {

QImage Premultiplied(int w, int h, uint32_t seed)
{
    const std::vector<uint32_t> argb = Compare::PremultipliedArgb(Compare::MixedWords(w, h, seed));
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y)
        std::memcpy(image.scanLine(y), argb.data() + size_t(y) * w, size_t(w) * 4);
    return image;
}

double Rotate(int w, int h)
{
    const QImage source = Premultiplied(w, h, 1);
    int rw, rh;
    Compare::TurnedBox(w, h, 30.0, rw, rh);
    return Compare::MedianMs(Compare::Runs(), [&] {
        QImage out(rw, rh, QImage::Format_ARGB32_Premultiplied);
        out.fill(Qt::transparent);
        QPainter p(&out);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.translate(rw / 2.0, rh / 2.0);
        p.rotate(-30.0); // counter-clockwise on screen, as the control turns
        p.drawImage(QPointF(-w / 2.0, -h / 2.0), source);
    });
}

double Scale(int from, int to)
{
    const QImage source = Premultiplied(from, from, 2);
    return Compare::MedianMs(Compare::Runs(), [&] {
        const QImage out = source.scaled(to, to, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        (void)out.constBits();
    });
}

double Compose()
{
    const QImage picture = Premultiplied(1920, 1080, 4);
    QImage background(1920, 1080, QImage::Format_RGB32);
    const std::vector<uint8_t> bytes = Compare::RandomBytes(size_t(1920) * 1080 * 4, 5);
    for (int y = 0; y < 1080; ++y)
        std::memcpy(background.scanLine(y), bytes.data() + size_t(y) * 1920 * 4, 1920 * 4);
    return Compare::MedianMs(Compare::Runs() * 3, [&] {
        QPainter p(&background);
        p.drawImage(0, 0, picture);
    });
}

// What a Qt program would write for the demo's control: a 529 x 425 widget that paints the
// picture turned and shrunk to fit, centred, on every paint.
class TTurnedPictureWidget : public QWidget
{
public:
    TTurnedPictureWidget(QWidget* parent, const QImage& picture) : QWidget(parent), FPicture(picture) {}
    double Angle = 30.0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        const double a = Angle * 3.14159265358979323846 / 180.0;
        const double c = std::abs(std::cos(a)), s = std::abs(std::sin(a));
        const double rw = FPicture.width() * c + FPicture.height() * s;
        const double rh = FPicture.width() * s + FPicture.height() * c;
        const double scale = std::min(1.0, std::min(width() / rw, height() / rh));
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.translate(width() / 2.0, height() / 2.0);
        p.scale(scale, scale);
        p.rotate(-Angle);
        p.drawImage(QPointF(-FPicture.width() / 2.0, -FPicture.height() / 2.0), FPicture);
    }

private:
    QImage FPicture;
};

double TurnShownProportional()
{
    QWidget window;
    window.resize(560, 460);
    TTurnedPictureWidget shown(&window, Premultiplied(4000, 3000, 1));
    shown.setGeometry(8, 8, 529, 425);
    Compare::ShowExposed(window);
    return Compare::MedianMs(Compare::Runs(), [&] {
        shown.Angle += 0.5;
        shown.repaint();
    });
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (Compare::Wanted(argc, argv, "rotate2048-1"))
        Compare::Report("rotate2048-1", Rotate(2048, 2048));
    if (Compare::Wanted(argc, argv, "scale4096to1024-1"))
        Compare::Report("scale4096to1024-1", Scale(4096, 1024));
    if (Compare::Wanted(argc, argv, "scale512to2048-1"))
        Compare::Report("scale512to2048-1", Scale(512, 2048));
    if (Compare::Wanted(argc, argv, "compose1920x1080-1"))
        Compare::Report("compose1920x1080-1", Compose());
    if (Compare::Wanted(argc, argv, "turn4000x3000-all") || Compare::Wanted(argc, argv, "rebuild4000x3000-all")) {
        const double ms = Rotate(4000, 3000);
        for (const char* row : {"turn4000x3000-all", "rebuild4000x3000-all"})
            if (Compare::Wanted(argc, argv, row))
                Compare::Report(row, ms);
    }
    if (Compare::Wanted(argc, argv, "proportional529x425-all"))
        Compare::Report("proportional529x425-all", TurnShownProportional());
    return 0;
}
