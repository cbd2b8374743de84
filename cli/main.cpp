// vorlane: the control's renderer on the command line. See UsageText() for the contract.

#include "CommandLine.h"
#include "Diagnostics.h"
#include "ExitCodes.h"
#include "Renderer.h"

#include <cstdio>
#include <string>
#include <vector>

#ifndef VORLANE_VERSION
#error "VORLANE_VERSION must name the project's version"
#endif

// Parses the arguments into one command, then prints help or the version to stdout, reports a
// usage error on stderr, or passes the options to RunRender, whose result becomes the exit status.
int main(int argc, char** argv)
{
    using namespace VorlaneCli;
    // Drops the program name; with argc 0 both ends are argv, giving an empty list.
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
    const CommandLine command = ParseCommandLine(arguments);
    switch (command.What) {
    case CommandLine::Action::Help:
        std::fputs(UsageText(), stdout);
        // Output is buffered, so a full disk may show only at the flush; ferror catches an earlier
        // failed write.
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? ExitOk : ExitFailure;
    case CommandLine::Action::Version:
        std::printf("vorlane %s\n", VORLANE_VERSION);
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? ExitOk : ExitFailure;
    case CommandLine::Action::UsageError:
        PrintError(command.Error);
        std::fputs("\n", stderr);
        std::fputs(UsageText(), stderr);
        return ExitUsage;
    case CommandLine::Action::Render: break;
    }
    return RunRender(command.Options);
}
