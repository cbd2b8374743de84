// The control's own rebuilds of a 4000 x 3000 picture with soft alpha, offscreen, all cores:
//     compare_rebuild turn4000x3000-all          median ms of one angle step until the buffers
//                                                are ready (the capture is reused)
//     compare_rebuild rebuild4000x3000-all       median ms of the rebuild after the picture is
//                                                edited (capture over red and blue, recovery,
//                                                rotation)
//     compare_rebuild proportional529x425-all    median ms of one angle step shown Proportional
//                                                and centred in a 529 x 425 client area, until
//                                                painted
//     compare_rebuild memory                     peak bytes of each rebuild, bytes it must hold
//     compare_rebuild parts                      the steps' shares: capture, recovery, rotation,
//                                                and the Proportional step's scaling and paint
//     compare_rebuild picture OUT.png            writes the picture, for timing the command

#include "CompareCommon.h"

#include "AlphaRecovery.h"
#include "Bitmap.h"
#include "PelkVorlane2.h"
#include "Rotation.h"
#include "Scaling.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <fstream>

using namespace Vorlane;

namespace {

long long StatusBytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, n, field) == 0)
            return std::atoll(line.c_str() + n + 1) * 1024;
    return -1;
}

// Starts a new peak: the high-water mark falls back to what is resident now.
void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

QString WritePicture(const QTemporaryDir& dir)
{
    const std::vector<uint32_t> words = Compare::MixedWords(4000, 3000, 7);
    QImage image(4000, 3000, QImage::Format_ARGB32);
    for (int y = 0; y < 3000; ++y) {
        auto* line = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < 4000; ++x) {
            // Smooth colour with soft alpha edges, more like a picture than noise.
            const uint32_t w = words[size_t(y) * 4000 + x];
            const uint32_t a = (x / 200 + y / 150) % 3 == 0 ? 255 : (w >> 24);
            line[x] = (a << 24) | ((x * 255 / 4000) << 16) | ((y * 255 / 3000) << 8) | (w & 0xFF);
        }
    }
    const QString path = dir.filePath("picture.png");
    image.save(path, "PNG", 100);
    return path;
}

// Peak bytes that one rebuild takes beyond what stays, and the bytes its buffers must hold.
// freed: what the rebuild lets go before it builds again (the rest of the memory stays).
void ReportMemory(const char* name, long long freed, long long held, const std::function<void()>& rebuild)
{
    const long long before = StatusBytes("VmRSS:");
    ResetPeak();
    rebuild();
    const long long peak = StatusBytes("VmHWM:") - (before - freed);
    std::printf("%s %lld %lld\n", name, peak, held);
}

long long BufferBytes(const Vorlane::PixelBuffer& buffer)
{
    return static_cast<long long>(buffer.WordCount()) * 4;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = WritePicture(dir);
    if (argc > 2 && std::strcmp(argv[1], "picture") == 0)
        return QFile::copy(path, QString::fromLocal8Bit(argv[2])) ? 0 : 1;
    TVorlane control;
    control.resize(640, 480);
    control.SetPictureSource(path);

    double angle = 30.0;
    if (Compare::Wanted(argc, argv, "turn4000x3000-all")) {
        const double ms = Compare::MedianMs(Compare::Runs(), [&] { control.SetRotationAngle(angle += 0.5); });
        Compare::Report("turn4000x3000-all", ms);
    }
    if (Compare::Wanted(argc, argv, "rebuild4000x3000-all")) {
        control.SetRotationAngle(angle += 0.5);
        // An edit of the picture: everything is drawn and worked out again.
        const double ms = Compare::MedianMs(Compare::Runs(), [&] { control.Picture()->Graphic()->Changed(); });
        Compare::Report("rebuild4000x3000-all", ms);
    }
    // The demo's large control: Proportional and Center on, in its 529 x 425 client area.
    QWidget window;
    window.resize(560, 460);
    TVorlane shown(&window);
    shown.SetBounds(8, 8, 529, 425);
    shown.SetCenter(true);
    shown.SetProportional(true);
    if (Compare::Wanted(argc, argv, "proportional529x425-all") || (argc > 1 && std::strcmp(argv[1], "parts") == 0)) {
        shown.SetPictureSource(path);
        shown.SetRotationAngle(angle);
        Compare::ShowExposed(window);
    }
    if (Compare::Wanted(argc, argv, "proportional529x425-all")) {
        const double ms = Compare::MedianMs(Compare::Runs(), [&] {
            shown.SetRotationAngle(angle += 0.5);
            shown.repaint();
        });
        Compare::Report("proportional529x425-all", ms);
    }
    if (argc > 1 && std::strcmp(argv[1], "memory") == 0) {
        control.SetRotationAngle(angle += 0.5);
        // A step lets go of the turned buffer only; the capture stays.
        ReportMemory("memory-turn", BufferBytes(control.RotatedBuffer()), BufferBytes(control.RotatedBuffer()),
                     [&] { control.SetRotationAngle(angle += 0.5); });
        // An edit lets go of the source and turned buffers, and holds two 24-bit captures too.
        const long long freed = BufferBytes(control.SourceBuffer()) + BufferBytes(control.RotatedBuffer());
        ReportMemory("memory-rebuild", freed, freed + 2LL * 4000 * 3000 * 3,
                     [&] { control.Picture()->Graphic()->Changed(); });
    }
    if (argc > 1 && std::strcmp(argv[1], "parts") == 0) {
        // The capture as the control makes it: the graphic drawn over a solid colour, in 24 bits.
        TGraphic* graphic = control.Picture()->Graphic();
        const double capture = Compare::MedianMs(Compare::Runs(), [&] {
            TBitmap red;
            red.Canvas()->Brush()->SetColor(clRed);
            red.SetWidth(4000);
            red.SetHeight(3000);
            red.Canvas()->FillRect(red.Canvas()->ClipRect());
            red.Canvas()->Draw(0, 0, graphic);
            red.SetPixelFormat(TBitmap::pf24bit);
        });
        const Vorlane::PixelBuffer& source = control.SourceBuffer();
        const double rotate = Compare::MedianMs(Compare::Runs(), [&] {
            const double a = control.AngleRadians();
            Vorlane::PixelBuffer out = Vorlane::RotateBuffer(source, a, control.RotatedWidth(), control.RotatedHeight(),
                                                             control.BlendPixel());
        });
        // Captures as the platform hands them over: 24-bit rows padded to four bytes.
        const ptrdiff_t stride = (4000 * 3 + 3) / 4 * 4;
        const std::vector<uint8_t> red = Compare::RandomBytes(size_t(stride) * 3000, 8);
        const std::vector<uint8_t> blue = Compare::RandomBytes(size_t(stride) * 3000, 9);
        const double unmix = Compare::MedianMs(Compare::Runs(), [&] {
            Vorlane::PixelBuffer out = Vorlane::UnmixCaptures(red.data(), stride, blue.data(), stride, 4000, 3000, 0);
        });
        // The Proportional step after its rotation: the scaling, then the paint.
        const Vorlane::PixelBuffer& turned = shown.RotatedBuffer();
        const double scale = Compare::MedianMs(Compare::Runs(), [&] {
            Vorlane::PixelBuffer out = Vorlane::ScaleBuffer(turned, shown.DisplayWidth(), shown.DisplayHeight(),
                                                            shown.BlendPixel());
        });
        const double paint = Compare::MedianMs(Compare::Runs(), [&] { shown.repaint(); });
        std::printf("capture %.3f (one of two)\nrecovery %.3f\nrotation %.3f\nscaling to %dx%d %.3f\npaint %.3f\n",
                    capture, unmix, rotate, shown.DisplayWidth(), shown.DisplayHeight(), scale, paint);
    }
    return 0;
}
