#pragma once

namespace VorlaneCli {

// Qt draws and converts large images on the threads of its global pool and waits for every
// piece it hands out. A pool thread that the system refuses to start (a process limit such as
// `prlimit --nproc`, a container's pids limit) takes its piece with it, and the wait never
// ends. So the pool's threads are started here, once, before anything else takes the
// process's share, and kept: the pool stops at the threads it got and never starts one later.
// With none to be had at all (a limit of one thread) Qt's threaded drawing cannot run.
void KeepQtDrawingThreads();

} // namespace VorlaneCli
