// Overload analysis: the branches of "regim.xml" whose load factor, voltage
// drop or share of active losses exceed their limits, as the page
// "Анализ перегруженных элементов сети".

#include "c_urtask.h"
#include "dialogs.h"
#include "htmlbody.h"
#include "readregim.h"
#include "tablefiles.h"
#include "vocabulary.h"

#include <cmath>

namespace {

const char* const pageTitle = "Анализ перегруженных элементов сети";

QString fixed(double v, int decimals)
{
    return QString::number(v, 'f', decimals);
}

// A coloured cell: open is the cell and span opening up to the colour.
QString coloured(const QString& open, const char* colour, const QString& text)
{
    return open + "<span><font color='" + colour + "'>" + text + " </font></span></td>";
}

// The page's rows from the lines of a regime, read from the file or kept
// by the writer of this call.
template <class Lines>
QStringList overloadRows(const Lines& rg, const QString& tdCenter, const QString& spanBold,
                         const QString& spanEnd, const QString& trWhite)
{
    QStringList rows;
    for (const char* caption : {"Участок", "Начало - конец", "Pлин,<br>МВт", "Qлин,<br>мвар",
                                "Ток, А", "Потери Р,<br>МВт", "Коэффициент<br>загрузки",
                                "Падение<br>напряжения, %"})
        rows << tdCenter + spanBold + QString::fromUtf8(caption) + spanEnd + "\n";

    const QString tdC = "<td align='center'>";
    const QString tdCs = "<td align = 'center'>";
    for (int j = 0; j < rg.nVtv; ++j) {
        // A line with a cell that is no number has no values to judge: it
        // is listed without them rather than passed over as unloaded.
        if (!rg.lineOk(j)) {
            QString row = trWhite;
            row += tdC + "<a href = \"keyLink=" + htmlEscape(rg.idV[j].left(32)) + "\">"
                   + htmlEscape(rg.nameV[j]) + spanEnd + "\n" + "</a></td>";
            row += "<td>" + htmlEscape(rg.Node1[j]) + " - " + htmlEscape(rg.Node2[j]) + "</td>";
            for (int c = 0; c < 6; ++c)
                row += "<td> </td>";
            rows << row + "</tr>";
            continue;
        }
        const double ptk = rg.ptk1[j];
        const double dpj = rg.dp[j];
        const double kzj = rg.kz[j];
        const double du = rg.duvl[j];
        const double p = std::fabs(ptk) > 0.1 ? dpj / std::fabs(ptk) * 100 : 0.0;
        if (!(kzj > 0.7 || du > 5.0 || p > 1.0))
            continue;

        QString row = trWhite;
        row += tdC + "<a href = \"keyLink=" + htmlEscape(rg.idV[j].left(32)) + "\">"
               + htmlEscape(rg.nameV[j]) + spanEnd + "\n" + "</a></td>";
        row += "<td>" + htmlEscape(rg.Node1[j]) + " - " + htmlEscape(rg.Node2[j]) + "</td>";
        row += "<td>" + fixed(ptk, 2) + "</td>";
        row += "<td>" + fixed(rg.qtk1[j], 2) + "</td>";
        row += "<td>" + fixed(rg.tok1[j], 1) + "</td>";
        const QString share = fixed(dpj, 2) + " (" + fixed(p, 1) + " %)";
        if (p > 3)
            row += coloured(tdC, "red", share);
        else if (p > 2)
            row += coloured(tdC, "brown", share);
        else
            row += "<td>" + fixed(dpj, 3) + "</td>";
        if (kzj > 1.0)
            row += coloured(tdC, "red", fixed(kzj, 2));
        else if (kzj > 0.7)
            row += coloured(tdC, "brown", fixed(kzj, 2));
        else
            row += "<td>" + fixed(kzj, 2) + "</td>";
        if (du > 5.0)
            row += coloured(tdCs, "red", fixed(du, 2));
        else if (du > 3.0)
            row += coloured(tdCs, "brown", fixed(du, 2));
        else
            row += "<td>" + fixed(du, 1) + "</td>";
        rows << row + "</tr>";
    }
    rows << "</table>\n";
    return rows;
}

} // namespace

void C_URtask::AnalizRegim()
{
    // The regime this call has just written is taken as written, without
    // reading the file back; any other is read from "regim.xml".
    QStringList rows;
    QVector<BadNumber> bad;
    QVector<BadNumber> other;
    QString damaged;
    if (writtenLines) {
        rows = overloadRows(*writtenLines, tdCenter, spanBold, spanEnd, trWhite);
        bad = writtenLines->bad;
        writtenLines.reset();
    } else {
        const ReadRegim rg(Velmor_PATH + "regim.xml");
        rows = overloadRows(rg, tdCenter, spanBold, spanEnd, trWhite);
        // A cut file: the lines after the cut are not judged. After a run
        // that failed the user has been told already.
        if (rg.damaged && result == 0)
            damaged = "Файл поврежден -" + Velmor_PATH + "regim.xml"
                      + QString("\nПроанализировано ветвей: %1").arg(rg.nLines);
        // The page lists lines only; their cells are the ones it could not judge.
        for (const BadNumber& b : rg.bad)
            if (b.row.startsWith(QStringLiteral("ветвь ")))
                bad << b;
        other = rg.otherAttributes;
    }
    if (!damaged.isEmpty()) {
        taskLog << QString(damaged).replace('\n', ' ');
        SaveLog(Velmor_PATH + "task.log", taskLog);
        Dialogs::warning(damaged);
    }
    if (!bad.isEmpty() || !other.isEmpty()) {
        QStringList told;
        for (const BadNumber& b : bad + other)
            taskLog << badNumberLine(b);
        SaveLog(Velmor_PATH + "task.log", taskLog);
        if (!bad.isEmpty())
            told << badNumbersText(bad, QStringLiteral("Ветви с такими ячейками показаны без данных"));
        if (!other.isEmpty())
            told << badNumbersText(other, QStringLiteral("Эти атрибуты не прочитаны"));
        Dialogs::warning(told.join('\n'));
    }

    // Written after the task log: a failure here is reported and changes no
    // result; a stale page is never opened.
    if (writeReportPage(pageTitle, QString(), rows, false) && noBalance > 0)
        Dialogs::seam().openReport(pageTitle, true);
}
