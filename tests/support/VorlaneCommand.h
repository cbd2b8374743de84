#pragma once

// The vorlane command of this build, run as a user runs it.

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace VorlaneTestSupport {

struct RunResult {
    int ExitCode = -1;
    QString Stdout;
    QString Stderr;
};

// The command's path; empty when the build has no command (VORLANE_BUILD_CLI off).
const char* VorlaneCommand();

// Runs the command with these arguments on the offscreen platform, in workingDirectory when one
// is given. A run that has not ended after two minutes is killed and fails the test.
RunResult RunVorlane(const QStringList& arguments, const QString& workingDirectory = QString());

} // namespace VorlaneTestSupport

// At the start of a test that runs the command: skips it in a build without one.
#define VORLANE_SKIP_WITHOUT_COMMAND()                                                                                 \
    if (!*VorlaneTestSupport::VorlaneCommand())                                                                        \
    GTEST_SKIP() << "built without the vorlane command (VORLANE_BUILD_CLI=OFF)"
