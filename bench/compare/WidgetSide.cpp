// Vorlane::Widget as a user sees it, on the offscreen platform, through its public API only,
// showing the shared 4000 x 3000 picture (read from its PNG file, as setSource does):
//
//     compare_widget widget640x480-all | widget640x480-1
//         median ms of a new angle until painted: setAngle (half a degree on) and repaint(), which
//         paints at once, a 640 x 480 widget with the picture centred at its own size (1.3 % of
//         the turned box is in view). The peer is compare_qt's plain QWidget painting the same
//         picture with QPainter; compare.sh pins the -1 row to one core.
//     compare_widget shrink529x425-all | shrink529x425-1
//         the same for a 529 x 425 widget with fillMode PreserveAspectFit, centred.
//     compare_widget memory
//         widget-memory: MiB resident after the first paint of the 640 x 480 view at 30 degrees,
//             less the same process with the widget shown without a picture;
//         widget-musthold: MiB that view must hold: the picture's recovered source (four bytes a
//             pixel) and the pixels shown;
//         step-memory: MiB the next angle step (30.5 degrees, until painted) takes at its peak
//             beyond what was resident before it;
//         step-musthold: MiB that step must make: the pixels shown.
//
// Each window holds its widget with a margin of 8 pixels, as compare_qt's does.

#include "CompareCommon.h"

#include "Widget.h"

#include <QApplication>
#include <QScreen>
#include <QWindow>

#include <cmath>

namespace {

constexpr int PictureWidth = 4000, PictureHeight = 3000;

// A widget showing nothing yet, in a shown window.
struct TShown {
    QWidget Window;
    Vorlane::Widget View{&Window};

    TShown(int width, int height, Vorlane::Widget::FillMode mode)
    {
        Window.resize(width + 16, height + 16);
        View.setGeometry(8, 8, width, height);
        View.setCentered(true);
        View.setFillMode(mode);
        View.setAngle(30.0);
        Compare::ShowExposed(Window);
    }

    void Load()
    {
        if (!View.load(Compare::PicturePath(PictureWidth, PictureHeight))) {
            std::fprintf(stderr, "the widget cannot load the picture: %s\n", qPrintable(View.errorString()));
            std::exit(1);
        }
    }
};

// What the window's backing store holds: on the offscreen platform, what was painted last.
QImage Painted(QWidget& window)
{
    return window.windowHandle()->screen()->grabWindow(window.winId()).toImage();
}

double Step(int width, int height, Vorlane::Widget::FillMode mode)
{
    TShown shown(width, height, mode);
    shown.Load();
    shown.View.repaint();
    double angle = 30.0;
    const double ms = Compare::MedianMs(Compare::Runs(), [&] {
        shown.View.setAngle(angle += 0.5);
        shown.View.repaint();
    });
    // The row times a new angle until painted only if repaint() paints the new angle itself. Were
    // a build left running while repaint() painted an older frame, what lands later would change
    // the window: then there is no figure.
    shown.View.setAngle(angle += 0.5);
    shown.View.repaint();
    const QImage painted = Painted(shown.Window);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (std::chrono::steady_clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (Painted(shown.Window) != painted) {
        std::fprintf(stderr, "repaint() painted an older frame: the step is not timed until painted\n");
        return std::nan("");
    }
    return ms;
}

void Memory()
{
    Compare::PicturePath(PictureWidth, PictureHeight); // written before the baseline, if at all
    TShown shown(640, 480, Vorlane::Widget::Pad);
    QCoreApplication::processEvents();
    const long long baseline = Compare::StatusBytes("VmRSS:");
    shown.Load();
    shown.View.repaint();
    QCoreApplication::processEvents();
    const long long held = Compare::StatusBytes("VmRSS:") - baseline;
    const double shownBytes = 640.0 * 480 * 4;
    std::printf("widget-memory %.3f\nwidget-musthold %.3f\n", held / Compare::MiB,
                (double(PictureWidth) * PictureHeight * 4 + shownBytes) / Compare::MiB);

    const long long before = Compare::StatusBytes("VmRSS:");
    Compare::ResetPeak();
    shown.View.setAngle(30.5);
    shown.View.repaint();
    const long long step = Compare::StatusBytes("VmHWM:") - before;
    std::printf("step-memory %.3f\nstep-musthold %.3f\n", step / Compare::MiB, shownBytes / Compare::MiB);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    for (const char* row : {"widget640x480-all", "widget640x480-1"})
        if (Compare::Wanted(argc, argv, row))
            Compare::Report(row, Step(640, 480, Vorlane::Widget::Pad));
    for (const char* row : {"shrink529x425-all", "shrink529x425-1"})
        if (Compare::Wanted(argc, argv, row))
            Compare::Report(row, Step(529, 425, Vorlane::Widget::PreserveAspectFit));
    if (argc > 1 && std::strcmp(argv[1], "memory") == 0)
        Memory();
    return 0;
}
