// Losses of the period from several design schemes: each listed network
// file is solved for the days it stands for, and the energies of all
// schemes are summed.

#include "c_urtask.h"
#include "dialogs.h"
#include "lossmethods.h"
#include "readmodel.h"
#include "tablestore.h"

#include <cmath>

namespace {

// Columns of the list "calcnets".
enum { colKey, colSxema, colKzap, colDay, colTemp };

QString leftOutText(const QString& name, const QString& days)
{
    return name + " (дней: " + days + ")";
}

int calcSchemes(C_URtask& t, const QString& key, bool maximum)
{
    using namespace LossMethods;
    dropPage(t);
    ShablonTable rows;
    if (!readList(t, "calcnets", {"key", "sxema", "kzap", "day", "temp"}, "netsx", rows))
        return 1;

    double S1 = 0, S2 = 0, S3 = 0;
    int summed = 0;
    QStringList refused;
    QStringList leftOut;
    int schemes = 0;
    for (const QStringList& row : rows)
        schemes += cell(row, colKey) == key ? 1 : 0;
    int scheme = 0;
    for (int r = 0; r < rows.size(); ++r) {
        const QStringList& row = rows[r];
        if (cell(row, colKey) != key)
            continue;
        regimeStarts(++scheme, schemes);
        const QString name = schemeFileName(row);
        const double kzap = listNumber(row, colKzap);
        const double day = listNumber(row, colDay);
        const double tmp = listNumber(row, colTemp);

        // An empty name would read the working tables instead of a scheme;
        // days and fill factor must give real hours.
        QString problem;
        if (name.trimmed().isEmpty())
            problem = "не задано имя схемы";
        else if (!(day > 0) || !std::isfinite(day))
            problem = "число дней должно быть больше 0";
        else if (!std::isfinite(kzap) || kzap < 0 || (!maximum && kzap == 0))
            problem = "коэффициент заполнения должен быть больше 0";
        else if (!std::isfinite(tmp))
            problem = "неверная температура";
        if (!problem.isEmpty()) {
            refused << "Строка " + QString::number(r + 1) + " списка расчетных схем (схема "
                           + cell(row, colSxema) + "): " + problem + ", строка не учтена";
            leftOut << leftOutText(cell(row, colSxema), cell(row, colDay));
            continue;
        }

        t.potRows.clear();
        t.temp = tmp;
        auto kept = t.schemeModels.find(name);
        if (kept != t.schemeModels.end()) {
            t.takeModel(kept->second.release());
            t.schemeModels.erase(kept);
        } else {
            t.takeModel(new ReadModel(name));
        }
        if (!t.pModel->damaged.isEmpty() || t.pModel->nUzl == 0) {
            // Part of a network, or none, would pass the other schemes'
            // losses for the period's; the table store has named the file.
            const QString text = "Расчетная схема " + name + " не прочитана, расчет не выполнен";
            t.taskLog << text;
            Dialogs::warning(text);
            return 1;
        }
        const double T = 24 * day;
        const double tau = maximum ? C_URtask::tauMaximum(kzap, T) : C_URtask::tauAverage(kzap, T);
        if (t.print > 1)
            t.taskLog << "Расчетная схема " + name + ": дней " + QString::number(day) + ", kz "
                             + QString::number(kzap, 'f', 2) + ", температура "
                             + QString::number(tmp, 'f', 1);
        t.regimeLabel = "Расчетная схема " + name;
        const int solved = t.CalcPotEn();
        t.regimeLabel.clear();
        if (solved > 0) {
            // Its regime showed its warning; the period's losses without
            // this scheme's days would be no result.
            const QString text = "Расчетная схема " + name + " не рассчитана, расчет не выполнен";
            t.taskLog << text;
            Dialogs::warning(text);
            return 1;
        }
        t.SumPotEn(T, tau);
        ++summed;
        // The caption's averages describe the schemes whose losses are summed.
        S1 += kzap * day;
        S2 += day * tmp;
        S3 += day;
    }
    refuseRows(t, refused, "списка расчетных схем");
    if (!leftOut.isEmpty())
        t.pageNotes << "Не учтены расчетные схемы: " + leftOut.join(", ");

    if (S3 > 0) {
        t.temp = S2 / S3;
        t.kz = S1 / S3;
    }
    if (summed == 0) {
        // No scheme to calculate: there is no result to show or archive,
        // and an earlier one must not pass for this one.
        const QString text = "Нет рассчитанных расчетных схем, результат не получен";
        t.taskLog << text;
        Dialogs::warning(text);
        t.removePoteri();
        return 1;
    }
    t.potRows = t.potSum;
    t.PrintPotEn();
    return 0;
}

} // namespace

int C_URtask::CalcSxemes()
{
    return calcSchemes(*this, QStringLiteral("1"), false);
}

int C_URtask::CalcSxemes2()
{
    return calcSchemes(*this, QStringLiteral("2"), true);
}
