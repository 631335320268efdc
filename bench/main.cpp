// Measures Quorvel against its probe tool alone and prints one table. Each pair of figures comes
// from the same run of this program, measured alternately (ours, reference, ours, ...), because
// the machine is shared and noisy. The table quotes the median of each side's figures, and as the
// ratio the median of the pairs' ratios.
//
//   quorvel_bench [GROUP...]   all rows, or the groups named: probe waiting output line marks
//                              short memory startup batch
//
// Each group runs in a process of its own: a run that leaves the heap large would otherwise spare
// the next group the page faults a fresh program pays. For the same reason, and to measure memory
// and start-up at all, the program runs itself in these modes:
//   quorvel_bench group GROUP
//   quorvel_bench memory ours|reference|copy TOOL FILE WIDTH HEIGHT
//   quorvel_bench resident TOOL FILE...
//   quorvel_bench first-paint ours|reference|menu

#include "fixtures.h"
#include "measurements.h"
#include "pairs.h"
#include "rows.h"
#include "toollocation.h"

#include <QApplication>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QStringList>
#include <QTextStream>

#include <cstdio>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// KiB and MiB are binary units, used both for fixture sizes and for turning KiB readings into MiB.
constexpr qsizetype KiB = 1024;
constexpr qsizetype MiB = 1024 * KiB;
constexpr int PausedToolMs = 2000;
// The batch copies are named clip000 to clip099.
constexpr int BatchFiles = 100;
constexpr double ResidentAfterLargeMiB = 16;
// The table follows this order, whatever order the groups are named in on the command line.
const QStringList Groups = {u"probe"_s, u"waiting"_s, u"output"_s,  u"line"_s, u"marks"_s,
                            u"short"_s, u"memory"_s,  u"startup"_s, u"batch"_s};
// What the report of millions of short lines may take: the window answers within a second of the
// run's end, Select All and Copy within 5 s, and the peak memory grows by no more than 600 MiB.
constexpr double ShortLinesAfterRunMs = 1000;
constexpr double ShortLinesCopyMs = 5000;
constexpr double ShortLinesGrowthMiB = 600;

// Runs this program in another of its modes and returns what it prints.
QByteArray runSelf(const QStringList &arguments)
{
    QProcess child;
    // The child's error output, which carries progress lines and fatal messages, reaches the
    // terminal; only its standard output is captured.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    // There is no time limit. Any failure of the child is fatal here, so one failed measurement
    // stops the whole table.
    const bool ended = child.waitForFinished(-1) && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    if (!ended)
        qFatal("quorvel_bench: \"%s\" failed", qPrintable(arguments.join(u' ')));
    return child.readAllStandardOutput();
}

qint64 measureInChild(const QStringList &arguments)
{
    bool isNumber = false;
    // trimmed() removes the newline the child prints after its figure. Empty or non-numeric output
    // is fatal.
    const qint64 value = runSelf(arguments).trimmed().toLongLong(&isNumber);
    if (!isNumber)
        qFatal("quorvel_bench: \"%s\" printed no number", qPrintable(arguments.join(u' ')));
    return value;
}

double startupMs(const QString &side)
{
    const qint64 start = monotonicNs();
    // The clock is read before the child is launched, and the child prints the same clock at its
    // first paint. The difference therefore covers launch, start-up and painting: 1 000 000 000 ns
    // here and 1 250 000 000 ns there give 250 ms.
    return double(measureInChild({u"first-paint"_s, side}) - start) / 1e6;
}

QString mebibytes(double kib)
{
    // The argument is KiB: 153600 gives "150.0 MiB".
    return u"%1 MiB"_s.arg(kib / 1024, 0, 'f', 1);
}

void progress(const QString &name)
{
    // Progress goes to standard error so that it stays out of the output the parent copies into
    // the table.
    std::fprintf(stderr, "measuring: %s\n", qPrintable(name));
}

// Runs one group in this process and returns 0, or 2 for an unknown group. Whatever the group
// prints on standard output is what printTable relays.
int measureGroup(const QString &group)
{
    // The folder and every file made in it go away when this function returns.
    Fixtures fixtures;
    if (!fixtures.isValid())
        qFatal("quorvel_bench: cannot make a folder for the files it probes");
    const QString tool = probeToolPath();
    // The bench tool is given the prepared files in place of media, while the real tool is used
    // only with the clip.
    const QString fake = QStringLiteral(BENCHTOOL_PATH);
    // The clip is made only by the groups that call this lambda; failing to make it is fatal.
    const auto clip = [&] {
        if (!fixtures.makeClip(tool, u"clip.mp4"_s))
            qFatal("quorvel_bench: cannot make a clip with %s", qPrintable(tool));
        return fixtures.path(u"clip.mp4"_s);
    };
    // The main window's report area, measured once, so that each reference report area gets the
    // same size and lays out the same text.
    const QSize area = reportAreaSize(fake);
    Rows rows;

    if (group == u"probe") {
        const QString name = u"one probe of a real clip (3 s, H.264 and AAC)"_s;
        progress(name);
        const QString media = clip();
        // The two timings are taken alternately 15 times, with 1.05 as the row's limit.
        rows.addRatio(name,
                      alternate(
                          15, [&] { return oursRunMs(tool, media); }, [&] { return referenceRunMs(tool, media); }),
                      1.05);
        const QString confined = u"one probe of the real clip, confined, against the bare tool"_s;
        progress(confined);
        // The same real clip is run again, this time without a window, to set the probing itself
        // against the bare tool.
        rows.addRatio(confined,
                      alternate(
                          15, [&] { return confinedRunMs(tool, media); }, [&] { return referenceRunMs(tool, media); }),
                      1.05);
    } else if (group == u"waiting") {
        const QString name = u"waiting: processor time during a run that pauses 2 s"_s;
        progress(name);
        const QString paused = fixtures.pausedOutput(u"paused.mp4"_s, PausedToolMs);
        QList<double> cpu;
        QList<double> wall;
        // Three runs of a report that pauses 2 s on the bench tool.
        for (int i = 0; i < 3; ++i) {
            const CpuAndWall run = oursRunCpu(fake, paused);
            cpu.append(run.cpuMs);
            wall.append(run.wallMs);
        }
        // This is a ratio of medians, not a median of ratios: 15 ms of CPU over 2100 ms of wall
        // time is 0.71 %, under the 1 % limit.
        const double ratio = median(cpu) / median(wall);
        rows.add(name, ms(median(cpu)) + u" CPU"_s, ms(median(wall)) + u" wall"_s, ratio,
                 u"%1 %"_s.arg(ratio * 100, 0, 'f', 2), 0.01, u"≤ 1 %"_s);
    } else if (group == u"output") {
        const QList<std::pair<qsizetype, QString>> sizes = {
            {64 * KiB, u"64 KiB"_s}, {1 * MiB, u"1 MiB"_s}, {4 * MiB, u"4 MiB"_s}, {16 * MiB, u"16 MiB"_s}};
        QList<double> oursMs;
        for (const auto &[bytes, label] : sizes) {
            const QString name = u"output of %1 in 75-character lines"_s.arg(label);
            progress(name);
            const QString output = fixtures.output(u"output-%1.mp4"_s.arg(bytes), bytes);
            // Larger outputs get fewer pairs: 5 at 16 MiB, 9 at 4 MiB, 15 at 1 MiB and 21 at 64
            // KiB.
            const int count = bytes >= 16 * MiB ? 5 : bytes >= 4 * MiB ? 9 : bytes >= MiB ? 15 : 21;
            const Pairs pairs = alternate(
                count, [&] { return oursRunMs(fake, output); }, [&] { return referenceRunMs(fake, output, area); });
            oursMs.append(pairs.oursMedian());
            rows.addRatio(name, pairs, 1.15);
        }
        // The indices follow the order of sizes: [1] is 1 MiB and [3] is 16 MiB, which is divided
        // by 16 to give a figure per MiB. At 480 ms for 16 MiB and 25 ms for 1 MiB, the figures
        // are 30 against 25, a ratio of 1.2 under the 1.5 limit.
        const double at1 = oursMs[1];
        const double at16 = oursMs[3] / 16;
        rows.add(u"time per MiB of output: ours at 16 MiB, reference ours at 1 MiB"_s, ms(at16) + u"/MiB"_s,
                 ms(at1) + u"/MiB"_s, at16 / at1, u"%1"_s.arg(at16 / at1, 0, 'f', 3), 1.5, u"≤ 1.50"_s);
    } else if (group == u"line") {
        const QString name =
            u"one line of 1 MiB without a place to break (shown cut at 64 Ki characters), against 1 MiB in lines"_s;
        progress(name);
        const QString line = fixtures.unbrokenLine(u"line.mp4"_s, MiB);
        // The reference gets the same amount of text, but broken into ordinary lines.
        const QString lines = fixtures.output(u"lines.mp4"_s, MiB);
        rows.addRatio(name,
                      alternate(
                          15, [&] { return oursRunMs(fake, line); }, [&] { return referenceRunMs(fake, lines, area); }),
                      5);
    } else if (group == u"marks") {
        // The report one line: a letter and eight million combining marks, a single character
        // cluster that no line breaker can break and a shaper takes whole.
        const QString marks = fixtures.combiningMarks(u"marks.mp4"_s, 16 * MiB);
        const QString lines = fixtures.output(u"lines.mp4"_s, 16 * MiB);
        const QString name = u"one line of 16 MiB of combining marks, probe to paint, against 16 MiB in lines"_s;
        progress(name);
        rows.addRatio(name,
                      alternate(
                          5, [&] { return oursRunMs(fake, marks); }, [&] { return referenceRunMs(fake, lines, area); }),
                      1);
        const QString memory = u"memory: growth of peak resident memory at that line, against 16 MiB in lines"_s;
        progress(memory);
        // The area is passed as text and rebuilt into a QSize by the child in memory mode.
        const QStringList size = {QString::number(area.width()), QString::number(area.height())};
        const auto growth = [&](const QString &side, const QString &file) {
            // Each figure comes from a fresh child, so every peak starts from a new process; the
            // child reports it in KiB.
            return double(measureInChild(QStringList{u"memory"_s, side, fake, file} + size));
        };
        rows.addRatio(
            memory,
            alternate(
                3, [&] { return growth(u"ours"_s, marks); }, [&] { return growth(u"reference"_s, lines); }, false),
            1, mebibytes);
    } else if (group == u"short") {
        const QString lines = fixtures.shortLines(u"short.mp4"_s, 16 * MiB);
        const QString name = u"16 MiB in lines of one letter (8.4 million), probe to paint, against the run alone: "
                             u"the time after the run's end"_s;
        progress(name);
        const Pairs shown = alternate(
            5, [&] { return oursRunMs(fake, lines); }, [&] { return confinedRunMs(fake, lines); });
        QList<double> afterRun;
        // The difference is taken pair by pair: the time the window spends beyond the run itself.
        for (qsizetype i = 0; i < shown.ours.size(); ++i)
            afterRun.append(shown.ours[i] - shown.reference[i]);
        const double afterRunMs = median(afterRun);
        // The row is judged on the median difference alone, e.g. 1800 ms against 1200 ms gives 600
        // ms, under 1000 ms.
        rows.add(name, ms(shown.oursMedian()), ms(shown.referenceMedian()), afterRunMs, ms(afterRunMs),
                 ShortLinesAfterRunMs, u"≤ "_s + ms(ShortLinesAfterRunMs));

        const QString copy = u"Select All and Copy of that report, against a plain report area's copy of its text"_s;
        progress(copy);
        const Pairs copied = alternate(
            5, [&] { return oursCopyMs(fake, lines); }, [&] { return referenceCopyMs(fake, lines); });
        // The limit applies to our copy time alone, not to a ratio with the reference.
        rows.add(copy, ms(copied.oursMedian()), ms(copied.referenceMedian()), copied.oursMedian(),
                 ms(copied.oursMedian()), ShortLinesCopyMs, u"≤ "_s + ms(ShortLinesCopyMs));

        const QString memory = u"memory: growth of peak resident memory at that report, shown and copied, against "
                               u"16 MiB in 75-character lines, shown"_s;
        progress(memory);
        const QString output = fixtures.output(u"memory.mp4"_s, 16 * MiB);
        const QStringList size = {QString::number(area.width()), QString::number(area.height())};
        // Both sides are our window: the first probes the short lines and then copies them, the
        // second only shows the 75-character output. The row's value is the first side's median in
        // MiB, held to 600.
        const Pairs growth = alternate(
            3,
            [&] {
                return double(measureInChild(QStringList{u"memory"_s, u"copy"_s, fake, lines} + size));
            },
            [&] {
                return double(measureInChild(QStringList{u"memory"_s, u"ours"_s, fake, output} + size));
            },
            false);
        rows.add(memory, mebibytes(growth.oursMedian()), mebibytes(growth.referenceMedian()),
                 growth.oursMedian() / 1024, mebibytes(growth.oursMedian()), ShortLinesGrowthMiB,
                 u"≤ %1 MiB"_s.arg(ShortLinesGrowthMiB));
    } else if (group == u"memory") {
        const QString name = u"memory: growth of peak resident memory at 16 MiB of output"_s;
        progress(name);
        const QString output = fixtures.output(u"memory.mp4"_s, 16 * MiB);
        const QStringList size = {QString::number(area.width()), QString::number(area.height())};
        const auto growth = [&](const QString &side) {
            return double(measureInChild(QStringList{u"memory"_s, side, fake, output} + size));
        };
        rows.addRatio(name,
                      alternate(
                          3, [&] { return growth(u"ours"_s); }, [&] { return growth(u"reference"_s); }, false),
                      1.25, mebibytes);

        // What a large report leaves behind once a small one has replaced it.
        const QString after = u"memory: resident after a 16 MiB report and then a small one, against a fresh "
                              u"program after the small one"_s;
        progress(after);
        const QString small = fixtures.output(u"small.mp4"_s, 64 * KiB);
        // The first side probes the large report and then the small one in the same process; the
        // second probes only the small one in a fresh process.
        const Pairs resident = alternate(
            3, [&] { return double(measureInChild({u"resident"_s, fake, output, small})); },
            [&] { return double(measureInChild({u"resident"_s, fake, small})); }, false);
        QList<double> extra;
        for (qsizetype i = 0; i < resident.ours.size(); ++i)
            extra.append((resident.ours[i] - resident.reference[i]) / 1024);
        const double extraMiB = median(extra);
        rows.add(after, mebibytes(resident.oursMedian()), mebibytes(resident.referenceMedian()), extraMiB,
                 u"%1%2 MiB"_s.arg(extraMiB >= 0 ? u"+" : u"").arg(extraMiB, 0, 'f', 1), ResidentAfterLargeMiB,
                 u"≤ +%1 MiB"_s.arg(ResidentAfterLargeMiB));
    } else if (group == u"startup") {
        // The empty window draws no text and so never loads the fonts; the second row sets the
        // same start-up beside a window that does.
        const QList<std::pair<QString, QString>> references = {
            {u"start-up: process start to the main window's first paint"_s, u"reference"_s},
            {u"start-up, against an empty window with one menu (fonts loaded on both sides)"_s, u"menu"_s}};
        for (const auto &[name, side] : references) {
            progress(name);
            rows.addRatio(name,
                          alternate(
                              21, [] { return startupMs(u"ours"_s); }, [side = side] { return startupMs(side); }),
                          1.25);
        }
    } else if (group == u"batch") {
        const QString name = u"100 files in one drop, against 100 bare tool runs"_s;
        progress(name);
        const QString media = clip();
        QStringList batch;
        for (int i = 0; i < BatchFiles; ++i) {
            const QString copy = fixtures.path(u"clip%1.mp4"_s.arg(i, 3, 10, QChar(u'0')));
            QFile::copy(media, copy);
            batch.append(copy);
        }
        rows.addRatio(
            name,
            alternate(
                3, [&] { return oursDropMs(tool, batch); }, [&] { return referenceBatchMs(tool, batch); }, false),
            1.05, [](double value) { return u"%1 s"_s.arg(value / 1000, 0, 'f', 2); });
    } else {
        std::fprintf(stderr, "quorvel_bench: no group %s; the groups are: %s\n", qPrintable(group),
                     qPrintable(Groups.join(u' ')));
        return 2;
    }
    return 0;
}

int printTable(const QStringList &wanted)
{
    // Every name is checked before the heading is printed, so a mistyped group prints only the
    // error and exit code 2.
    for (const QString &group : wanted) {
        if (!Groups.contains(group)) {
            std::fprintf(stderr, "quorvel_bench: no group %s; the groups are: %s\n", qPrintable(group),
                         qPrintable(Groups.join(u' ')));
            return 2;
        }
    }
    Rows::printHeading();
    QTextStream out(stdout);
    // A group named twice still runs once.
    for (const QString &group : Groups) {
        if (wanted.isEmpty() || wanted.contains(group)) {
            // Each group runs in a fresh child, and its standard output is copied into the table
            // unchanged.
            out << runSelf({u"group"_s, group});
            out.flush();
        }
    }
    return 0;
}

QtMessageHandler defaultMessageHandler = nullptr;

// The offscreen platform tells of each new window that it ignores size hints; the progress lines
// are easier to follow without that.
void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Any message with that word is dropped, whatever its type; all others go to the handler that
    // was installed before.
    if (!message.contains(u"propagateSizeHints"))
        defaultMessageHandler(type, context, message);
}

} // namespace

int main(int argc, char *argv[])
{
    // The handler is installed before QApplication is built, so that messages from its
    // construction are filtered too.
    defaultMessageHandler = qInstallMessageHandler(messageHandler);
    QApplication app(argc, argv);
    // mid(1) drops the program's own path.
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    const QString mode = arguments.value(0);
    // Only the memory and first-paint modes read this.
    const bool ours = arguments.value(1) == u"ours";

    // Each mode needs its exact number of arguments. Anything else, including no arguments, goes
    // to printTable, where every argument is taken as a group name.
    if (mode == u"group" && arguments.size() == 2)
        return measureGroup(arguments[1]);
    if (mode == u"memory" && arguments.size() == 6) {
        const QString &tool = arguments[2];
        const QString &file = arguments[3];
        const QSize area(arguments[4].toInt(), arguments[5].toInt());
        // "ours" measures the window showing the report, "copy" measures it after Select All and
        // Copy too, and any other word measures a plain report area of the given size.
        const qint64 kib = ours             ? oursPeakGrowthKiB(tool, file)
            : arguments.value(1) == u"copy" ? oursCopyPeakGrowthKiB(tool, file)
                                            : referencePeakGrowthKiB(tool, file, area);
        // A single number on standard output is what measureInChild reads.
        std::printf("%lld\n", static_cast<long long>(kib));
        return 0;
    }
    if (mode == u"resident" && arguments.size() >= 3) {
        // The tool comes first, then the files, which are probed in order in one window before the
        // resident figure is read.
        std::printf("%lld\n", static_cast<long long>(oursResidentAfterKiB(arguments[1], arguments.mid(2))));
        return 0;
    }
    if (mode == u"first-paint" && arguments.size() == 2) {
        const QString side = arguments.value(1);
        // Any side other than ours or menu gets a bare QMainWindow.
        const qint64 at = ours ? oursFirstPaintNs()
            : side == u"menu"  ? menuWindowFirstPaintNs()
                               : referenceFirstPaintNs();
        std::printf("%lld\n", static_cast<long long>(at));
        return 0;
    }
    return printTable(arguments);
}
