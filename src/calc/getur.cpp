// Steady-state report: the solver's results back into the task in model
// order, the loss rows by district and voltage class, the task-log summary
// and the page "Расчет установившегося режима".

#include "c_urcalc.h"
#include "c_urtask.h"
#include "dialogs.h"
#include "htmlbody.h"
#include "readmodel.h"
#include "urformat.h"
#include "vocabulary.h"

#include <QDir>
#include <QHash>
#include <QSet>
#include <cmath>
#include <algorithm>

using UrFmt::f;
using UrFmt::i;

namespace {

const char* const pageTitle = "Расчет установившегося режима";

// Sums of one district and voltage class.
struct ClassSums {
    // The loss fields come from branches and node shunts, the other fields from node loads,
    // generation and branch flows.
    double line = 0;    // load losses in lines
    double tr = 0;      // load losses in transformers
    double noLoad = 0;  // no-load losses: node shunts and transformer GC
    double nodeNl = 0;  // the node-shunt part of noLoad
    double loadP = 0, loadQ = 0;
    double flowP = 0, flowQ = 0; // balance-point flows
    double genP = 0, genQ = 0;
    double pereP = 0;   // negative generation, shown as Переток
};

// QVector::fill with a size both resizes and overwrites, so nothing from an earlier regime
// survives in these arrays.
template <class V>
void zeroed(V& v, int size)
{
    v.fill(0, size);
}

} // namespace

// A false written flag gives an empty cell instead of "0.0000000". The caller decides what is
// worth printing: v > 0 for losses, v != 0 for generation.
QString C_URtask::potCell(double v, bool written)
{
    return written ? QString::number(v, 'f', 7) : QString();
}

// Writes one page and records the outcome in flags that are raised here but not lowered, so one
// failure among several pages stays visible. A failure is logged and shown in a dialog, then
// returned as false so the caller can go on.
bool C_URtask::writeReportPage(const QString& pageTitle_, const QString& period,
                               const QStringList& rows, bool isResult)
{
    // The shell makes the folder at start-up; a folder deleted since must
    // not cost the user every report.
    QDir().mkpath(Velmor_PATH + "html");
    if (HtmlBody(pageTitle_, period, rows)) {
        pageWritten = true;
        return true;
    }
    const QString text = "Ошибка записи файла html/" + pageTitle_ + ".html";
    taskLog << text;
    Dialogs::warning(text);
    pageNotWritten = true;
    if (isResult)
        resultsNotWritten = true;
    return false;
}

// Three decimals, and more where a load that is not zero would read as zero
// (0.4 kW is "0.0004 МВт").
static QString megawatts(double v)
{
    // For v = 0.0004 the test against 0.0005 adds a fourth decimal and the test against 0.00005
    // stops there. Nine decimals is the ceiling; an exact zero keeps three.
    int decimals = 3;
    while (v != 0 && decimals < 9 && std::fabs(v) < 0.5 * std::pow(10.0, -decimals))
        ++decimals;
    return QString::number(v, 'f', decimals) + " МВт";
}

// items joined by sep; past cap (when set) "… и еще N" stands for the rest.
static QString listed(const QStringList& items, const QString& sep, int cap)
{
    // With cap 15 and 18 items, 15 are joined and the tail reports 3 more; a cap of 0 or less
    // means no limit.
    if (cap <= 0 || items.size() <= cap)
        return items.join(sep);
    return items.mid(0, cap).join(sep) + sep + "… и еще " + QString::number(items.size() - cap);
}

// Builds one note for each kind of recovery that took place. The dropped-load note reads
// droppedLoads and droppedPn, which getUR fills beforehand; the other two read the solver
// directly. The indices in droppedLoads are solver indices, not model rows.
QStringList C_URtask::recoveryNotes(int cap) const
{
    QStringList notes;
    if (!pCalc)
        return notes;
    const C_URcalc& c = *pCalc;
    const auto mw = megawatts;
    QStringList changed;
    QSet<int> seen;
    for (int k : c.typeChanged) {
        if (k < 0 || k >= int(c.number.size()) || seen.contains(k))
            continue;
        seen.insert(k);
        // What the added slack node supplies.
        changed << QString::number(c.number[k]) + " " + c.name[k] + " - "
                       + mw(k < int(c.Pg.size()) ? c.Pg[k] : 0.0);
    }
    if (!changed.isEmpty())
        notes << "Режим рассчитан с изменением типа узлов на БУ: " + listed(changed, ", ", cap);
    if (!droppedLoads.isEmpty()) {
        QStringList dropped;
        for (const auto& d : droppedLoads)
            dropped << QString::number(c.number[d.first]) + " " + c.name[d.first] + " - " + mw(d.second);
        notes << "Режим рассчитан со снятой нагрузкой в узлах: " + listed(dropped, ", ", cap) + "; всего снято "
                     + mw(droppedPn);
    }
    if (!c.lowVoltage.empty()) {
        QStringList low;
        for (int k : c.lowVoltage)
            low << QString::number(c.number[k]) + " " + c.name[k] + " - " + QString::number(c.U[k], 'f', 3)
                       + " кВ";
        notes << "Режим рассчитан с напряжением ниже 0.5 Uном в узлах: " + listed(low, "; ", cap);
    }
    return notes;
}

// Copies a finished regime into the task and reports it; without a solver or a model it changes
// nothing. The steps depend on their order: dropped loads are read before the input loads are
// overwritten, no-load terms need the restored voltages, and the network rows sum what the
// district rows gathered.
void C_URtask::getUR()
{
    if (!pCalc || !pModel)
        return;
    const C_URcalc& c = *pCalc;
    const ReadModel& md = *pModel;
    const int nu = md.nUzl;
    const int nv = md.nVtv;

    // 1. Totals.
    sumPn = c.sumPn;
    sumQn = c.sumQn;
    sumDPxx = c.sumDPxx;
    sumDQxx = c.sumDQxx;
    sumDP = c.sumDPn + c.sumDPxx;
    sumP = c.sumPn + c.sumDPn + c.sumDPxx;
    urLog = c.log;

    // Loads the recovery dropped, as this regime's input had them (the
    // task's loads are still the input here).
    droppedLoads.clear();
    droppedPn = 0;
    {
        QSet<int> seen;
        for (int k : c.loadDropped) {
            if (k < 0 || k >= int(c.number.size()) || seen.contains(k))
                continue;
            seen.insert(k);
            // The node number links the solver's order to the model's. The pair keeps the solver
            // index for recoveryNotes, while the load comes from the model row; a node without a
            // row counts as zero.
            const int r = md.uzlRow(c.number[k]);
            const double p = r >= 0 && r < Pn.size() ? Pn[r] : 0.0;
            droppedLoads.append(qMakePair(k, p));
            droppedPn += p;
        }
    }

    // 2. Nodes back to model order.
    U.fill(0, nu);
    // The base voltage is first taken from the model, then replaced by the solver's Ubase for the
    // nodes the solver holds. Step 7 picks the voltage class from the result.
    UVN.resize(nu);
    for (int k = 0; k < nu; ++k)
        numberCell(md.UVN[k], UVN[k]);
    s.resize(nu);
    type.resize(nu);
    Pn.resize(nu);
    Qn.resize(nu);
    Pg.resize(nu);
    Qg.resize(nu);
    Gsch.resize(nu);
    Bsch.resize(nu);
    const int cn = int(c.number.size());
    // A node the solver does not list keeps U at zero, which step 5 counts as switched off. The
    // other arrays were only resized, so there they keep what the task already held.
    for (int k = 0; k < cn; ++k) {
        const int r = md.uzlRow(c.number[k]);
        if (r < 0)
            continue;
        U[r] = c.U[k];
        s[r] = c.s[k];
        type[r] = c.type[k];
        Pn[r] = c.Pn[k];
        Qn[r] = c.Qn[k];
        Pg[r] = c.Pg[k];
        Qg[r] = c.Qg[k];
        Gsch[r] = c.Gsch[k];
        Bsch[r] = c.Bsch[k];
        UVN[r] = c.Ubase[k];
    }

    // 3. Branches back to model order; branches out of service keep zeros.
    for (QVector<double>* v : {&tok1, &tok2, &ptk1, &ptk2, &qtk1, &qtk2, &duvl, &dp, &dq, &qvl,
                               &dPGC, &wdp, &wdq, &wptk, &wqtk})
        zeroed(*v, nv);
    for (QVector<double>* v : {&dPsch, &dQsch, &dPsch0, &WPxx, &WQxx})
        zeroed(*v, nu);
    // The shorter length bounds the loop, so ids without results keep the zeros set above instead
    // of being read past the end.
    const int cm = std::min(c.id.size(), c.dp.size());
    for (int b = 0; b < cm; ++b) {
        const int r = md.vtvRow(c.id[b]);
        if (r < 0)
            continue;
        tok1[r] = c.tok1[b];
        tok2[r] = c.tok2[b];
        ptk1[r] = c.ptk1[b];
        ptk2[r] = c.ptk2[b];
        qtk1[r] = c.qtk1[b];
        qtk2[r] = c.qtk2[b];
        duvl[r] = c.duvl[b];
        dp[r] = c.dp[b];
        dq[r] = c.dq[b];
        qvl[r] = c.qvl[b];
        dPGC[r] = c.dPGC[b];
    }

    // 4. Node no-load terms. The data checks moved every transformer's GC
    // onto its start node's Gsch, and the transformer's dPGC already counts
    // it, so a node's own loss takes only the conductance of its own table.
    for (int k = 0; k < nu; ++k) {
        const double U2 = U[k] * U[k];
        // dPsch uses the solver's Gsch and dPsch0 the model's own. Only dPsch0 enters the district
        // rows beside dPGC, where dPsch would count the transformer share twice.
        if (Gsch[k] > 0)
            dPsch[k] = U2 * Gsch[k];
        if (Bsch[k] != 0)
            dQsch[k] = U2 * Bsch[k];
        if (md.Gsch[k] > 0)
            dPsch0[k] = U2 * md.Gsch[k];
    }

    // 5. Node statistics of this regime.
    nOffUzl = nUminus = nUplus = nQlim = 0;
    offPn = 0;
    Ppostup = 0;
    double loadSum = 0;
    for (int k = 0; k < nu; ++k) {
        // A dead node counts in both nOffUzl and nUminus, so the low-voltage figure in the log
        // includes it. Its load comes from the model because Pn now holds the solver's values. For
        // Unom = 110 the other limits are 92.4 and 127.6.
        if (U[k] < 0.01 || type[k] >= 90) {
            ++nOffUzl;
            ++nUminus;
            offPn += md.Pn[k];
        } else if (U[k] < 0.84 * md.Unom[k]) {
            ++nUminus;
        } else if (U[k] > 1.16 * md.Unom[k]) {
            ++nUplus;
        }
        loadSum += Pn[k];
        if (type[k] == -2)
            Ppostup += Pg[k];
    }
    // A load the recovery dropped is as good as switched off.
    offPn += droppedPn;
    // Runs over solver nodes because Qmax and Qmin are read there. The margin of 1.0 keeps a node
    // resting on its limit out of the count: with Qmax = 50, 50.6 passes and 51.2 counts.
    for (int k = 0; k < cn; ++k)
        if (c.type[k] != 0 && (c.Qg[k] > c.Qmax[k] + 1.0 || c.Qg[k] < c.Qmin[k] - 1.0))
            ++nQlim;

    // 6. Task log.
    taskLog << "\nКоличество узлов - " + i(nUzl, 4) + ". Количество ветвей - " + i(nVtv, 4) + ".";
    // The printed consumption includes the losses: loads of 100 with losses of 5 appear as 105.
    taskLog << "Суммарное потребление - " + f(loadSum + sumDP, 8, 2) + " МВт. Потери мощности - "
                   + f(sumDP, 8, 2) + " МВт.";
    taskLog << "Потери мощности нагрузочные - " + f(sumDP - sumDPxx, 8, 2)
                   + " МВт. Потери мощности ХХ- " + f(sumDPxx, 8, 2) + " МВт.";
    taskLog << "Отключенных узлов - " + i(nOffUzl, 4) + ". Отключенной нагрузки - " + f(offPn, 8, 2)
                   + " МВт.";
    taskLog << "Узлов с отклонениями напряжения (-) " + i(nUminus, 4) + " (+) " + i(nUplus, 4);

    // 7. District rows. Elements are bucketed by district once, so the
    // rows cost one pass over the network whatever the number of districts.
    QHash<QString, QVector<int>> nodesOf, branchesOf;
    for (int k = 0; k < nu; ++k)
        nodesOf[md.raion[k]].append(k);
    for (int b = 0; b < nv; ++b)
        branchesOf[md.raionV[b]].append(b);

    // The first index of potClass is the quantity, the second the class, with 8 for the network
    // total. It is cleared here because each district row adds to it.
    for (auto& row : potClass)
        std::fill(std::begin(row), std::end(row), 0.0);
    const QVector<int> none;

    for (int d = 0; d < raionNumber.size(); ++d) {
        // A district skipped here adds nothing to potClass either, so the network rows cover the
        // printed districts only.
        if (raionPrint[d].isEmpty())
            continue;
        const QString& number = raionNumber[d];
        ClassSums cs[8];
        for (int b : branchesOf.value(number, none)) {
            // A branch with Pot set and a positive Uoth is classed by Uoth, otherwise by UnomV. A
            // negative class keeps its losses out of the rows.
            const double v = (md.Pot[b] && md.Uoth[b] > 0) ? md.Uoth[b] : md.UnomV[b];
            const int cl = voltageClass(v);
            if (cl >= 0) {
                if (md.TR1[b] == 0) {
                    cs[cl].line += dp[b];
                } else {
                    cs[cl].tr += dp[b];
                    cs[cl].noLoad += dPGC[b];
                }
            }
            // The flow is booked by the class of Uoth, so one branch can put its losses in one
            // class and its flow in another. Otp = 1 adds the flow and another nonzero value
            // subtracts it: ptk1 = 50 with Otp = 2 gives -50.
            if (md.Uoth[b] != 0 && md.Otp[b] != 0) {
                const int cb = voltageClass(md.Uoth[b]);
                if (cb >= 0) {
                    const double sign = md.Otp[b] == 1 ? 1.0 : -1.0;
                    cs[cb].flowP += sign * ptk1[b];
                    cs[cb].flowQ += sign * qtk1[b];
                }
            }
        }
        for (int k : nodesOf.value(number, none)) {
            const int cl = voltageClass(UVN[k]);
            if (cl < 0)
                continue;
            cs[cl].loadP += Pn[k];
            cs[cl].loadQ += Qn[k];
            // A generation of -30 becomes a pereP of 30 and leaves genP alone, so the two do not
            // cancel within a class.
            if (Pg[k] < 0) {
                cs[cl].pereP += -Pg[k];
            } else {
                cs[cl].genP += Pg[k];
                cs[cl].genQ += Qg[k];
            }
            cs[cl].noLoad += dPsch0[k];
            cs[cl].nodeNl += dPsch0[k];
        }

        // Insulation and corona losses booked to the district count as its
        // elements do: a class they alone fill still gets its row.
        auto izolOf = [&](int cl) { return cl < raionIzol[d].size() ? raionIzol[d][cl] : 0.0; };
        // As with izolOf, the district's list may hold fewer than eight classes; a missing one
        // reads as zero.
        auto korOf = [&](int cl) { return cl < raionKor[d].size() ? raionKor[d][cl] : 0.0; };
        double districtSum = 0;
        for (int cl = 0; cl < 8; ++cl)
            districtSum += cs[cl].line + cs[cl].tr + cs[cl].noLoad + cs[cl].loadP + cs[cl].loadQ
                           + std::fabs(izolOf(cl)) + std::fabs(korOf(cl));
        if (districtSum == 0)
            continue;

        // The number in each name is the zero-based cell of the row it feeds: t3 goes to cell 3,
        // line losses, and t15 to the last cell.
        double t3 = 0, t4 = 0, t6 = 0, t7 = 0, t8 = 0, t11 = 0, t12 = 0, t13 = 0, t15 = 0;
        for (int cl = 0; cl < 8; ++cl) {
            const ClassSums& x = cs[cl];
            const double izol = izolOf(cl);
            const double kor = korOf(cl);
            if (x.line + x.tr + x.nodeNl + x.loadP + x.genP + x.loadQ + x.genQ == 0 && izol == 0
                && kor == 0)
                continue;
            // Only positive parts enter the no-load sum, so it agrees with the cells that get
            // printed: 0.2, 0.1 and -0.05 give 0.3.
            double c9 = 0;
            for (double v : {x.noLoad, izol, kor})
                if (v > 0)
                    c9 += v;
            const double c10 = x.line + x.tr + c9;
            // A class row shows the load together with the balance-point flow; the district and
            // network totals leave the flow out.
            const double c11 = x.loadP + x.flowP;
            const double c12 = x.loadQ + x.flowQ;
            // Sixteen cells: name, district number, class, then thirteen figures. The page does
            // not print cells 1 and 2, but uses cell 2 to tell totals, marked 0, from classes,
            // which start at 1.
            potRows.append(QStringList{raionName[d] + "-" + className[cl], number,
                                       QString::number(cl + 1), potCell(x.line, x.line > 0),
                                       potCell(x.tr, x.tr > 0),
                                       potCell(x.line + x.tr, x.line + x.tr > 0),
                                       potCell(x.noLoad, x.noLoad > 0), potCell(izol, izol > 0),
                                       potCell(kor, kor > 0), potCell(c9, c9 > 0),
                                       potCell(c10, c10 > 0), potCell(c11, c11 != 0),
                                       potCell(c12, c12 != 0), potCell(x.genP, x.genP != 0),
                                       potCell(x.genQ, x.genQ != 0),
                                       potCell(x.pereP, x.pereP != 0)});
            // This order fixes the first index of potClass, and step 8 picks quantities by it: 5
            // is the no-load sum, 6 the negative generation, 7 and 8 the load, 11 and 12 the flow.
            // Moving an entry means changing step 8 too.
            const double raw[13] = {x.line, x.tr,    x.noLoad, izol,   kor,   c9,     x.pereP,
                                    x.loadP, x.loadQ, x.genP,  x.genQ, x.flowP, x.flowQ};
            for (int q = 0; q < 13; ++q)
                potClass[q][cl] += raw[q];
            if (x.line > 0)
                t3 += x.line;
            if (x.tr > 0)
                t4 += x.tr;
            if (x.noLoad > 0)
                t6 += x.noLoad;
            if (izol > 0)
                t7 += izol;
            if (kor > 0)
                t8 += kor;
            if (c11 != 0)
                t11 += x.loadP;
            t12 += x.loadQ;
            if (x.genP != 0)
                t13 += x.genP;
            if (x.pereP != 0)
                t15 += x.pereP;
        }
        const double t9 = t6 + t7 + t8;
        // Total losses and loads are written even when zero. The reactive generation cell stays
        // blank because no district sum is kept for it.
        potRows.append(QStringList{"Всего по району", number, "0", potCell(t3, t3 != 0),
                                   potCell(t4, t4 != 0), potCell(t3 + t4, t3 + t4 != 0),
                                   potCell(t6, t6 > 0), potCell(t7, t7 > 0), potCell(t8, t8 > 0),
                                   potCell(t9, t9 > 0), potCell(t3 + t4 + t6 + t7 + t8, true),
                                   potCell(t11, true), potCell(t12, true), potCell(t13, t13 != 0),
                                   QString(), potCell(t15, t15 != 0)});
    }

    // The district rows leave out whatever lies in no district of
    // "region.xml"; say how much, so the totals can be understood.
    QSet<QString> known;
    for (const QString& r : raionNumber)
        known.insert(r);
    int outNodes = 0, outBranches = 0;
    double outLoad = 0, outLoss = 0;
    for (auto it = nodesOf.constBegin(); it != nodesOf.constEnd(); ++it) {
        if (known.contains(it.key()))
            continue;
        for (int k : it.value()) {
            ++outNodes;
            outLoad += Pn[k];
            outLoss += dPsch0[k];
        }
    }
    for (auto it = branchesOf.constBegin(); it != branchesOf.constEnd(); ++it) {
        if (known.contains(it.key()))
            continue;
        for (int b : it.value()) {
            ++outBranches;
            outLoss += dp[b] + (md.TR1[b] == 0 ? 0.0 : dPGC[b]);
        }
    }
    if (outNodes + outBranches > 0)
        taskLog << "Вне районов region.xml (не вошли в строки районов): узлов - " + i(outNodes, 4)
                       + ", нагрузка - " + f(outLoad, 8, 2) + " МВт; ветвей - " + i(outBranches, 4)
                       + ", потери - " + f(outLoss, 8, 2) + " МВт.";

    // The full lists go to the log, the page and recoveredRegimes; only recoveredShort gets the
    // shortened ones. The label tells notes of different regimes apart.
    const QStringList notes = recoveryNotes();
    taskLog << notes;
    for (const QString& note : notes)
        recoveredRegimes << (regimeLabel.isEmpty() ? note : regimeLabel + ": " + note);
    // About fifteen nodes a list keep the box on the screen.
    for (const QString& note : recoveryNotes(15))
        recoveredShort << (regimeLabel.isEmpty() ? note : regimeLabel + ": " + note);

    // 8. Network rows.
    for (int q = 0; q <= 10; ++q) {
        // The flows at 11 and 12 are not summed, since the network total row shows the load alone.
        double t = 0;
        for (int cl = 0; cl < 8; ++cl)
            t += potClass[q][cl];
        potClass[q][8] = t;
    }
    for (int cl = 0; cl <= 8; ++cl) {
        auto q = [this, cl](int k) { return potClass[k][cl]; };
        if (q(0) + q(1) + q(6) + q(5) + q(7) + q(8) + q(9) + q(10) == 0)
            continue;
        const bool total = cl == 8;
        const double c11 = q(7) + (total ? 0.0 : q(11));
        const double c12 = q(8) + (total ? 0.0 : q(12));
        potRows.append(QStringList{
            total ? QString("Всего по сети") : "Вся сеть-" + className[cl], "itog",
            total ? QString("0") : QString::number(cl + 1), potCell(q(0), q(0) > 0),
            potCell(q(1), q(1) > 0), potCell(q(0) + q(1), q(0) + q(1) > 0), potCell(q(2), q(2) > 0),
            potCell(q(3), q(3) > 0), potCell(q(4), q(4) > 0), potCell(q(5), q(5) > 0),
            potCell(q(0) + q(1) + q(5), q(0) + q(1) + q(5) > 0), potCell(c11, true),
            potCell(c12, true), potCell(q(9), q(9) != 0), potCell(q(10), q(10) != 0),
            potCell(q(6), q(6) != 0)});
    }

    // 9. The page.
    htmlRows.clear();
    // The header must match the cells printed below: one name column, 3 + 4 + 1 for losses, 2 for
    // load and 3 for generation make 14, which is the 16 cells less the two skipped.
    htmlRows << "<th rowspan=\"3\"><br>Район</th>"
             << "<th colspan=\"8\">Потери мощности, тыс. кВт</th>"
             << "<th colspan=\"2\">Нагрузка</th>"
             << "<th colspan=\"3\">Генерация</th></tr>";
    htmlRows << "<tr><th colspan=\"3\">Нагрузочные</th>"
             << "<th colspan=\"4\">Холостого xода</th>"
             << "<th rowspan=\"2\">cуммарные</th>"
             << "<th rowspan=\"2\">активная,<br>тыс. кВт</th>"
             << "<th rowspan=\"2\">реактивная,<br>тыс. квар</th>"
             << "<th rowspan=\"2\">активная,<br>тыс. кВт</th>"
             << "<th rowspan=\"2\">реактивная,<br>тыс. квар</th>"
             << "<th rowspan=\"2\">Переток,<br>тыс. кВт</th></tr>";
    htmlRows << "<tr><th>в линиях</th><th>в транс-<br>форматорах</th><th>cуммарные</th>\n"
             << "<th>в транс-<br>форматорах</th><th>в изоляции КЛ</th><th>на корону</th>"
                "<th>cуммарные</th>\n";
    for (const QStringList& row : potRows) {
        const QString open = row.value(2) == "0" ? tdBold : tdCenter;
        QString tr = trWhite;
        for (int k = 0; k < row.size(); ++k) {
            if (k == 1 || k == 2)
                continue;
            tr += open + (k == 0 ? htmlEscape(row[k]) : row[k]) + spanEnd;
        }
        htmlRows << tr + "</tr>\n";
    }
    htmlRows << "</table>\n";
    QString caption = "<caption><h3 align='left'>Всего узлов = " + QString::number(nUzl)
                      + ": ветвей = " + QString::number(nVtv);
    if (korPn != 1.0 || korQn != 1.0)
        caption += ": Коэффициенты коррекции нагрузки активной = " + QString::number(korPn, 'f', 2)
                   + ": реактивной = " + QString::number(korQn, 'f', 2);
    htmlRows << caption + "</h3></caption>\n";
    for (const QString& note : notes)
        htmlRows << "<caption><h3 align='left'>" + htmlEscape(note) + "</h3></caption>\n";

    // Passed as a result page, so a failed write also raises resultsNotWritten.
    writeReportPage(pageTitle, periodText, htmlRows, true);
}
