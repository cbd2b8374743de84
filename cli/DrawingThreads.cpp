#include "DrawingThreads.h"

#include <QSemaphore>
#include <QThreadPool>

#include <algorithm>
#include <memory>
#include <system_error>
#include <thread>

namespace VorlaneCli {

namespace {

// Whether the system gives this process one more thread now. Asked with a thread of our own,
// whose refusal is an exception, before the pool is asked, whose refusal loses the task.
bool AThreadCanStart()
{
    try {
        std::thread([] {}).join();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

} // namespace

void KeepQtDrawingThreads()
{
    QThreadPool* pool = QThreadPool::globalInstance();
    if (!pool)
        return;
    // Qt's drawing gains little past four threads; the rest stay for the pixel kernels.
    const int wanted = std::clamp(pool->maxThreadCount(), 1, 4);
    pool->setExpiryTimeout(-1); // a thread kept is never given back, so none is started later
    // Shared with the tasks: one refused late may still run after this returns.
    struct TSignals {
        QSemaphore Started, Gate, Finished;
    };
    const auto signals_ = std::make_shared<TSignals>();
    int kept = 0;
    // Each thread is held at the gate until all are started, so every start takes a new one.
    while (kept < wanted && AThreadCanStart()) {
        pool->start([signals_] {
            signals_->Started.release();
            signals_->Gate.acquire();
            signals_->Finished.release();
        });
        if (!signals_->Started.tryAcquire(1, 5000))
            break; // refused after all: that task is lost, the threads already kept serve
        ++kept;
    }
    // Not waitForDone(): that would end the very threads being kept.
    signals_->Gate.release(wanted);
    signals_->Finished.acquire(kept);
    if (kept > 0)
        pool->setMaxThreadCount(kept);
}

} // namespace VorlaneCli
