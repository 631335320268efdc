#include "commandline.h"

#include "localfileaddress.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

constexpr int RefusalStatus = 2;

QString helpText(const QCommandLineParser &parser)
{
    // Qt's own first line names the program by the path it was started with, or by a placeholder
    // before the application object exists.
    const QString qtHelp = parser.helpText();
    return CommandLine::tr("Usage: quorvel [options] [--] [FILE...]") + u'\n' + qtHelp.section(u'\n', 1) + u'\n'
        + CommandLine::tr("Qt's own options, such as -platform NAME and -style NAME, are taken as well.") + u'\n';
}

void print(const QString &text, std::FILE *stream)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

QStringList decoded(int argc, const char *const *argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

} // namespace

CommandLine::CommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    // A word after a single dash is one option, as Qt's own -platform is: an unknown one is named
    // whole ("-x.mp4"), not as a bundle of letters.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        tr("Shows what audio and video files contain. Each FILE is probed in turn, as files chosen with\n"
           "File > Load File are, and the window ends on the last one's report."));
    const QCommandLineOption help({u"h"_s, u"help"_s}, tr("Show this help and exit."));
    const QCommandLineOption version({u"v"_s, u"version"_s}, tr("Show the version and exit."));
    parser.addOption(help);
    parser.addOption(version);
    parser.addPositionalArgument(u"FILE"_s,
                                 tr("A path, relative to the working folder unless absolute, or a file:// address.\n"
                                    "After --, a FILE may start with a dash."),
                                 u"[FILE...]"_s);

    const bool parsed = parser.parse(arguments);
    // Help and the version are given whatever else the line holds, as a person asking for them expects.
    if (parser.isSet(help)) {
        m_request = Request::Help;
        m_message = helpText(parser);
    } else if (parser.isSet(version)) {
        m_request = Request::Version;
        m_message = tr("Quorvel %1").arg(QLatin1StringView(QUORVEL_VERSION)) + u'\n';
    } else if (!parsed) {
        m_request = Request::Refusal;
        m_message = tr("Quorvel: %1").arg(parser.errorText()) + u'\n'
            + tr("A file whose name starts with a dash goes after --. See quorvel --help.") + u'\n';
    } else {
        m_names = parser.positionalArguments();
    }
}

CommandLine::CommandLine(int argc, const char *const *argv)
    : CommandLine(decoded(argc, argv))
{ }

int CommandLine::answer() const
{
    switch (m_request) {
    case Request::Help:
    case Request::Version:
        print(m_message, stdout);
        return 0;
    case Request::Refusal:
        print(m_message, stderr);
        return RefusalStatus;
    case Request::Probe:
        break;
    }
    return 0;
}

CommandLine::Files CommandLine::files(const QDir &workingFolder, const QString &hostName) const
{
    Files files;
    for (const QString &name : m_names) {
        if (name.isEmpty())
            continue;
        QString path = name;
        // What a desktop hands over for %U. A file of the working folder whose name starts so is
        // named ./file:...
        if (name.startsWith(u"file:"_s, Qt::CaseInsensitive)) {
            path = localPathOf(QUrl(name), hostName);
            if (path.isEmpty()) {
                files.notes.append(tr("[Not probed: %1 is no file on this machine.]").arg(name));
                continue;
            }
        }
        path = QDir::cleanPath(workingFolder.absoluteFilePath(QDir::fromNativeSeparators(path)));
        if (QFileInfo(path).isDir()) {
            files.notes.append(tr("[Not probed: %1 is a folder.]").arg(QDir::toNativeSeparators(path)));
            continue;
        }
        files.paths.append(path);
    }
    return files;
}
