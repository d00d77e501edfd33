// Losses of the period by average loads with branches switched off during
// given intervals: one regime per distinct set of switched-off branches,
// weighted by the minutes the set lasts.

#include "c_urtask.h"
#include "intervalsets.h"
#include "lossmethods.h"
#include "readmodel.h"
#include "tablestore.h"

#include <QHash>
#include <QMap>
#include <algorithm>

namespace {

// Columns of the list "lineotkl".
enum { colId, colNB, colNE, colName, colDate1, colHour1, colMin1, colDate2, colHour2, colMin2 };

// Both minutes count from the start of the period and are inclusive, so start equal to end is an
// outage of one minute.
struct Outage {
    QString id;
    int start;
    int end;
};

// Start or end minute of a row; false when the day, hour or minute lies
// outside the period.
bool minuteOf(const QStringList& row, int dateCol, int days, int& minute)
{
    int d = 0, h = 0, m = 0;
    if (!LossMethods::wholeCell(row, dateCol, d) || !LossMethods::wholeCell(row, dateCol + 1, h)
        || !LossMethods::wholeCell(row, dateCol + 2, m))
        return false;
    if (d < 1 || d > days || h < 0 || h > 23 || m < 0 || m > 59)
        return false;
    // Day 2, 01:30 gives 1440 + 60 + 30 = 1530. The checks above keep the result within 0 to days
    // * 1440 - 1; on failure the output argument is left untouched.
    minute = (d - 1) * 1440 + h * 60 + m;
    return true;
}

} // namespace

int C_URtask::CalcOtkl()
{
    using namespace LossMethods;
    dropPage(*this);
    if (!pModel || !fillFactorOk(*this))
        return 1;
    ShablonTable rows;
    if (!readList(*this, "lineotkl",
                  {"id", "NB", "NE", "name", "Date1", "Hour1", "Min1", "Date2", "Hour2", "Min2"},
                  "Branch", rows))
        return 1;
    const ReadModel& md = *pModel;
    const int M = days * 1440;

    QVector<Outage> outages;
    QStringList refused;
    for (int r = 0; r < rows.size(); ++r) {
        const QStringList& row = rows[r];
        const QString head = "Строка " + QString::number(r + 1) + " списка отключений (ветвь "
                             + cell(row, colId) + "): ";
        int s = 0, e = 0;
        // s and e are compared only after both have parsed. A bad row is collected for the report
        // and left out, while the remaining rows still take part.
        if (!minuteOf(row, colDate1, days, s) || !minuteOf(row, colDate2, days, e))
            refused << head + "дата или время вне расчетного периода, строка не учтена";
        else if (e < s)
            refused << head + "окончание раньше начала, строка не учтена";
        else
            outages << Outage{cell(row, colId), s, e};
    }
    refuseRows(*this, refused, "списка отключений");

    // Ids as tokens of the sets: equal id lists are one set.
    QHash<QString, int> tokenOf;
    QStringList ids;
    QStringList unknown;
    QVector<ActiveInterval> spans;
    spans.reserve(outages.size());
    for (const Outage& o : outages) {
        // A token is the position of the id in ids, so the regime loop can turn it back into a
        // branch. The lookup also means an id missing from the network is reported once, however
        // many rows name it.
        auto it = tokenOf.constFind(o.id);
        if (it == tokenOf.constEnd()) {
            it = tokenOf.insert(o.id, ids.size());
            ids << o.id;
            if (md.vtvRow(o.id) < 0)
                unknown << o.id;
        }
        // Outages of unknown branches enter the spans too: they can still split the period into
        // sets, but switch nothing off later.
        spans << ActiveInterval{o.start, o.end, it.value()};
    }
    unknownIds(*this, "Ветви списка отключений отсутствуют в сети", unknown);

    // A node fed by one branch only loses its load while that branch is
    // out; the rest of the period carries its energy. Overlapping outages
    // of the node count once.
    QVector<int> branchCount(md.nUzl, 0);
    for (int b = 0; b < md.nVtv; ++b) {
        const int i = md.uzlRow(md.NB[b]);
        const int j = md.uzlRow(md.NE[b]);
        if (i >= 0)
            ++branchCount[i];
        // A branch with both ends at one node counts once there.
        if (j >= 0 && j != i)
            ++branchCount[j];
    }
    QMap<int, QVector<QPair<int, int>>> cutOff;
    for (const Outage& o : outages) {
        const int b = md.vtvRow(o.id);
        if (b < 0)
            continue;
        for (int number : {md.NB[b], md.NE[b]}) {
            const int k = md.uzlRow(number);
            if (k >= 0 && branchCount[k] == 1)
                cutOff[k] << qMakePair(o.start, o.end);
        }
    }
    for (auto it = cutOff.begin(); it != cutOff.end(); ++it) {
        QVector<QPair<int, int>>& spansOfNode = it.value();
        // The sweep below needs the intervals ordered by start. With 0-59 and 30-89 the first adds
        // 60 minutes, the second starts at 60 and adds 30, giving 90 rather than 120.
        std::sort(spansOfNode.begin(), spansOfNode.end());
        qint64 minutes = 0;
        int covered = -1; // last minute already counted
        for (const auto& p : spansOfNode) {
            const int from = std::max(p.first, covered + 1);
            if (p.second >= from)
                minutes += p.second - from + 1;
            covered = std::max(covered, p.second);
        }
        // A node cut off for the whole period has no remaining minutes to carry its energy, and
        // the division below would be by zero, so its load stays as it is.
        if (minutes <= 0 || minutes >= M)
            continue;
        // For 30 days M is 43200; 4320 minutes out give 43200 / 38880, about 1.11. The cap of 5
        // takes effect once the node is out for more than 80% of the period.
        const double f = std::min(5.0, double(M) / double(M - minutes));
        const int k = it.key();
        // Scaling is done once per node, ahead of the regime loop, so the factor does not build up
        // from one regime to the next.
        WPn[k] *= f;
        WQn[k] *= f;
        taskLog << "Коэффициент корррекции нагрузки для узла " + md.name[k] + " = "
                       + QString::number(f, 'f', 2);
    }

    const QVector<ActiveSet> sets = activeSets(spans, M);
    // Each regime must begin from the initial branch states, otherwise branches switched off for
    // one set would stay off in the next.
    const QVector<int> keep = State;
    for (int n = 0; n < sets.size(); ++n) {
        const ActiveSet& set = sets[n];
        regimeStarts(n + 1, sets.size());
        potRows.clear();
        QStringList off;
        for (int tok : set.tokens) {
            const int b = md.vtvRow(ids[tok]);
            if (b >= 0)
                State[b] = 1;
            off << ids[tok];
        }
        const QString regime = off.isEmpty() ? QString("без отключений")
                                             : "с отключением ветвей " + off.join(", ");
        regimeLabel = off.isEmpty() ? QString("Без отключений")
                                    : "Отключены ветви " + off.join(", ");
        const int r = CalcPotEn();
        regimeLabel.clear();
        // Restored before the result is checked, so a failed regime also leaves State as it was.
        State = keep;
        if (r > 0) {
            taskLog << "Расчет прерван: не рассчитан режим " + regime;
            return r;
        }
        // Units are minutes, so a set lasting 90 gives T = 1.5 hours.
        const double T = set.units / 60.0;
        SumPotEn(T, tauAverage(kz, T));
    }
    // potRows is cleared for every regime, so the accumulated rows have to replace it before
    // printing.
    potRows = potSum;
    PrintPotEn();
    return 0;
}
