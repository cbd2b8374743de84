// No thread to be had: the system refuses every new thread (a process limit of one, a
// container's pids limit reached). The control captures, turns and paints a raster picture on
// the calling thread, with the pixels it gives when threads are there, instead of waiting for
// ever for a piece of Qt's threaded drawing that no thread will run; a vector picture, whose
// drawing Qt splits along its edges, is refused with a message.
//
// The refusal is made here, in the test program: its pthread_create stands in for the C
// library's for every caller in the process (Qt's pool, the kernel threads), and fails
// with EAGAIN, as the system does at such a limit, while Refusing is set.

#include "HardeningSupport.h"

#include "Exception.h"
#include "Parallel.h"

#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <dlfcn.h>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <unistd.h>

using namespace Vorlane;
using namespace VorlaneHardeningTest;

namespace {

std::atomic<bool> Refusing{false};

using TCreate = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

} // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg)
{
    if (Refusing.load())
        return EAGAIN;
    static const auto real = reinterpret_cast<TCreate>(dlsym(RTLD_NEXT, "pthread_create"));
    return real(thread, attr, start, arg);
}

namespace {

// Refuses threads for its lifetime. A watchdog started before the refusal ends the program
// if the work hangs, so a wait that never ends fails the test instead of the whole run.
class TNoThreads
{
public:
    TNoThreads()
    {
        // Threads Qt's pool holds from earlier tests would take the pieces: let them go, so
        // the pool has to ask for new ones, as in a process that never had any.
        QThreadPool::globalInstance()->waitForDone();
        FWatchdog = std::thread([this] {
            std::unique_lock lock(FMutex);
            if (!FDone.wait_for(lock, std::chrono::seconds(60), [this] { return FOver; })) {
                std::fputs("still waiting after 60 s with no thread to be had\n", stderr);
                _exit(3);
            }
        });
        Refusing = true;
    }
    ~TNoThreads()
    {
        Refusing = false;
        {
            std::lock_guard lock(FMutex);
            FOver = true;
        }
        FDone.notify_all();
        FWatchdog.join();
    }

private:
    std::thread FWatchdog;
    std::mutex FMutex;
    std::condition_variable FDone;
    bool FOver = false;
};

struct TShown {
    std::vector<uint32_t> Source, Rotated;
    QImage Screen;
    bool operator==(const TShown&) const = default;
};

// A picture captured, turned and painted over its parent, large enough that Qt would split its
// drawing and conversions into pieces for its pool.
TShown Show(const std::function<void(TVorlane&)>& givePicture)
{
    QWidget parent;
    parent.resize(1100, 900);
    auto* v = new TVorlane(&parent);
    v->SetBounds(0, 0, 1100, 900);
    v->SetRotationAngle(30);
    v->SetCenter(true);
    givePicture(*v);
    return {WordsOf(v->SourceBuffer()), WordsOf(v->RotatedBuffer()), RenderOf(parent)};
}

// A gradient whose alpha falls from left to right, so drawing it blends every pixel.
QImage Translucent(int width, int height)
{
    QImage image = Gradient(width, height).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, (image.pixel(x, y) & 0xFFFFFFu) | (uint32_t(255 - x * 255 / width) << 24));
    return image;
}

TEST(TVorlaneThreadRefusal, WithNoThreadToBeHadTheControlDrawsOnTheCallingThread)
{
    QTemporaryDir dir;
    const QString png = dir.filePath("photo.png"), svg = dir.filePath("drawing.svg");
    ASSERT_TRUE(WriteFile(png, Encode(Translucent(900, 700), "png")));
    ASSERT_TRUE(WriteFile(svg,
                          "<svg xmlns='http://www.w3.org/2000/svg' width='900' height='700'>"
                          "<circle cx='450' cy='350' r='300' fill='#248' fill-opacity='0.6'/></svg>"));
    const struct {
        const char* Name;
        std::function<void(TVorlane&)> Give;
        int KernelThreads; // 1: a machine of one core, where nothing is split into bands
    } rows[] = {
        {"a bitmap given in code", [](TVorlane& v) { GivePicture(v, Translucent(900, 700)); }, 0},
        {"a PNG file", [&](TVorlane& v) { v.Picture()->LoadFromFile(png); }, 0},
        {"a PNG file on one core", [&](TVorlane& v) { v.Picture()->LoadFromFile(png); }, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        Vorlane::SetKernelThreadCount(row.KernelThreads);
        const TShown threaded = Show(row.Give);
        ASSERT_FALSE(threaded.Source.empty());
        TShown alone;
        {
            const TNoThreads none;
            alone = Show(row.Give);
        }
        EXPECT_TRUE(alone == threaded);
    }
    Vorlane::SetKernelThreadCount(0);

    // Qt's drawing of a vector picture splits along its edges, which no band can bound: it is
    // refused with a message instead of waiting, and the control shows nothing of it.
    QWidget parent;
    parent.resize(200, 100);
    auto* v = new TVorlane(&parent);
    v->SetBounds(0, 0, 200, 100);
    {
        const TNoThreads none;
        try {
            v->Picture()->LoadFromFile(svg);
            ADD_FAILURE() << "no error";
        } catch (const EOutOfResources& e) {
            EXPECT_TRUE(e.Message().contains("No thread can be started")) << e.what();
        }
        EXPECT_TRUE(v->SourceBuffer().IsEmpty());
        RenderOf(parent);
    }
    v->Picture()->LoadFromFile(svg);
    EXPECT_EQ(v->SourceBuffer().Width(), 900);
}
} // namespace
