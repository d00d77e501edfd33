#pragma once
// Hand-worked values for the tests of the loss methods with several regimes.
//
// A line fed from a fixed voltage U1 with P + jQ taken at its end has the
// receiving voltage V² from
//   V⁴ - (U1² - 2(PR + QX)) V² + (P² + Q²)(R² + X²) = 0
// and the load loss (P² + Q²) R / V²; two equal parallel lines are one line
// of half their R and X. The fixture networks are radial lines of this kind.

#include "lossarchive.h"
#include "tablestore.h"

#include <QStringList>
#include <QtTest>
#include <cmath>

namespace LossNet {

inline double lineLoss(double U1, double P, double Q, double R, double X)
{
    const double a = U1 * U1 - 2 * (P * R + Q * X);
    const double V2 = (a + std::sqrt(a * a - 4 * (P * P + Q * Q) * (R * R + X * X))) / 2;
    return (P * P + Q * Q) * R / V2;
}

// Load-loss hours per hour of the fill-factor formula of average loads.
inline double tauPerHour(double kz)
{
    return (0.333 / kz + 0.667) * 1.03;
}

inline QStringList keys(const ShablonTable& rows)
{
    QStringList out;
    for (const QStringList& r : rows)
        out << r.value(0) + "|" + r.value(1) + "|" + r.value(2);
    return out;
}

// Rows of the one record of "poteri.xml"; empty when the file is not there.
inline ShablonTable resultRows(const QString& path)
{
    return ReadArxivXML(path).value(0).rows;
}

// Within a part in 10^5 (the start voltages are the regime's own to 9
// decimals, the cells carry 7), or within rel.
inline bool near(const QString& cell, double expected, QString& why, double rel = 1e-5)
{
    const double v = cell.toDouble();
    if (std::fabs(v - expected) <= rel * std::fabs(expected) + 1e-6)
        return true;
    why = QString("got %1, expected %2").arg(cell).arg(expected, 0, 'f', 7);
    return false;
}

} // namespace LossNet

#define LOSS_CELL(row, k, expected)                                                             \
    do {                                                                                        \
        QString why;                                                                            \
        QVERIFY2(LossNet::near((row).value(k), (expected), why),                                \
                 qPrintable(QString("%1 cell %2: ").arg((row).value(0)).arg(k) + why));         \
    } while (0)

#define LOSS_CELL_NEAR(row, k, expected, rel)                                                   \
    do {                                                                                        \
        QString why;                                                                            \
        QVERIFY2(LossNet::near((row).value(k), (expected), why, (rel)),                         \
                 qPrintable(QString("%1 cell %2: ").arg((row).value(0)).arg(k) + why));         \
    } while (0)
