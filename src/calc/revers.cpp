// Average-load variants that change the generation of chosen nodes: reverse
// flows during given hours (one regime per distinct set of active
// intervals, weighted by its hours) and the exclusion of transit flows (the
// generation of the listed nodes removed for the whole period).

#include "c_urtask.h"
#include "intervalsets.h"
#include "lossmethods.h"
#include "readmodel.h"
#include "tablestore.h"

#include <QHash>
#include <cmath>

namespace {

// Columns of the lists "revers" and "tranzit".
enum { colNumber, colName, colEnerP, colEnerQ, colDate1, colHour1, colDate2, colHour2 };

// Row of each node by its key (nodeKey; last row wins).
QHash<QString, int> nodesByText(const ReadModel& md)
{
    QHash<QString, int> rows;
    rows.reserve(md.nUzl);
    for (int k = 0; k < md.nUzl; ++k)
        rows.insert(md.numberText[k], k);
    return rows;
}

// Start or end hour of a row; false when the day or hour lies outside the
// period.
bool hourOf(const QStringList& row, int dateCol, int days, int& hour)
{
    int d = 0, h = 0;
    if (!LossMethods::wholeCell(row, dateCol, d) || !LossMethods::wholeCell(row, dateCol + 1, h))
        return false;
    if (d < 1 || d > days || h < 0 || h > 23)
        return false;
    hour = (d - 1) * 24 + h;
    return true;
}

struct Reverse {
    int node;  // model row
    double P;  // MW during the interval
    double Q;  // Mvar
};

} // namespace

int C_URtask::CalcRevers()
{
    using namespace LossMethods;
    dropPage(*this);
    if (!pModel || !fillFactorOk(*this))
        return 1;
    ShablonTable rows;
    if (!readList(*this, "revers",
                  {"number", "name", "enerP", "enerQ", "Date1", "Hour1", "Date2", "Hour2"}, "Node",
                  rows))
        return 1;
    const ReadModel& md = *pModel;
    const int H = days * 24;
    const QHash<QString, int> nodeRow = nodesByText(md);

    // Each row is a token of its own: two rows never make one set.
    QVector<Reverse> reverses;
    QVector<ActiveInterval> spans;
    QStringList refused;
    QStringList unknown;
    for (int r = 0; r < rows.size(); ++r) {
        const QStringList& row = rows[r];
        const QString number = nodeKey(cell(row, colNumber));
        const QString head = "Строка " + QString::number(r + 1) + " списка реверсов (узел "
                             + number + "): ";
        int s = 0, e = 0;
        const double enerP = listNumber(row, colEnerP);
        const double enerQ = listNumber(row, colEnerQ);
        if (!hourOf(row, colDate1, days, s) || !hourOf(row, colDate2, days, e)) {
            refused << head + "дата или час вне расчетного периода, строка не учтена";
        } else if (e < s) {
            refused << head + "окончание раньше начала, строка не учтена";
        } else if (!std::isfinite(enerP) || !std::isfinite(enerQ)) {
            refused << head + "неверно задана энергия, строка не учтена";
        } else if (!nodeRow.contains(number)) {
            // Changes nothing in any regime.
            unknown << number;
        } else {
            const int d = e - s + 1;
            spans << ActiveInterval{s, e, reverses.size()};
            reverses << Reverse{nodeRow.value(number), enerP / d, enerQ / d};
        }
    }
    refuseRows(*this, refused, "списка реверсов");
    unknownIds(*this, "Узлы списка реверсов отсутствуют в сети", unknown);

    const QVector<ActiveSet> sets = activeSets(spans, H);
    const QVector<double> keepP = WPg, keepQ = WQg;
    int setNumber = 0;
    for (const ActiveSet& set : sets) {
        regimeStarts(++setNumber, sets.size());
        potRows.clear();
        QStringList nodes;
        for (int tok : set.tokens) {
            const Reverse& rv = reverses[tok];
            // The regime divides the energy by the node's hours in service,
            // so the interval's power is kept whatever they are.
            const int otkl = md.otkl[rv.node];
            const int h = otkl > 0 && otkl < H ? H - otkl : H;
            WPg[rv.node] = rv.P * h;
            WQg[rv.node] = rv.Q * h;
            nodes << md.numberText[rv.node];
        }
        const QString regime = nodes.isEmpty() ? QString("без реверса")
                                               : "с реверсом в узлах " + nodes.join(", ");
        regimeLabel = nodes.isEmpty() ? QString("Без реверса")
                                      : "Реверс в узлах " + nodes.join(", ");
        const int r = CalcPotEn();
        regimeLabel.clear();
        // Only the rows of a set are active in it.
        WPg = keepP;
        WQg = keepQ;
        if (r > 0) {
            taskLog << "Расчет прерван: не рассчитан режим " + regime;
            return r;
        }
        const double T = double(set.units);
        SumPotEn(T, tauAverage(kz, T));
    }
    potRows = potSum;
    PrintPotEn();
    return 0;
}

int C_URtask::CalcTranzit()
{
    using namespace LossMethods;
    dropPage(*this);
    if (!pModel || !fillFactorOk(*this))
        return 1;
    ShablonTable rows;
    if (!readList(*this, "tranzit", {"number", "name", "enerP", "enerQ"}, "Node", rows))
        return 1;
    const QHash<QString, int> nodeRow = nodesByText(*pModel);
    QStringList unknown;
    for (const QStringList& row : rows) {
        const auto it = nodeRow.constFind(nodeKey(cell(row, colNumber)));
        if (it == nodeRow.constEnd()) {
            unknown << cell(row, colNumber);
            continue;
        }
        WPg[it.value()] = 0;
        WQg[it.value()] = 0;
    }
    unknownIds(*this, "Узлы списка транзитов отсутствуют в сети", unknown);
    potRows.clear();
    const int r = CalcPotEn();
    if (r > 0) {
        taskLog << "Расчет прерван: не рассчитан режим";
        return r;
    }
    const double T = days * 24;
    SumPotEn(T, tauAverage(kz, T));
    potRows = potSum;
    PrintPotEn();
    return 0;
}
