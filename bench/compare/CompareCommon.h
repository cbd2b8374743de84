#pragma once

// What every side of the comparison shares: the same random pictures, the same sizes,
// and one way of timing and of reading memory and CPU time. Each program prints one line
// per figure it measured:
//     <figure> <value>
// in the unit compare.sh gives that figure (milliseconds unless it says otherwise).

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <fstream>
#include <vector>

#include <sys/resource.h>

#ifdef QT_GUI_LIB
#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>
#endif

#ifdef QT_WIDGETS_LIB
#include <QCoreApplication>
#include <QWidget>
#include <QWindow>
#endif

namespace Compare {

// Straight RGBA words (red in the low byte), alpha a quarter 0, a quarter 255 and the
// rest in between, as the control's own buffers hold them.
inline std::vector<uint32_t> MixedWords(int width, int height, uint32_t seed)
{
    std::vector<uint32_t> words(size_t(width) * height);
    std::mt19937 rng(seed);
    for (auto& w : words) {
        const uint32_t r = rng();
        uint32_t alpha;
        switch (r >> 30) {
        case 0: alpha = 0; break;
        case 1: alpha = 255; break;
        default: alpha = 1 + (r >> 8) % 254; break;
        }
        w = (r & 0x00FFFFFFu) | (alpha << 24);
    }
    return words;
}

// The same words premultiplied, in the B, G, R, A byte order of a premultiplied ARGB32
// image on a little-endian machine (and of pixman's a8r8g8b8).
inline std::vector<uint32_t> PremultipliedArgb(const std::vector<uint32_t>& words)
{
    std::vector<uint32_t> out(words.size());
    for (size_t i = 0; i < words.size(); ++i) {
        const uint32_t w = words[i];
        const uint32_t a = w >> 24;
        const uint32_t r = (w & 0xFF) * a / 255, g = ((w >> 8) & 0xFF) * a / 255, b = ((w >> 16) & 0xFF) * a / 255;
        out[i] = (a << 24) | (r << 16) | (g << 8) | b;
    }
    return out;
}

inline std::vector<uint8_t> RandomBytes(size_t count, uint32_t seed)
{
    std::vector<uint8_t> bytes(count);
    std::mt19937 rng(seed);
    for (auto& b : bytes)
        b = static_cast<uint8_t>(rng());
    return bytes;
}

// The box a w x h picture turned by 30 degrees needs, worked as the control works it.
inline void TurnedBox(int w, int h, double degrees, int& rw, int& rh)
{
    const long double a = degrees * 3.14159265358979323846L / 180.0L;
    const long double c = std::abs(std::cos(a)), s = std::abs(std::sin(a));
    const float fw = static_cast<float>(w * c + h * s), fh = static_cast<float>(w * s + h * c);
    rw = static_cast<int>(fw) + (fw != static_cast<int>(fw));
    rh = static_cast<int>(fh) + (fh != static_cast<int>(fh));
}

// One untimed run, then the median of `runs` timed ones.
inline double MedianMs(int runs, const std::function<void()>& work)
{
    work();
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

inline int Runs()
{
    const char* runs = std::getenv("COMPARE_RUNS");
    return runs ? std::max(1, std::atoi(runs)) : 7;
}

inline void Report(const char* row, double ms)
{
    std::printf("%s %.3f\n", row, ms);
    std::fflush(stdout);
}

// A field of /proc/self/status in bytes (VmRSS: what is resident, VmHWM: its peak).
inline long long StatusBytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, n, field) == 0)
            return std::atoll(line.c_str() + n + 1) * 1024;
    return -1;
}

// Starts a new peak: VmHWM falls back to what is resident now.
inline void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// CPU time of the whole process, every thread (user and system), in seconds.
inline double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

constexpr double MiB = 1024.0 * 1024.0;

#ifdef QT_GUI_LIB
// The picture every face is shown, as a PNG file: smooth colour with soft alpha edges (a third
// of it opaque, the rest random alpha), more like a picture than noise. Written once into
// $COMPARE_PICTURES (compare.sh makes it) or a folder in /tmp, so every program of a run reads
// the same file and none pays for writing it.
inline QString PicturePath(int width, int height)
{
    const char* folder = std::getenv("COMPARE_PICTURES");
    const QString dir
        = folder ? QString::fromLocal8Bit(folder) : QDir::temp().filePath(QStringLiteral("vorlane-compare"));
    QDir().mkpath(dir);
    const QString path = QStringLiteral("%1/picture-%2x%3.png").arg(dir).arg(width).arg(height);
    if (QFile::exists(path))
        return path;
    const std::vector<uint32_t> words = MixedWords(width, height, 7);
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const uint32_t w = words[size_t(y) * width + x];
            const uint32_t a = (x / 200 + y / 150) % 3 == 0 ? 255 : (w >> 24);
            line[x] = (a << 24) | ((x * 255 / width) << 16) | ((y * 255 / height) << 8) | (w & 0xFF);
        }
    }
    // Written aside and renamed, so a program started beside this one never reads half a file.
    const QString partial = path + QStringLiteral(".part");
    if (!image.save(partial, "PNG", 100) || !QFile::rename(partial, path)) {
        QFile::remove(partial);
        if (!QFile::exists(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            std::exit(1);
        }
    }
    return path;
}
#endif

#ifdef QT_WIDGETS_LIB
// Shows a window and waits until the platform lets it paint, so repaint() really paints.
inline void ShowExposed(QWidget& window)
{
    window.show();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!(window.windowHandle() && window.windowHandle()->isExposed())
           && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QCoreApplication::processEvents();
}
#endif

// argv[1] names the row to run, or "all".
inline bool Wanted(int argc, char** argv, const char* row)
{
    return argc < 2 || std::strcmp(argv[1], "all") == 0 || std::strcmp(argv[1], row) == 0;
}

} // namespace Compare
