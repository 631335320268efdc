// Measures one probe through Quorvel for Windows and prints three rows of the benchmark's table:
// against the installed probe tool run alone; against the tool with its output shown in a text
// area; and the probe runner alone against the tool alone. scripts/bench-windows installs Quorvel
// under Wine, puts this program beside the installed one, so that it loads the installed Qt, and
// runs it:
//
//   quorvel_windows_bench TOOL CLIP [RESULTS]
//
// TOOL is the installed clientinfo.exe and CLIP a real clip. The table goes to RESULTS when given,
// as the console output of a program under Wine may not reach the terminal that started Wine.

#include "measurements.h"
#include "pairs.h"
#include "rows.h"

#include <QApplication>
#include <QFile>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

constexpr int PairCount = 15;
constexpr double Target = 1.10;

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.size() < 2 || arguments.size() > 3) {
        std::fprintf(stderr, "usage: quorvel_windows_bench TOOL CLIP [RESULTS]\n");
        return 2;
    }
    const QString &tool = arguments[0];
    const QString &clip = arguments[1];
    if (!arguments.value(2).isEmpty()) {
        // Rows print to standard output; it becomes the results file.
        if (!std::freopen(qPrintable(arguments[2]), "w", stdout)) {
            std::fprintf(stderr, "quorvel_windows_bench: cannot write %s\n", qPrintable(arguments[2]));
            return 1;
        }
    }
    Rows::printHeading();
    Rows rows;
    rows.addRatio(u"one probe through the installed Quorvel for Windows, against the installed tool run alone"_s,
                  alternate(
                      PairCount, [&] { return oursRunMs(tool, clip); }, [&] { return referenceRunMs(tool, clip); }),
                  Target);
    // What showing the report costs under Wine, where painting text takes far longer than on Linux.
    const QSize area = reportAreaSize(tool);
    rows.addRatio(u"the same, against the installed tool alone with its output shown in a text area of the report "
                  u"area's size"_s,
                  alternate(
                      PairCount, [&] { return oursRunMs(tool, clip); },
                      [&] { return referenceRunMs(tool, clip, area); }),
                  Target);
    // What the runner and its job object cost, without the window.
    rows.addRatio(u"one probe by the probe runner alone (the tool in its job), against the installed tool run alone"_s,
                  alternate(
                      PairCount, [&] { return confinedRunMs(tool, clip); }, [&] { return referenceRunMs(tool, clip); }),
                  Target);
    return 0;
}
