#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QProcess;

// What keeps one run's probe tool in bounds, and how the run reaches the tool and whatever it
// started: on Linux a process group of the tool's own and its confinement (see confinement.h), on
// Windows a job object (see windows/tooljob.h). The build picks one implementation,
// toolbounds_linux.cpp or windows/toolbounds_windows.cpp, so that nothing of the system's own
// reaches the run or those who use it.
class ToolBounds
{
public:
    // Readies process, the tool with its arguments set, to start within the bounds; mediaPath is
    // the file it is to probe.
    ToolBounds(QProcess &process, const QString &mediaPath);
    ~ToolBounds();

    ToolBounds(const ToolBounds &) = delete;
    ToolBounds &operator=(const ToolBounds &) = delete;

    // Starts the tool, within the bounds or not at all: where they cannot be had, the tool is not
    // started and the answer says why. Empty once the start is under way; QProcess then reports
    // how it went.
    QString start();
    // Once QProcess reports the tool started: the layers it runs under, as the child named them
    // (none where the system has none to name).
    QStringList toolStarted();
    // Why a start failed, once QProcess has reported that it did.
    QString startError() const;
    // Whether a start that failed with error is made again rather than reported: the system's
    // passing failures only, and a few times at most.
    bool startAgain(const QString &error);

    // Whether the tool's process has ended, asked without waiting. QProcess hears of the end from
    // the event loop, so a tool may have ended a while before the run learns of it.
    bool toolHasEnded() const;
    // Asks the tool and what it started to end; false where the system has no gentler way than a
    // kill, which is then the caller's to do.
    bool askToEnd();
    // Kills the tool and what it started.
    void kill();
    // Ends what the tool started and left behind, also once the tool itself has ended, and lets go
    // of what was held for its start. A run that is over calls it; more calls do no harm.
    void endLeftovers();

private:
    struct Private;
    const std::unique_ptr<Private> d;
};
