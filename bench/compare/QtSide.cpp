// Qt's side, each in its fastest form that gives the same pixels:
//   rotations: QPainter with a rotation and SmoothPixmapTransform, CompositionMode_Source, into a
//     premultiplied ARGB32 image of the turned box that is kept from run to run (cleared once; at
//     one angle the pixels outside the turned picture stay transparent, so they are what
//     SourceOver into a freshly cleared image gives; the program checks that before timing);
//   a quarter turn: QImage::transformed, which Qt does as a plain permutation;
//   scaling: QImage::scaled with smooth transformation;
//   composing: drawImage of a premultiplied image onto an RGB32 one, and of an RGB32 one (an
//     opaque picture: a copy);
//   widgets: a plain QWidget that paints the picture with QPainter (smooth), turned about the
//     centre of the widget, at its own size or shrunk to fit.
// Qt's raster engine spreads some of its work over a thread pool of its own, so compare.sh pins
// the one-core rows (ids ending in -1) to one core.
//
//     compare_qt ROW | all | pictures      (pictures: writes the shared picture files, then exits)

#include "CompareCommon.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <cmath>

namespace {

QImage Premultiplied(int w, int h, uint32_t seed, bool opaque = false)
{
    std::vector<uint32_t> words = Compare::MixedWords(w, h, seed);
    if (opaque)
        for (auto& word : words)
            word |= 0xFF000000u;
    const std::vector<uint32_t> argb = Compare::PremultipliedArgb(words);
    QImage image(w, h, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y)
        std::memcpy(image.scanLine(y), argb.data() + size_t(y) * w, size_t(w) * 4);
    return image;
}

void DrawTurned(QImage& out, const QImage& source, QPainter::CompositionMode mode)
{
    QPainter p(&out);
    p.setCompositionMode(mode);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.translate(out.width() / 2.0, out.height() / 2.0);
    p.rotate(-30.0); // counter-clockwise on screen, as the control turns
    p.drawImage(QPointF(-source.width() / 2.0, -source.height() / 2.0), source);
}

// The picture turned by 30 degrees into the whole turned box, into a kept image.
double Rotate(int w, int h)
{
    const QImage source = Premultiplied(w, h, 1);
    int rw, rh;
    Compare::TurnedBox(w, h, 30.0, rw, rh);
    QImage kept(rw, rh, QImage::Format_ARGB32_Premultiplied);
    kept.fill(Qt::transparent);
    // The slow form this row once timed: SourceOver into a fresh image. Same pixels, or no figure.
    QImage fresh(rw, rh, QImage::Format_ARGB32_Premultiplied);
    fresh.fill(Qt::transparent);
    DrawTurned(fresh, source, QPainter::CompositionMode_SourceOver);
    DrawTurned(kept, source, QPainter::CompositionMode_Source);
    if (kept != fresh) {
        std::fprintf(stderr, "CompositionMode_Source into a kept image gives other pixels\n");
        return std::nan("");
    }
    return Compare::MedianMs(Compare::Runs(), [&] { DrawTurned(kept, source, QPainter::CompositionMode_Source); });
}

double QuarterTurn(int side)
{
    const QImage source = Premultiplied(side, side, 1);
    return Compare::MedianMs(Compare::Runs(), [&] {
        const QImage out = source.transformed(QTransform().rotate(-90.0));
        (void)out.constBits();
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

double Compose(bool opaque)
{
    const QImage picture = Premultiplied(1920, 1080, 4, opaque);
    QImage background(1920, 1080, QImage::Format_RGB32);
    const std::vector<uint8_t> bytes = Compare::RandomBytes(size_t(1920) * 1080 * 4, 5);
    for (int y = 0; y < 1080; ++y)
        std::memcpy(background.scanLine(y), bytes.data() + size_t(y) * 1920 * 4, 1920 * 4);
    return Compare::MedianMs(Compare::Runs() * 3, [&] {
        QPainter p(&background);
        p.drawImage(0, 0, picture);
    });
}

// What a Qt program would write instead of Vorlane::Widget: a widget that paints the picture
// turned about its centre on every paint, at its own size or shrunk to fit the widget. The
// picture is held premultiplied, the form QPainter draws fastest.
class TTurnedPictureWidget : public QWidget
{
public:
    TTurnedPictureWidget(QWidget* parent, const QImage& picture, bool shrinkToFit)
        : QWidget(parent),
          FPicture(picture.convertToFormat(QImage::Format_ARGB32_Premultiplied)),
          FShrinkToFit(shrinkToFit)
    {
    }
    double Angle = 30.0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        double scale = 1.0;
        if (FShrinkToFit) {
            const double a = Angle * 3.14159265358979323846 / 180.0;
            const double c = std::abs(std::cos(a)), s = std::abs(std::sin(a));
            const double rw = FPicture.width() * c + FPicture.height() * s;
            const double rh = FPicture.width() * s + FPicture.height() * c;
            scale = std::min(1.0, std::min(width() / rw, height() / rh));
        }
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.translate(width() / 2.0, height() / 2.0);
        p.scale(scale, scale);
        p.rotate(Angle);
        p.drawImage(QPointF(-FPicture.width() / 2.0, -FPicture.height() / 2.0), FPicture);
    }

private:
    QImage FPicture;
    bool FShrinkToFit;
};

// A new angle until painted: the angle moves by half a degree and repaint() paints at once, on
// the offscreen platform, in a window that holds the widget with a margin of 8 pixels.
double WidgetStep(int width, int height, bool shrinkToFit)
{
    QWidget window;
    window.resize(width + 16, height + 16);
    TTurnedPictureWidget shown(&window, QImage(Compare::PicturePath(4000, 3000)), shrinkToFit);
    shown.setGeometry(8, 8, width, height);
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
    if (argc > 1 && std::strcmp(argv[1], "pictures") == 0) {
        Compare::PicturePath(4000, 3000);
        Compare::PicturePath(1000, 1000);
        return 0;
    }
    if (Compare::Wanted(argc, argv, "rotate2048-1"))
        Compare::Report("rotate2048-1", Rotate(2048, 2048));
    if (Compare::Wanted(argc, argv, "quarter2048-1"))
        Compare::Report("quarter2048-1", QuarterTurn(2048));
    if (Compare::Wanted(argc, argv, "scale4096to1024-1"))
        Compare::Report("scale4096to1024-1", Scale(4096, 1024));
    if (Compare::Wanted(argc, argv, "scale512to2048-1"))
        Compare::Report("scale512to2048-1", Scale(512, 2048));
    if (Compare::Wanted(argc, argv, "compose1920x1080-1"))
        Compare::Report("compose1920x1080-1", Compose(false));
    if (Compare::Wanted(argc, argv, "composeopaque1920x1080-1"))
        Compare::Report("composeopaque1920x1080-1", Compose(true));
    if (Compare::Wanted(argc, argv, "turn4000x3000-all") || Compare::Wanted(argc, argv, "rebuild4000x3000-all")) {
        const double ms = Rotate(4000, 3000);
        for (const char* row : {"turn4000x3000-all", "rebuild4000x3000-all"})
            if (Compare::Wanted(argc, argv, row))
                Compare::Report(row, ms);
    }
    for (const char* row : {"widget640x480-all", "widget640x480-1"})
        if (Compare::Wanted(argc, argv, row))
            Compare::Report(row, WidgetStep(640, 480, false));
    for (const char* row : {"shrink529x425-all", "shrink529x425-1"})
        if (Compare::Wanted(argc, argv, row))
            Compare::Report(row, WidgetStep(529, 425, true));
    return 0;
}
