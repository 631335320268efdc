#include "p_main.h"
#include "terminationsignals.h"

#include <QApplication>
#include <QIcon>

#ifdef Q_OS_LINUX
#include "confinement.h"

#include <cstdio>
#endif

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Quorvel"_s);
    QApplication::setApplicationVersion(QLatin1StringView(QUORVEL_VERSION));
    QApplication::setDesktopFileName(u"org.example.Quorvel"_s);
    QApplication::setWindowIcon(QIcon(u":/icons/quorvel.png"_s));

#ifdef Q_OS_LINUX
    // Which of the probe tool's confinement layers this system offers, for a person who asks.
    if (qEnvironmentVariable("QUORVEL_VERBOSE") == u"1")
        std::fputs(Confinement::prepared().description().c_str(), stderr);
#endif

    Tquorvelmain quorvelmain;
    const TerminationSignals endOnSignal;
    quorvelmain.show();
    return app.exec();
}
