/*
 * Reports a running step on one stderr line, drawn by a helper thread that sleeps while no step is
 * active. Begin and End change the step under the mutex and wake the thread; SetPercent only
 * stores an atomic, so a new percent waits for the next redraw. Where stderr is no terminal, no
 * thread starts and the calls do nothing.
 */
#include "ProgressLine.h"

#include <chrono>
#include <cstdio>
#include <unistd.h>

namespace VorlaneCli {

namespace {

// Quicker steps never show a line.
constexpr auto ShowAfter = std::chrono::milliseconds(500);
constexpr auto RedrawEvery = std::chrono::milliseconds(200);

// Loops because write() may take only part of the text; on an error the rest is dropped silently.
void WriteStderr(const std::string& text)
{
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(STDERR_FILENO, p, left);
        if (n <= 0)
            return;
        p += n;
        left -= size_t(n);
    }
}

} // namespace

ProgressLine::ProgressLine() : FEnabled(::isatty(STDERR_FILENO) == 1)
{
    if (!FEnabled)
        return;
    FThread = std::thread([this] {
        std::unique_lock<std::mutex> lock(FMutex);
        while (!FQuit) {
            if (!FActive) {
                FWake.wait(lock);
                continue;
            }
            const unsigned step = FStep;
            if (!FShown) {
                // Wait out the delay; a step that ends (or is replaced) meanwhile is never shown.
                if (FWake.wait_for(lock, ShowAfter, [&] { return FQuit || FStep != step || !FActive; }))
                    continue;
                FShown = true;
            }
            Draw();
            FWake.wait_for(lock, RedrawEvery, [&] { return FQuit || FStep != step || !FActive; });
        }
    });
}

ProgressLine::~ProgressLine()
{
    if (!FEnabled)
        return;
    End();
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FQuit = true;
    }
    FWake.notify_all();
    // Joined with the mutex released, since the thread must retake it to leave its wait and see
    // FQuit.
    FThread.join();
}

void ProgressLine::Begin(const std::string& label)
{
    if (!FEnabled)
        return;
    End();
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FLabel = label;
        FPercent = -1;
        FActive = true;
        // If End and Begin both run before the thread wakes, FActive is true again and only the
        // number tells it that the step changed.
        ++FStep;
    }
    FWake.notify_all();
}

void ProgressLine::SetPercent(int percent)
{
    if (FEnabled)
        FPercent = percent;
}

void ProgressLine::End()
{
    if (!FEnabled)
        return;
    {
        std::lock_guard<std::mutex> lock(FMutex);
        if (!FActive)
            return;
        FActive = false;
        ++FStep;
        // Erased under the mutex, so Draw cannot put the old line back afterwards.
        if (FShown)
            WriteStderr("\r\033[K"); // erase the line, so later messages start clean
        FShown = false;
    }
    FWake.notify_all();
}

// Called with the mutex held.
void ProgressLine::Draw()
{
    std::string line = "\rvorlane: ";
    line += FLabel;
    const int percent = FPercent;
    if (percent >= 0) {
        line += ' ';
        line += std::to_string(percent);
        line += '%';
    } else {
        line += "...";
    }
    line += "\033[K";
    WriteStderr(line);
}

} // namespace VorlaneCli
