#pragma once

namespace VorlaneCli {

// The exit status of `vorlane`, as documented in its usage text.
enum ExitCode : int {
    ExitOk = 0,
    ExitFailure = 1,     // INPUT unreadable or OUTPUT unwritable: the platform's message is shown
    ExitUsage = 2,       // a wrong use of the command line: the problem, then the usage
    ExitEmptyBuffer = 3, // --buffer names a buffer the settings leave empty; nothing is written
};

} // namespace VorlaneCli
