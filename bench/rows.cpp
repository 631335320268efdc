/*
 * Prints a Markdown table to standard output one row at a time, flushing after each so that rows
 * appear while later cases are still being measured.
 */
#include "rows.h"

using namespace Qt::StringLiterals;

QString ms(double value)
{
    // From 100 up no decimals are shown: 123.46 prints "123 ms", and 12.345 prints "12.3 ms".
    return value >= 100 ? u"%1 ms"_s.arg(value, 0, 'f', 0) : u"%1 ms"_s.arg(value, 0, 'f', 1);
}

void Rows::printHeading()
{
    QTextStream out(stdout);
    out << "| case | ours | reference (same run) | ratio | target | met? |\n"
           "|---|---|---|---|---|---|\n";
}

void Rows::add(const QString &name, const QString &ours, const QString &reference, double ratio,
               const QString &ratioText, double target, const QString &targetText)
{
    m_out << "| " << name << " | " << ours << " | " << reference << " | " << ratioText << " | " << targetText << " | "
          << (ratio <= target ? "yes" : "NO") << " |\n";
    m_out.flush();
}

void Rows::addRatio(const QString &name, const Pairs &pairs, double target,
                    const std::function<QString(double)> &format)
{
    add(name, format(pairs.oursMedian()), format(pairs.referenceMedian()), pairs.ratio(),
        u"%1"_s.arg(pairs.ratio(), 0, 'f', 3), target, u"≤ %1"_s.arg(target, 0, 'f', 2));
}
