#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QSysInfo>

class QDir;

// What Quorvel's command line asks for: its help, its version, or files to probe. The options come
// first; "--" ends them, so that a file whose name starts with a dash can follow.
class CommandLine
{
    Q_DECLARE_TR_FUNCTIONS(CommandLine)

public:
    enum class Request { Probe, Help, Version, Refusal };

    // The files of the command line as the main window takes them: the paths to probe, in order,
    // and a note on each name that is not probed.
    struct Files
    {
        QStringList paths;
        QStringList notes;
    };

    // arguments as the program got them, its own name first.
    explicit CommandLine(const QStringList &arguments);
    // The same from main()'s own arguments, decoded as the system encodes them: for the time before
    // the application object exists.
    CommandLine(int argc, const char *const *argv);

    Request request() const { return m_request; }
    // For Help and Version the text for standard output, for a Refusal the one for standard error.
    const QString &message() const { return m_message; }
    // Prints the message where it belongs and returns the status the program then ends with: 0 after
    // the help or the version, 2 after a refusal.
    int answer() const;

    // Each name is a path, relative to workingFolder unless absolute, or a file:// address, which
    // counts when it names a file on this machine (hostName: this machine's name). A folder is not
    // probed, and neither is a file of another machine; an empty name is passed over.
    Files files(const QDir &workingFolder, const QString &hostName = QSysInfo::machineHostName()) const;

private:
    Request m_request = Request::Probe;
    QString m_message;
    QStringList m_names;
};
