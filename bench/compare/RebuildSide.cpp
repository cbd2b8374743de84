// The control's whole rebuild after an angle change (capture over red and blue,
// recovery, rotation), on a 4000 x 3000 picture with soft alpha, offscreen.
//     compare_rebuild rebuild4000x3000-all   median milliseconds of one angle write
//     compare_rebuild memory                 peak bytes of one rebuild, bytes it must hold
//     compare_rebuild parts                  the kernels' share: rotation, recovery alone

#include "CompareCommon.h"

#include "AlphaRecovery.h"
#include "PelkVorlane2.h"
#include "Rotation.h"

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>

#include <fstream>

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

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = WritePicture(dir);
    TVorlane control;
    control.resize(640, 480);
    control.SetPictureSource(path);

    double angle = 30.0;
    if (Compare::Wanted(argc, argv, "rebuild4000x3000-all")) {
        const double ms = Compare::MedianMs(Compare::Runs(), [&] {
            angle += 0.5;
            control.SetRotationAngle(angle);
        });
        Compare::Report("rebuild4000x3000-all", ms);
    }
    if (argc > 1 && std::strcmp(argv[1], "memory") == 0) {
        control.SetRotationAngle(angle += 0.5);
        // What the rebuild frees before it builds again: the old source and turned buffers.
        const long long old = static_cast<long long>(control.SourceBuffer().WordCount() + control.RotatedBuffer().WordCount()) * 4;
        const long long before = StatusBytes("VmRSS:");
        ResetPeak();
        control.SetRotationAngle(angle += 0.5);
        const long long peak = StatusBytes("VmHWM:") - (before - old);
        // Source and turned buffers, and the two 24-bit captures.
        const long long held = static_cast<long long>(control.SourceBuffer().WordCount() + control.RotatedBuffer().WordCount()) * 4
                             + 2LL * 4000 * 3000 * 3;
        std::printf("memory %lld %lld\n", peak, held);
    }
    if (argc > 1 && std::strcmp(argv[1], "parts") == 0) {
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
        std::printf("rotation %.3f\nrecovery %.3f\n", rotate, unmix);
    }
    return 0;
}
