#include "lineinfo.h"

#include "badcells.h"
#include "busy.h"
#include "dialogs.h"
#include "htmlbody.h"
#include "readregim.h"
#include "velmor.h"
#include "vocabulary.h"

const QString lineInfoTitle = QStringLiteral("Информация по участкам сети");

QStringList lineInfoRows(const ReadRegim& r)
{
    static const QStringList captions = {
        "Участок", "Начало - конец", "Pлин,<br>МВт", "Qлин,<br>мвар", "Ток, А",
        "Потери Р,<br>МВт", "Потери Q,<br>мвар", "Генерация Q,<br>мвар", "Энергия Р,<br>МВтч",
        "Энергия Q,<br>мварч", "Потери Р,<br>МВтч", "Потери Q,<br>мварч",
        "Коэффициент<br>загрузки", "Падение<br>напряжения, %"};
    const QString tdBold = "<td align='center'><span style=\" font-weight:600; \">";
    const QString spanEnd = "</span></p>\n";
    const auto fixed = [](double v, int dec) { return "<td>" + QString::number(v, 'f', dec) + "</td>"; };
    const auto general = [](double v) { return "<td>" + QString::number(v, 'g', 6) + "</td>"; };

    QStringList rows;
    for (const QString& c : captions)
        rows << tdBold + c + spanEnd;
    for (int j = 0; j < r.nVtv; ++j) {
        QString row = "<tr BGCOLOR = '#FFFFFF'>";
        // Names and ids are user data: they must not break the page.
        row += "<td align='center'><a href = \"keyLink=" + htmlEscape(r.idV[j].left(32)) + "\">" +
               htmlEscape(r.nameV[j]) + spanEnd + "</a></td>";
        row += "<td>" + htmlEscape(r.Node1[j]) + " - " + htmlEscape(r.Node2[j]) + "</td>";
        // A line whose cells are no numbers has no values to show.
        if (!r.lineOk(j)) {
            for (int c = 2; c < captions.size(); ++c)
                row += "<td> </td>";
            rows << row + "</tr>";
            continue;
        }
        row += fixed(r.ptk1[j], 2) + fixed(r.qtk1[j], 2) + fixed(r.tok1[j], 1) + fixed(r.dp[j], 3) +
               fixed(r.dq[j], 1) + fixed(r.qvl[j], 1);
        row += general(r.wptk[j]) + general(r.wqtk[j]) + general(r.wdp[j]) + general(r.wdq[j]);
        if (r.kz[j] > 0.7)
            row += "<td align='center'><span><font color='red'>" + QString::number(r.kz[j], 'f', 1) +
                   " </font></span></td>";
        else
            row += fixed(r.kz[j], 2);
        if (r.duvl[j] > 5.0)
            row += "<td align = 'center'><span><font color='red'>" +
                   QString::number(r.duvl[j], 'f', 1) + " </font></span></td>";
        else
            row += fixed(r.duvl[j], 1);
        row += "</tr>";
        rows << row;
    }
    rows << "</table>\n";
    return rows;
}

void Velmor::slot_LineInfo()
{
    bool written = false;
    // The sign stays until the viewer is shown; keys typed while it reads
    // the page go to it.
    BusyScope opening(BusyScope::Input::KeepForAfter);
    {
        // The viewer takes keys typed while it reads the page; this wait
        // drops them.
        BusyScope busy;
        ReadRegim* regim = new ReadRegim(Velmor_PATH + "regim.xml");
        const QStringList rows = lineInfoRows(*regim);
        const QString told = readFaultsText(regim->bad, "Ветви с такими ячейками показаны без данных",
                                            regim->otherAttributes);
        if (!told.isEmpty())
            Dialogs::warning(told);
        delete regim;
        written = HtmlBody(lineInfoTitle, QString(), rows);
    }
    // A page that could not be written would show an older report.
    if (written)
        Dialogs::seam().openReport(lineInfoTitle, true);
    else
        Dialogs::error("Невозможно создать файл -" + htmlPagePath(lineInfoTitle));
}
