#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace VorlaneCli {

// A one-line progress report on stderr for work that takes long: it appears only when stderr is
// a terminal and a step has been running for a while, and it is erased when the step ends, so
// quick runs and redirected output stay silent. A helper thread draws the line because the long
// steps (decoding, turning) run inside the control and do not call back while they work.
class ProgressLine
{
public:
    ProgressLine();
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // Starts a step; percent is -1 while unknown. Ends the step before it, if any.
    void Begin(const std::string& label);
    void SetPercent(int percent);
    void End();

private:
    void Draw();

    const bool FEnabled;
    std::mutex FMutex;
    std::condition_variable FWake;
    std::string FLabel;
    std::atomic<int> FPercent{-1};
    bool FActive = false;
    bool FShown = false;
    bool FQuit = false;
    unsigned FStep = 0;
    std::thread FThread;
};

} // namespace VorlaneCli
