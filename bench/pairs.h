#pragma once

#include <QList>

#include <functional>

// Figures measured in pairs, ours then the reference's, because the machine is shared and noisy.

double median(QList<double> values);

struct Pairs
{
    QList<double> ours;
    QList<double> reference;

    double oursMedian() const { return median(ours); }
    double referenceMedian() const { return median(reference); }
    // The median of the pairs' ratios: a pair shares the moment's load on the machine.
    double ratio() const;
};

// count pairs, measured alternately. Unless warmUp is false, a first pair, not counted, brings the
// files, the fonts and the tool into memory.
Pairs alternate(int count, const std::function<double()> &ours, const std::function<double()> &reference,
                bool warmUp = true);
