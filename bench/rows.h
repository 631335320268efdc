#pragma once

#include "pairs.h"

#include <QString>
#include <QTextStream>

#include <functional>

// A time in milliseconds, with one decimal below 100 ms.
QString ms(double value);

// Prints the rows of the benchmark's table as they are measured.
class Rows
{
public:
    // The table's heading, printed before its first row.
    static void printHeading();

    void add(const QString &name, const QString &ours, const QString &reference, double ratio, const QString &ratioText,
             double target, const QString &targetText);
    void addRatio(const QString &name, const Pairs &pairs, double target,
                  const std::function<QString(double)> &format = ms);

private:
    QTextStream m_out{stdout};
};
