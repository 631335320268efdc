/*
 * Runs two timed actions in alternating pairs, then reduces them to medians and to a median of
 * per-pair ratios.
 */
#include "pairs.h"

#include <algorithm>

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    // With an even count the two middle values are averaged: {1, 3, 4, 8} gives (3 + 4) / 2 = 3.5.
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Pairs::ratio() const
{
    QList<double> ratios;
    for (qsizetype i = 0; i < ours.size(); ++i)
        ratios.append(ours[i] / reference[i]);
    return median(ratios);
}

Pairs alternate(int count, const std::function<double()> &ours, const std::function<double()> &reference,
                bool warmUp)
{
    if (warmUp) {
        ours();
        reference();
    }
    Pairs pairs;
    for (int i = 0; i < count; ++i) {
        pairs.ours.append(ours());
        pairs.reference.append(reference());
    }
    return pairs;
}
