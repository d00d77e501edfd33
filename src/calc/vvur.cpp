// Regime input (loads and generation of one regime into a new solver) and
// the run of one regime.

#include "c_urcalc.h"
#include "calcprogress.h"
#include "c_urtask.h"
#include "dialogs.h"
#include "readmodel.h"
#include "tablefiles.h"
#include "urformat.h"
#include "vocabulary.h"

#include <QHash>

using UrFmt::f;
using UrFmt::i;

namespace {

// k is the row position from 0 and number the node's number in the table. Powers take 8 columns
// with 2 decimals, so that the lines of different nodes stay aligned.
QString nodeLine(int k, int number, const char* kind, double pn, double qn, double pg, double qg)
{
    return i(k) + " Узел " + i(number) + " " + QString::fromUtf8(kind)
           + " Нагрузка: Р " + f(pn, 8, 2) + ", Q " + f(qn, 8, 2)
           + " Генерация: Р " + f(pg, 8, 2) + ", Q " + f(qg, 8, 2);
}

QString missingNodeLine(int nb, int ne, int missing)
{
    return "Для ветви " + i(nb, 6) + " - " + i(ne, 6) + " нет узла " + i(missing, 6);
}

// A branch in service to a node the table has not, as the box names it.
QString missingBranchNode(const ReadModel& m, int b, int missing)
{
    return "Ветвь " + m.id[b] + " (" + QString::number(m.NB[b]) + " - " + QString::number(m.NE[b])
           + (m.nameV[b].isEmpty() ? QString() : " " + m.nameV[b]) + "): нет узла "
           + QString::number(missing);
}

} // namespace

// Returns 0 when the solver is filled, 1 for a network without nodes or branches, else the count
// of branches in service with a missing end node. solveRegime refuses the run on any value above
// 0.
int C_URtask::vvUR()
{
    inputProblems.clear();
    nUzl = pModel ? pModel->nUzl : 0;
    nVtv = pModel ? pModel->nVtv : 0;
    if (nUzl == 0 || nVtv == 0) {
        const QString text = "В расчетной схеме нет узлов или ветвей";
        taskLog << text;
        Dialogs::warning(text);
        return 1;
    }
    // A model replaced without takeModel would leave copies of another size.
    if (State.size() != nVtv || WPn.size() != nUzl || WQn.size() != nUzl
        || WPg.size() != nUzl || WQg.size() != nUzl)
        takeModel(pModel);
    const ReadModel& m = *pModel;

    // These are fresh copies of the model's columns, so the corrections below start from the
    // table's values on each call and do not build up.
    U = QVector<double>(m.U.begin(), m.U.end());
    Pn = QVector<double>(m.Pn.begin(), m.Pn.end());
    Qn = QVector<double>(m.Qn.begin(), m.Qn.end());
    Pg = QVector<double>(m.Pg.begin(), m.Pg.end());
    Qg = QVector<double>(m.Qg.begin(), m.Qg.end());
    type = QVector<int>(m.type.begin(), m.type.end());
    Gsch = QVector<double>(m.Gsch.begin(), m.Gsch.end());
    Bsch = QVector<double>(m.Bsch.begin(), m.Bsch.end());
    s = QVector<double>(nUzl, 0.0);

    // Tasks 1 and 3 take the powers from the table and correct only the load; the others derive
    // mean powers from the energies WPn, WQn, WPg and WQg.
    if (pTaskPot == 1 || pTaskPot == 3) {
        for (int k = 0; k < nUzl; ++k) {
            Pn[k] *= korPn;
            Qn[k] *= korQn;
            // A zero reactive load is derived from the corrected active one: Pn 10 with tgfi 0.4
            // gives Qn 4. A negative Pn leaves Qn at zero here, while the energy path below
            // applies tgfi whatever the sign.
            if (Qn[k] == 0.0 && Pn[k] > 0)
                Qn[k] = Pn[k] * tgfi;
        }
    } else {
        const int H = days * 24;
        double consumption = 0, generation = 0;
        for (int k = 0; k < nUzl; ++k) {
            // The trailing space makes this mark as long as "Расч", so the lines before and after
            // the conversion align.
            if (print > 2)
                taskLog << nodeLine(k, m.number[k], "Исх ", Pn[k], Qn[k], Pg[k], Qg[k]);
            // Hours the node was in service: 30 days give 720, and an otkl of 120 leaves 600, so
            // the same energy means a higher power. An otkl outside 1..H-1 is ignored, which keeps
            // it from bringing the divisor down to zero.
            int h = H;
            if (m.otkl[k] > 0 && m.otkl[k] < H)
                h = H - m.otkl[k];
            Pn[k] = WPn[k] / h * korPn;
            Qn[k] = WQn[k] / h * korQn;
            Pg[k] = WPg[k] / h;
            Qg[k] = WQg[k] / h;
            if (Qn[k] == 0.0)
                Qn[k] = Pn[k] * tgfi;
            // The balance is taken on the energies themselves, before korPn and the division by
            // hours.
            consumption += WPn[k];
            generation += WPg[k];
            if (print > 2)
                taskLog << nodeLine(k, m.number[k], "Расч", Pn[k], Qn[k], Pg[k], Qg[k]);
        }
        // With 1000 generated, consumption from 900 to 1100 passes. Outside that, noBalance is set
        // each time but the box appears only while balanceBoxShown is false; the run goes on
        // either way.
        if (consumption > 1.1 * generation || consumption < 0.9 * generation) {
            noBalance = 1;
            if (!balanceBoxShown) {
                balanceBoxShown = true;
                Dialogs::information(
                    QString("В сети не соблюдается баланс мощности: Потребление= %1 мвтч, "
                            "Генерация= %2 мвтч")
                        .arg(consumption)
                        .arg(generation)
                    + " Возможны ошибки в расчете");
            }
        }
    }
    if ((korPn != 1.0 || korQn != 1.0) && !korBoxShown) {
        korBoxShown = true;
        Dialogs::information("Коэффициенты коррекции нагрузки не равны 1. Расчет может быть неверным");
    }

    if (!pCalc)
        pCalc = new C_URcalc;
    C_URcalc& c = *pCalc;
    c.clear();
    // Maps node numbers to row positions, which the solver's branches use for their ends. If a
    // number occurs twice, the later row replaces the earlier one.
    QHash<int, int> index;
    index.reserve(nUzl);
    // All node arrays grow together, one element per row and with no row skipped, so k means the
    // same node in the model and in the solver. solveRegime depends on this when it reads c.type
    // by model row.
    for (int k = 0; k < nUzl; ++k) {
        index.insert(m.number[k], k);
        c.number.push_back(m.number[k]);
        c.numberText.push_back(m.numberText[k]);
        c.name.push_back(m.name[k]);
        c.Unom.push_back(m.Unom[k]);
        c.Qmax.push_back(m.Qmax[k]);
        c.Qmin.push_back(m.Qmin[k]);
        c.type.push_back(type[k]);
        c.U.push_back(U[k]);
        c.Gsch.push_back(Gsch[k]);
        c.Bsch.push_back(Bsch[k]);
        c.Pg.push_back(Pg[k]);
        c.Qg.push_back(Qg[k]);
        c.Pn.push_back(Pn[k]);
        c.Qn.push_back(Qn[k]);
    }
    // clear() leaves type0 alone; a refilled solver must not keep old types.
    c.type0 = c.type;

    int problems = 0;
    // Resistance changes by 0.4 % per degree from 20: at 30 the factor is 1.04, at 0 it is 0.92.
    const double tempFactor = (temp - 20) * 0.004 + 1;
    for (int b = 0; b < nVtv; ++b) {
        // Only State 0 is in service. Skipped branches leave no gap in the solver's arrays, so a
        // solver branch index is not a table row.
        if (State[b] != 0)
            continue;
        const auto from = index.constFind(m.NB[b]);
        // A branch that lacks both nodes is reported for NB alone and counts once. The loop
        // continues after a problem, so that one run lists every faulty branch.
        if (from == index.constEnd()) {
            taskLog << missingNodeLine(m.NB[b], m.NE[b], m.NB[b]);
            inputProblems << missingBranchNode(m, b, m.NB[b]);
            ++problems;
            continue;
        }
        const auto to = index.constFind(m.NE[b]);
        if (to == index.constEnd()) {
            taskLog << missingNodeLine(m.NB[b], m.NE[b], m.NE[b]);
            inputProblems << missingBranchNode(m, b, m.NE[b]);
            ++problems;
            continue;
        }
        // The temperature correction applies to lines only; a branch with a nonzero TR1 keeps the
        // table's R.
        const double r = m.TR1[b] == 0 ? m.R[b] * tempFactor : m.R[b];
        c.ip.push_back(from.value());
        c.iq.push_back(to.value());
        c.NB.push_back(m.NB[b]);
        c.NE.push_back(m.NE[b]);
        c.TR1.push_back(m.TR1[b]);
        c.TR2.push_back(m.TR2[b]);
        c.id.push_back(m.id[b]);
        c.nameV.push_back(m.nameV[b]);
        c.bV.push_back(m.X[b]);
        c.X.push_back(m.X[b]);
        c.gV.push_back(r);
        c.R.push_back(r);
        c.GC.push_back(m.GC[b]);
        c.BC.push_back(m.BC[b]);
    }
    return problems;
}

// Needs the messages contr() left in pCalc->errors, so it is called right after that check fails,
// while the solver still holds them.
void C_URtask::refuseChecks()
{
    // The reasons go to the task's log, the first of them into the box.
    QStringList reasons;
    for (const QString& e : qAsConst(pCalc->errors))
        reasons << e.trimmed();
    taskLog << reasons;
    Dialogs::warning((QStringList{QStringLiteral("Ошибка при контроле исходной информации")}
                      + UrFmt::boxLines(reasons))
                         .join('\n'));
}

// Runs input, checks, ordering and iterations in turn and stops at the first failure: 1 for input,
// 2 for the checks or a network without supply, 3 for the iterations. Failures 2 and 3 also copy
// the solver's log to urLog, which CalcPotEn saves.
int C_URtask::solveRegime()
{
    // pCalc must already point to a solver here; CalcPotEn creates it just before the call.
    C_URcalc& c = *pCalc;
    urStep(1);
    if (vvUR() > 0) {
        Dialogs::warning((QStringList{QStringLiteral("Ошибка при вводе исходной информации")}
                          + UrFmt::boxLines(inputProblems))
                             .join('\n'));
        return 1;
    }
    urStep(2);
    if (c.contr()) {
        refuseChecks();
        urLog = c.log;
        return 2;
    }
    // Nothing fed but the slacks, and no branch between them: a regime of
    // zero voltages everywhere would pass for the network's. The checks
    // leave 98 on the nodes no slack reaches (a slack without branches
    // keeps 99).
    const int cutOff = 98;
    // Type -2 is a slack and counts as neither. Types from 90 up are nodes the checks took out,
    // and of these only 98 adds to cut.
    int fed = 0, cut = 0;
    for (size_t k = 0; k < c.type.size(); ++k) {
        if (c.type[k] == cutOff)
            ++cut;
        else if (c.type[k] != -2 && c.type[k] < 90)
            ++fed;
    }
    // When only slacks are fed, one branch with both ends below 90 is enough to let the run
    // continue.
    bool branchFed = false;
    for (size_t b = 0; b < c.ip.size() && fed == 0 && !branchFed; ++b)
        branchFed = c.type[size_t(c.ip[b])] < 90 && c.type[size_t(c.iq[b])] < 90;
    // One slack and two nodes of type 98 give fed 0 and cut 2, and the run is refused.
    if (fed == 0 && !branchFed && cut > 0) {
        QStringList reasons{"Ни один узел, кроме балансирующих (БУ), не получает питания: "
                            "узлов, отделенных от всех БУ, - " + QString::number(cut)};
        // The switched-off branches between what is fed and what is not.
        const ReadModel& m = *pModel;
        // The solver received only branches in service, so the switched-off ones have to be looked
        // up in the model, with the node index built again.
        QHash<int, int> index;
        for (int k = 0; k < nUzl; ++k)
            index.insert(m.number[k], k);
        QStringList cutting;
        for (int b = 0; b < nVtv; ++b) {
            if (State.value(b) == 0)
                continue;
            // vvUR checks the end nodes of branches in service only, so a switched-off branch may
            // still name a node the table lacks; -1 marks that.
            const int from = index.value(m.NB[b], -1), to = index.value(m.NE[b], -1);
            if (from < 0 || to < 0)
                continue;
            // Exactly one end must be cut off: a branch with both ends on the same side does not
            // separate anything.
            const bool outFrom = c.type[size_t(from)] == cutOff, outTo = c.type[size_t(to)] == cutOff;
            if (outFrom != outTo)
                cutting << m.id[b] + " (" + QString::number(m.NB[b]) + " - "
                               + QString::number(m.NE[b])
                               + (m.nameV[b].isEmpty() ? QString() : " " + m.nameV[b]) + ")";
        }
        // Ten branches are still listed by name; from eleven on only their number is given.
        const int few = 10;
        if (!cutting.isEmpty() && cutting.size() <= few)
            reasons << "Их отделяют отключенные ветви: " + cutting.join(", ");
        else if (!cutting.isEmpty())
            reasons << "Их отделяют отключенные ветви: " + QString::number(cutting.size());
        taskLog << reasons;
        Dialogs::warning((QStringList{QStringLiteral("Ошибка при контроле исходной информации")}
                          + reasons)
                             .join('\n'));
        urLog = c.log;
        return 2;
    }
    urStep(3);
    c.ickl();
    urStep(4);
    c.neut();
    if (c.status == 3) {
        taskLog << c.divergence;
        Dialogs::warning(QStringList{QStringLiteral("Ошибка при расчете УР"), c.divergence,
                                     QStringLiteral("Назначенные узлы и таблицы итераций - в ur.log")}
                             .join('\n'));
        urLog = c.log;
        return 3;
    }
    return 0;
}

// k is both the index of the text and the number of steps finished, so urStep(4) reports the
// iterations as 4 of 8. Modes other than 2 and a k outside the list report nothing.
void C_URtask::urStep(int k) const
{
    static const char* const steps[] = {
        "чтение данных сети", "ввод режима",         "контроль данных", "упорядочение узлов",
        "итерации режима",    "потоки и потери",      "запись режима",   "анализ перегрузок"};
    const int total = int(sizeof(steps) / sizeof(steps[0]));
    if (mode != 2 || k < 0 || k >= total)
        return;
    calcprogress::report("Расчет установившегося режима: " + QString::fromUtf8(steps[k]), k, total);
}

// Replaces the solver on each call and passes on the code of solveRegime. A failed run writes
// ur.log and ends there, so prnts(), getUR() and the line of the short report belong to solved
// regimes only.
int C_URtask::CalcPotEn()
{
    delete pCalc;
    pCalc = new C_URcalc;

    const int failed = solveRegime();
    if (failed > 0) {
        SaveLog(Velmor_PATH + "ur.log", urLog);
        return failed;
    }
    urStep(5);
    pCalc->prnts();
    getUR();
    shortReport << "Нагрузка: всего " + f(sumPn, 6, 1) + ", отключено " + f(offPn, 6, 1)
                       + ", потери " + f(sumDP, 6, 1);
    return 0;
}
