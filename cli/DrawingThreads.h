#pragma once

namespace VorlaneCli {

// Qt draws and converts large images on the threads of its global pool and waits for every
// piece it hands out. A pool thread that the system refuses to start (a process limit such as
// `prlimit --nproc`, a container's pids limit) takes its piece with it, and the wait never
// ends. So the pool's threads are started here, once, before anything else takes the
// process's share, and kept: the pool stops at the threads it got and never starts one later.
// With none to be had at all (a limit of one thread) nothing waits for Qt's pool: the control
// then draws on the calling thread in bands Qt does not split, and the PNG writer takes the
// composed rows to RGB itself.
void KeepQtDrawingThreads();

} // namespace VorlaneCli
