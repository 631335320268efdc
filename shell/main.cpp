#include "commandline.h"
#include "mainwindow.h"
#include "terminationsignals.h"

#include <QApplication>
#include <QDir>
#include <QIcon>

#ifdef Q_OS_LINUX
#include "confinement.h"

#include <cstdio>
#endif

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    // Help and the version need no display: they are given before Qt looks for one.
    if (const CommandLine beforeQt(argc, argv);
        beforeQt.request() == CommandLine::Request::Help || beforeQt.request() == CommandLine::Request::Version)
        return beforeQt.answer();

    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Quorvel"_s);
    QApplication::setApplicationVersion(QLatin1StringView(QUORVEL_VERSION));
    QApplication::setDesktopFileName(u"org.example.Quorvel"_s);
    QApplication::setWindowIcon(QIcon(u":/icons/quorvel.png"_s));

    // Qt has taken its own options (-platform, -style) out of the arguments: any option left is unknown.
    const CommandLine commandLine(QApplication::arguments());
    if (commandLine.request() != CommandLine::Request::Probe)
        return commandLine.answer();

#ifdef Q_OS_LINUX
    // Which of the probe tool's confinement layers this system offers, for a person who asks.
    if (qEnvironmentVariable("QUORVEL_VERBOSE") == u"1")
        std::fputs(Confinement::prepared().description().c_str(), stderr);
#endif

    MainWindow window;
    const TerminationSignals endOnSignal;
    window.show();
    const CommandLine::Files files = commandLine.files(QDir::current());
    window.openFiles(files.paths, files.notes);
    return app.exec();
}
