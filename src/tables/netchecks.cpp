/*
 * Compares the rows of one network table with columns taken from the other and words each mismatch
 * as a line for the user. checkNodeRows and checkBranchRows share no state and change none of
 * their input; their lines follow the row order, and one row can give several. Both match nodes by
 * nodeKey, not by the raw cell text. reportFindings takes such a list, adds the total, writes it
 * to disk and opens it.
 */
#include "netchecks.h"

#include "dialogs.h"
#include "nettables.h"
#include "safefile.h"
#include "vocabulary.h"

#include <QHash>
#include <QSet>
#include <cmath>

namespace {
// A cell by the tables' rule; one that is none counts 0 here (the grid
// names such cells before a save).
double number(const QString& text)
{
    double v = 0;
    numberCell(text, v);
    return v;
}
} // namespace

QStringList checkNodeRows(const ShablonTable& nodes, const QStringList& branchNB,
                          const QStringList& branchNE)
{
    QStringList out;
    // Nodes are found by their keys ("31.0" is node 31 in either table);
    // the lines show the numbers as the table has them.
    QSet<QString> ends;
    for (const QStringList* list : {&branchNB, &branchNE})
        for (const QString& end : *list)
            ends.insert(nodeKey(end));
    QSet<QString> earlier;
    for (const QStringList& row : nodes) {
        const QString n = cell(row, UzlCol::number);
        const QString key = nodeKey(n);
        const QString tail = n + " " + cell(row, UzlCol::name);
        // The key is added only at the end of each pass, so the first row of a repeated number
        // gives no line and each later one does.
        if (earlier.contains(key))
            out << "Повторяется узел " + tail;
        int num = 0;
        // Only a number below zero is named here; a cell that does not read as a number gives no
        // line.
        if (nodeNumberCell(QStringRef(&n), num) == CellNumber::Number && num < 0)
            out << "Неверный номер узла " + tail;
        if (!ends.contains(key))
            out << "Изолированный узел " + tail;
        earlier.insert(key);

        const QString type = cell(row, UzlCol::type);
        const double qmin = number(cell(row, UzlCol::Qmin));
        const double qmax = number(cell(row, UzlCol::Qmax));
        if (type == NetCode::typePV && qmin == 0 && qmax == 0)
            out << "Ошибочно задан опорный тип узла (не заданы пределы по генерации реактивной "
                   "мощности) " + tail;
        if (type == NetCode::typeSlack && number(cell(row, UzlCol::Pg)) == 0 &&
            number(cell(row, UzlCol::Qg)) == 0 && qmin == 0 && qmax == 0)
            out << "Ошибочно задан балансирующий тип узла (не заданы признаки генерации) " + tail;

        const double unom = number(cell(row, UzlCol::Unom));
        const QString uText = cell(row, UzlCol::U);
        const double u = number(uText);
        if (unom == 0)
            out << "Не задано номинальное напряжение в узле " + tail;
        // An empty or zero voltage is skipped by u > 0. With a nominal of 110 the band is about 77
        // to 143, so 70 is too low and 150 too high. With a nominal of 0 a positive voltage also
        // counts as too high, next to the line about the missing nominal.
        if (u > 0 && u < 0.7 * unom)
            out << "Слишком низкое рабочее напряжение (" + uText + ") в узле " + tail;
        if (u > 0 && u > 1.3 * unom)
            out << "Слишком высокое рабочее напряжение (" + uText + ") в узле " + tail;
    }
    return out;
}

QStringList checkBranchRows(const ShablonTable& branches, const QStringList& nodeNumbers,
                            const QStringList& nodeUnom)
{
    QStringList out;
    // The last node of a repeated number supplies the voltage.
    QHash<QString, int> nodeAt;
    for (int i = 0; i < nodeNumbers.size(); ++i)
        nodeAt.insert(nodeKey(nodeNumbers[i]), i);

    for (const QStringList& row : branches) {
        const QString nb = cell(row, VtvCol::NB);
        const QString ne = cell(row, VtvCol::NE);
        const QString p = "Для ветви " + cell(row, VtvCol::name) + ", " + nb + "-" + ne;
        const auto s = nodeAt.constFind(nodeKey(nb));
        const auto e = nodeAt.constFind(nodeKey(ne));
        const bool hasStart = s != nodeAt.constEnd();
        const bool hasEnd = e != nodeAt.constEnd();
        if (!hasStart)
            out << p + " нет узла " + nb;
        if (!hasEnd)
            out << p + " нет узла " + ne;
        // Everything below is measured against the start node's voltage, so without that node
        // there is nothing to compare.
        if (!hasStart)
            continue;

        const QString usText = nodeUnom.value(*s);
        const double us = number(usText);
        const QString ubText = cell(row, VtvCol::Unom);
        const double ub = number(ubText);
        // Needs the start node alone, so it runs before a missing end node stops the row. A 35
        // branch starting at a 110 node is reported, since 35 is under 77.
        if (ub > 1.3 * us || ub < 0.7 * us)
            out << p + " не верно задан класс напряжения " + ubText + " должен быть " + usText;
        if (!hasEnd)
            continue;

        const QString ueText = nodeUnom.value(*e);
        const double ue = number(ueText);
        const QString tr1Text = cell(row, VtvCol::TR1);
        const double tr1 = number(tr1Text);
        const double bc = number(cell(row, VtvCol::BC));
        if (!isTransformer(tr1)) {
            // A line joins nodes of about the same nominal voltage: 110 to 115 passes, 110 to 35
            // does not, since 110 is above 43.75.
            if (us > 1.25 * ue || us < 0.75 * ue)
                out << p + " номинальные напряжения Uнач (" + usText + ") Uкон = (" + ueText +
                           ") заданы неверно";
            if (number(cell(row, VtvCol::X)) < 0)
                out << p + " задан неверный знак реактивного сопротивления ВЛ";
            // The sign rule for BC is opposite in the two cases: above zero is reported for a
            // line, below zero for a transformer.
            if (bc > 0)
                out << p + " задан неверный знак реактивной генерации ВЛ";
        } else {
            // The expected ratio is end over start: 110 to 11 gives 0.1, so about 0.07 to 0.13
            // passes. With a start voltage of 0, a positive end voltage gives infinity and the
            // ratio is reported; two zeros give NaN, which fails both comparisons and adds no
            // line.
            const double r = ue / us;
            if (tr1 < 0.7 * r || tr1 > 1.3 * r) {
                // A start node without a nominal voltage gives no ratio to show.
                const QString rText =
                    std::isfinite(r) ? QString::number(r, 'f', 3) : QStringLiteral("не определен");
                out << p + " задан неверный КТТ (" + tr1Text + ") Расчетный КТТ (" + rText + ")";
            }
            if (bc < 0)
                out << p + " задан неверный знак реактивного шунта трансформатора";
        }
    }
    return out;
}

int reportFindings(QStringList findings)
{
    if (findings.isEmpty())
        return 0;
    // Counted before the total line joins the list, so that line is not in the number. The list is
    // a by-value copy, so the caller's own stays as it was.
    const int count = findings.size();
    findings << "Всего ошибок " + QString::number(count);
    QByteArray data;
    for (const QString& line : findings)
        data += line.toUtf8() + '\n';
    const QString path = Velmor_PATH + "err.log";
    if (!writeFileSafely(osFileName(path), data)) {
        Dialogs::warning("Невозможно создать файл -" + path);
        return count;
    }
    Dialogs::seam().openReport(QStringLiteral("err.log"), false);
    return count;
}
