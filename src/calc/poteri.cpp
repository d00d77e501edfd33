// Energy losses of the period: the loss rows of a regime turned into
// energies and summed over the regimes of a method, the loss report page
// and the last result "poteri.xml" that the loss archive takes over.

#include "c_urtask.h"
#include "dialogs.h"
#include "htmlbody.h"
#include "lossarchive.h"
#include "tablestore.h"
#include "vocabulary.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPair>

namespace {

// Converts the loss rows of each regime, merges them into one table and brings that table to the
// page and to disk. SumPotEn runs once per regime and adds potRows to potSum; a method such as
// CalcRevers then copies potSum back into potRows for PrintPotEn, which adds closing rows of its
// own. In a row, cell 1 is the district, cell 2 the class, with 0 for a total, and the values
// start at cell 3. A failure to remove or write the result file is logged, shown and flagged in
// resultsNotWritten.
QString fix7(double v)
{
    return QString::number(v, 'f', 7);
}

QString fix3(double v)
{
    return QString::number(v, 'f', 3);
}

// Cell 1 holds the district, or this word in the rows of the whole network.
bool isNetworkRow(const QStringList& row)
{
    return row.value(1) == QLatin1String("itog");
}

bool isTotal(const QStringList& row)
{
    return row.value(2) == QLatin1String("0");
}

using RowKey = QPair<QString, QString>;

// A cell of a loss row the task wrote itself, read by the tables' rule.
double rowValue(const QStringList& row, int k)
{
    double v = 0;
    numberCell(cell(row, k), v);
    return v;
}

int rowWhole(const QStringList& row, int k)
{
    int v = 0;
    wholeCell(cell(row, k), v);
    return v;
}

// The caption in cell 0 stays out of the key, so regimes are matched by district and class alone.
RowKey keyOf(const QStringList& row)
{
    return qMakePair(row.value(1), row.value(2));
}

// Converts one loss row of powers into energies in place.
void rowToEnergy(QStringList& row, double T, double tau)
{
    while (row.size() < 16)
        row << QString();
    double E[16] = {};
    for (int k = 3; k <= 15; ++k) {
        if (k == 10 || k == 12 || k == 14)
            continue;
        const double v = rowValue(row, k);
        if (v == 0)
            continue;
        // Load losses, columns 3 to 5, grow with tau; the other columns run for all T hours.
        if (k <= 5)
            E[k] = v * tau;
        else
            E[k] = v * T;
        if (k <= 9)
            row[k] = E[k] > 0 ? fix7(E[k]) : QString();
    }
    // Columns 10 to 13 are written only after the loop, since 11 is both an input power and a
    // result. With T = 720, tau = 400 and powers 0.01, 0.002, 5 and 1 in columns 5, 9, 11 and 15,
    // columns 10 to 13 become 5.44, 3605.44, 2885.44 and 720.
    const double c10 = E[5] + E[9];
    const double c11 = c10 + E[11];
    row[10] = fix7(c10);
    row[11] = fix7(c11);
    row[12] = fix7(c11 - E[15]);
    row[13] = fix7(E[15]);
}

} // namespace

bool C_URtask::removePoteri()
{
    // The run's result replaces it; a run that fails keeps it (the removal
    // waits with the task's other results).
    const QString path = Velmor_PATH + "poteri.xml";
    if (removeResultFile(path))
        return true;
    const QString text = "Ошибка удаления файла poteri.xml";
    taskLog << text;
    Dialogs::warning(text);
    resultsNotWritten = true;
    return false;
}

// Turns potRows from powers into energies in place, so a second call on the same rows would
// multiply them again.
void C_URtask::SumPotEn(double T, double tau)
{
    const int nv = dp.size();
    for (QVector<double>* v : {&wdp, &wdq, &wptk, &wqtk})
        v->resize(nv);
    for (int b = 0; b < nv; ++b) {
        // These arrays are overwritten by each regime, while potSum and postup add up over the
        // regimes. dq and the flows may be shorter than dp; value() then gives 0.
        wdp[b] = tau * dp[b];
        wdq[b] = tau * dq.value(b);
        wptk[b] = T * ptk1.value(b);
        wqtk[b] = T * qtk1.value(b);
    }
    const int nu = dPsch.size();
    WPxx.resize(nu);
    WQxx.resize(nu);
    for (int k = 0; k < nu; ++k) {
        WPxx[k] = T * dPsch[k];
        WQxx[k] = T * dQsch.value(k);
    }

    for (QStringList& row : potRows)
        rowToEnergy(row, T, tau);

    // Added before the early return below, so that the first regime's intake counts too.
    postup += T * Ppostup;
    if (potSum.isEmpty()) {
        potSum = potRows;
        return;
    }

    // Partners by district and class; a key may stand more than once when
    // the district list repeats a number.
    const int n = potSum.size();
    QHash<RowKey, QVector<int>> partners;
    QHash<QString, int> districtTotal, districtLast;
    int firstNetwork = -1;
    for (int k = 0; k < n; ++k) {
        const QStringList& q = potSum[k];
        partners[keyOf(q)].append(k);
        if (isNetworkRow(q)) {
            if (firstNetwork < 0)
                firstNetwork = k;
            continue;
        }
        districtLast[q.value(1)] = k;
        if (isTotal(q) && !districtTotal.contains(q.value(1)))
            districtTotal[q.value(1)] = k;
    }
    if (firstNetwork < 0)
        firstNetwork = n;
    // Network class rows and the network total, for ordering new network rows.
    QVector<int> networkRows;
    for (int k = firstNetwork; k < n; ++k)
        if (isNetworkRow(potSum[k]))
            networkRows << k;

    // Rows without partner go in front of an anchor row of the sum (n: at
    // the end), after those already placed there for the same district.
    QHash<int, QVector<QStringList>> before;
    for (const QStringList& r : potRows) {
        const auto it = partners.constFind(keyOf(r));
        if (it != partners.constEnd()) {
            for (int k : it.value()) {
                QStringList& q = potSum[k];
                while (q.size() < 14)
                    q << QString();
                // Columns 3 to 13 are plain sums, so the derived columns 10 and 12 stay consistent
                // with their parts.
                for (int c = 3; c <= 13; ++c)
                    q[c] = fix7(rowValue(q, c) + rowValue(r, c));
            }
            continue;
        }
        // The anchor is an index into potSum as it stood before any insertion. The default n suits
        // a network total that the sum lacks.
        int anchor = n;
        if (isNetworkRow(r)) {
            if (!isTotal(r)) {
                // A new class row goes before the first higher class or the total: with classes 3
                // and 5 and the total at rows 10, 11 and 12, class 4 is anchored at 11 and class 6
                // at 12.
                const int cls = rowWhole(r, 2);
                for (int k : networkRows) {
                    if (isTotal(potSum[k]) || rowWhole(potSum[k], 2) > cls) {
                        anchor = k;
                        break;
                    }
                }
            }
        } else if (districtTotal.contains(r.value(1))) {
            anchor = districtTotal.value(r.value(1));
        } else if (districtLast.contains(r.value(1))) {
            anchor = districtLast.value(r.value(1)) + 1;
        } else {
            anchor = firstNetwork;
        }
        QVector<QStringList>& bucket = before[anchor];
        int at = bucket.size();
        if (!isNetworkRow(r)) {
            // Searching from the back keeps a district's new rows together and in the order they
            // came, even when two new districts share the anchor.
            for (int k = bucket.size() - 1; k >= 0; --k) {
                if (bucket[k].value(1) == r.value(1)) {
                    at = k + 1;
                    break;
                }
            }
        }
        bucket.insert(at, r);
    }
    if (before.isEmpty())
        return;
    QVector<QStringList> merged;
    merged.reserve(n + potRows.size());
    // k runs up to n inclusive because bucket n holds the rows that go behind the last one.
    for (int k = 0; k <= n; ++k) {
        const auto it = before.constFind(k);
        if (it != before.constEnd())
            merged += it.value();
        if (k < n)
            merged << potSum[k];
    }
    potSum = merged;
}

// Adds rows to potRows before printing them, so a second call on the same list would add them
// again.
void C_URtask::PrintPotEn()
{
    htmlRows.clear();
    htmlRows << "<th rowspan=\"3\"><br>Район, напряжение</th>"
             << "<th colspan=\"8\">Потери электроэнергии, тыс. кВтч / %</th>"
             << "<th rowspan=\"3\">Поступление<br>в сеть *,<br>тыс.кВт*ч</th>"
             << "<th rowspan=\"3\">Отпуск в сеть<br>для собственных<br>потребителей,<br>тыс.кВт*ч</th>"
             << "<th rowspan=\"3\">Отпуск внешним<br>потребителям,<br>тыс.кВт*ч</th></tr>\n"
             << "<tr><th colspan=\"3\">Нагрузочные</th>"
             << "<th colspan=\"4\">Холостого xода</th>"
             << "<th rowspan=\"2\"> Суммарные </th></tr>\n"
             << "<tr><th> в линиях </th><th>в транс-<br>форматорах</th><th> cуммарные </th>"
             << "<th>в транс-<br>форматорах</th><th>в изоляции<br>кабельных<br>линий</th>"
                "<th>на корону</th><th>cуммарные</th>\n";

    const double add = dPLin + dPtr + dPxx;
    if (add > 0) {
        // The network total by its id and class, not by position: a regime
        // without one must not lose its last real row.
        int total = -1;
        for (int k = potRows.size() - 1; k >= 0; --k) {
            if (isNetworkRow(potRows[k]) && isTotal(potRows[k])) {
                total = k;
                break;
            }
        }
        const QStringList L = total >= 0 ? potRows[total] : QStringList();
        const QStringList extra{"Дополнительные потери", "itog", "0",
                                fix3(dPLin), fix3(dPtr), fix3(dPLin + dPtr), fix3(dPxx),
                                QString(), QString(), fix3(dPxx), fix3(add), fix3(add), fix3(add),
                                QString()};
        auto at = [&L](int k) { return rowValue(L, k); };
        // dPLin and dPtr enter the load columns 3 to 5, dPxx the no-load columns 6 and 9, and the
        // sum of all three columns 10 to 12. With 2, 1 and 3 for dPLin, dPtr and dPxx, column 5
        // grows by 3, column 9 by 3 and columns 10 to 12 by 6.
        const QStringList newTotal{"Всего по сети", "itog", "0",
                                   fix3(at(3) + dPLin), fix3(at(4) + dPtr),
                                   fix3(at(5) + dPLin + dPtr), fix3(at(6)),
                                   fix3(at(7)), fix3(at(8)), fix3(at(9) + dPxx),
                                   fix3(at(10) + add), fix3(at(11) + add),
                                   fix3(at(12) + add), fix3(at(13))};
        if (total >= 0) {
            potRows[total] = extra;
            potRows.insert(total + 1, newTotal);
        } else {
            potRows << extra << newTotal;
        }
    }

    // This row fills column 11 alone, which is printed without a percentage.
    potRows << QStringList{"Поступление от балансирующих узлов", "balanse", "77", QString(),
                           QString(), QString(), QString(), QString(), QString(), QString(),
                           QString(), fix3(postup), QString(), QString()};

    for (const QStringList& row : potRows) {
        const QString open = isTotal(row) ? tdBold : tdCenter;
        // One percent of the intake in column 11: with an intake of 200 share is 2, and a loss of
        // 5 shows 2.50 %. Without an intake no percentage is shown.
        const double share = rowValue(row, 11) * 0.01;
        QStringList cells;
        cells << trWhite << open + htmlEscape(row.value(0)) + spanEnd;
        for (int k = 3; k <= 13; ++k) {
            const double v = rowValue(row, k);
            QString text = open;
            if (v != 0)
                text += fix3(v);
            if (k <= 10 && share > 0 && v > 0)
                text += "<br>" + QString::number(v / share, 'f', 2) + " %";
            cells << text + spanEnd;
        }
        cells << "</tr>";
        htmlRows << cells;
    }

    htmlRows << "</table>\n";
    QString caption = "Коэффициент заполнения = " + QString::number(kz, 'f', 2)
                      + ": температура = " + QString::number(temp, 'f', 1);
    if (korPn != 1.0 || korQn != 1.0)
        caption += ": Коэффициенты коррекции нагрузки активной = " + QString::number(korPn, 'f', 2)
                   + ": реактивной = " + QString::number(korQn, 'f', 2);
    htmlRows << "<caption><h3 align = 'left'>" + caption + "</h3></caption>\n";
    // Regimes the recovery changed and whatever the method left out.
    for (const QString& note : recoveredRegimes + pageNotes)
        htmlRows << "<caption><h3 align = 'left'>" + htmlEscape(note) + "</h3></caption>\n";

    const QString method = pTaskPot >= 0 && pTaskPot < TaskDescr.size() ? TaskDescr[pTaskPot]
                                                                         : QString();
    writeReportPage("Расчет потерь электроэнергии " + method, periodText, htmlRows, true);
}

// Saves potRows as they stand, so after PrintPotEn the record includes the rows added there.
void C_URtask::SavePoteri()
{
    RaionPoter record;
    record.period = period;
    record.year = year;
    record.type = pTaskPot;
    record.rows.reserve(potRows.size());
    // The record keeps cells 0 to 13; the power in cell 15 has been used up by the conversion to
    // energies.
    for (const QStringList& row : potRows)
        record.rows << row.mid(0, 14);
    if (saveArxivXML(Velmor_PATH + "poteri.xml", {record}))
        return;
    const QString text = "Ошибка записи файла poteri.xml";
    taskLog << text;
    Dialogs::warning(text);
    resultsNotWritten = true;
}
