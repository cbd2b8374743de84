#include "Parallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

namespace Vorlane {

namespace {

using Detail::PieceFunction;

// The cores this process may run on: a process bound to two cores (taskset, a container's
// cpuset) gains nothing from more threads, whatever the machine has.
int AllCores()
{
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return std::min(CPU_COUNT(&set), 256);
#endif
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<int>(std::min(n, 256u));
}

// Workers wait for a job, take pieces from a shared counter until none are left, and
// report back; the caller takes pieces too, so one thread means no hand-over at all.
class ThreadPool
{
public:
    ~ThreadPool() { Resize(0); }

    void SetCount(int count) { FWanted.store(count <= 0 ? AllCores() : std::min(count, 256)); }

    int Count() const { return FWanted.load(); }

    void Run(int count, int grain, PieceFunction body, void* context)
    {
        if (count <= 0)
            return;
        grain = std::max(grain, 1);
        std::unique_lock busy(FJobMutex, std::try_to_lock);
        const int pieces = (count + grain - 1) / grain;
        const int wanted = FWanted.load();
        if (!busy.owns_lock() || wanted <= 1 || pieces <= 1) {
            body(context, 0, count);
            return;
        }
        try {
            Resize(std::min({wanted, pieces, FCeiling + 1}) - 1);
        } catch (...) {
            // No room for the thread list: the calling thread does it all.
            body(context, 0, count);
            return;
        }
        {
            std::lock_guard lock(FMutex);
            FBody = body;
            FContext = context;
            FCount = count;
            FGrain = grain;
            FNext.store(0);
            FRunning = static_cast<int>(FWorkers.size());
            ++FGeneration;
        }
        FWake.notify_all();
        TakePieces();
        std::unique_lock lock(FMutex);
        FDone.wait(lock, [this] { return FRunning == 0; });
        FBody = nullptr;
    }

private:
    void TakePieces()
    {
        for (;;) {
            const int begin = FNext.fetch_add(FGrain);
            if (begin >= FCount)
                return;
            FBody(FContext, begin, std::min(FCount, begin + FGrain));
        }
    }

    void Work(unsigned long long seen)
    {
        std::unique_lock lock(FMutex);
        for (;;) {
            FWake.wait(lock, [&] { return FStop || FGeneration != seen; });
            if (FStop)
                return;
            seen = FGeneration;
            lock.unlock();
            TakePieces();
            lock.lock();
            if (--FRunning == 0)
                FDone.notify_one();
        }
    }

    // Called with FJobMutex held (or from the destructor), never during a job.
    void Resize(int workers)
    {
        if (static_cast<int>(FWorkers.size()) == workers)
            return;
        {
            std::lock_guard lock(FMutex);
            FStop = true;
        }
        FWake.notify_all();
        for (std::thread& t : FWorkers)
            t.join();
        FWorkers.clear();
        FStop = false;
        // A new worker waits for the next job, not the last one.
        const unsigned long long generation = FGeneration;
        // Threads the system refuses (a process limit) just leave more pieces to the others
        // and to the caller, which waits only for workers that exist; later jobs stop asking
        // for more than the system gave.
        try {
            for (int i = 0; i < workers; ++i)
                FWorkers.emplace_back([this, generation] { Work(generation); });
        } catch (const std::system_error&) {
            FCeiling = static_cast<int>(FWorkers.size());
        }
    }

    std::mutex FJobMutex; // one job at a time
    std::mutex FMutex;
    std::condition_variable FWake;
    std::condition_variable FDone;
    std::vector<std::thread> FWorkers;
    PieceFunction FBody = nullptr;
    void* FContext = nullptr;
    int FCount = 0;
    int FGrain = 1;
    std::atomic<int> FNext{0};
    int FRunning = 0;
    unsigned long long FGeneration = 0;
    bool FStop = false;
    std::atomic<int> FWanted{AllCores()};
    int FCeiling = 255; // the most workers the system has given; lowered when it refuses one
};

ThreadPool& Pool()
{
    static ThreadPool pool;
    return pool;
}

} // namespace

void SetKernelThreadCount(int count)
{
    Pool().SetCount(count);
}

int KernelThreadCount()
{
    return Pool().Count();
}

namespace Detail {

void ParallelForPieces(int count, int grain, PieceFunction piece, void* context)
{
    Pool().Run(count, grain, piece, context);
}

} // namespace Detail

void RunInPieces(int count, int grain, const std::function<void(int begin, int end)>& body)
{
    Detail::ParallelFor(count, grain, body);
}

} // namespace Vorlane
