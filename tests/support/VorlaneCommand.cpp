/*
 * Runs the vorlane program as a child process and gathers its exit code and output. The path is
 * fixed at compile time; when a run fails, the test is marked failed and the result keeps its exit
 * code of -1 and empty texts.
 */
#include "VorlaneCommand.h"

#include <QProcess>
#include <QProcessEnvironment>

namespace VorlaneTestSupport {

const char* VorlaneCommand()
{
#ifdef VORLANE_EXE
    return VORLANE_EXE;
#else
    return "";
#endif
}

RunResult RunVorlane(const QStringList& arguments, const QString& workingDirectory)
{
    RunResult result;
    if (!*VorlaneCommand()) {
        ADD_FAILURE() << "this build has no vorlane command to run";
        return result;
    }
    QProcess process;
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(environment);
    process.start(QString::fromUtf8(VorlaneCommand()), arguments);
    // The wait also returns false when the program could not start; a crash ends the wait normally
    // and shows only in exitStatus.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) {
        // Not left running past the test, holding its files and the machine's memory.
        process.kill();
        // kill() does not wait, so this lets the process end before QProcess is destroyed.
        process.waitForFinished();
        ADD_FAILURE() << "vorlane did not finish normally: " << arguments.join(' ').toStdString();
        return result;
    }
    result.ExitCode = process.exitCode();
    result.Stdout = QString::fromUtf8(process.readAllStandardOutput());
    result.Stderr = QString::fromUtf8(process.readAllStandardError());
    return result;
}

} // namespace VorlaneTestSupport
