/*
 * Helpers shared by the loss methods: they check a method's input before any regime is solved and
 * report what is wrong with it. prereadList reads the list that belongs to a mode, checks its rows
 * and loads the scheme models, leaving both in the task; readList later hands out the kept rows
 * instead of reading the file again. Faults gather in the task's badNumbers and inputErrors, so
 * one pass can name many of them. The rest deals with progress, the result page, node energies and
 * messages about rows or ids left out.
 */
#include "lossmethods.h"

#include "c_urtask.h"
#include "calcprogress.h"
#include "dialogs.h"
#include "htmlbody.h"
#include "readmodel.h"
#include "vocabulary.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <cmath>
#include <memory>

namespace LossMethods {

// An index outside TaskDescr gives an empty method name instead of a read past the list. dropPage
// finds the page's file by this title, so a change of wording also changes which file it removes.
QString pageTitle()
{
    const QString method = pTaskPot >= 0 && pTaskPot < TaskDescr.size() ? TaskDescr[pTaskPot]
                                                                         : QString();
    return "Расчет потерь электроэнергии " + method;
}

// number counts from 1, while the progress takes the regimes already done: regime 1 of 4 reports 0
// of 4.
void regimeStarts(int number, int total)
{
    const QString method = pTaskPot >= 0 && pTaskPot < TaskDescr.size() ? TaskDescr[pTaskPot]
                                                                         : QString();
    calcprogress::report(QString("%1: режим %2 из %3").arg(method).arg(number).arg(total),
                         number - 1, total);
}

// Removes the page of an earlier run, so that it cannot pass for the result of this one. A file
// that cannot be removed is only logged, and the calculation goes on.
void dropPage(C_URtask& task)
{
    const QString path = htmlPagePath(pageTitle());
    if (!removeResultFile(path))
        task.taskLog << "Не удален прежний файл " + path;
}

bool fillFactorOk(C_URtask& task)
{
    // The comparison is false for NaN as well as for zero and negatives; isfinite then rules out
    // infinity.
    if (task.kz > 0 && std::isfinite(task.kz))
        return true;
    const QString text = "Коэффициент заполнения графика kz = " + QString::number(task.kz)
                         + " должен быть больше 0, расчет потерь невозможен";
    task.taskLog << text;
    Dialogs::warning(text);
    return false;
}

// Goes by the start of the name, so Date1 and Date2 both match. A new list column with such a
// prefix becomes a whole number column.
bool wholeColumn(const QString& column)
{
    return column.startsWith(QLatin1String("Date")) || column.startsWith(QLatin1String("Hour"))
           || column.startsWith(QLatin1String("Min"));
}

// The lists are static, so the returned pointer stays valid. The order of attrs fixes the cell
// positions that prereadList and schemeFileName use by number, such as 1 for sxema and 4 for temp.
// Each name in numbers must also stand in attrs, where its column is looked up.
const ModeList* modeList(int mode)
{
    static const ModeList schemes{"calcnets", {"key", "sxema", "kzap", "day", "temp"}, "netsx",
                                  {"kzap", "day", "temp"}};
    static const ModeList outages{
        "lineotkl",
        {"id", "NB", "NE", "name", "Date1", "Hour1", "Min1", "Date2", "Hour2", "Min2"},
        "Branch",
        {"Date1", "Hour1", "Min1", "Date2", "Hour2", "Min2"}};
    static const ModeList reverses{
        "revers",
        {"number", "name", "enerP", "enerQ", "Date1", "Hour1", "Date2", "Hour2"},
        "Node",
        {"enerP", "enerQ", "Date1", "Hour1", "Date2", "Hour2"}};
    // With no number columns named, prereadList checks no cell of this list as a number.
    static const ModeList transits{"tranzit", {"number", "name", "enerP", "enerQ"}, "Node", {}};
    switch (mode) {
    case 10: case 20: return &schemes;
    case 21: return &outages;
    case 22: return &reverses;
    case 23: return &transits;
    default: return nullptr;
    }
}

// "a.xml" and "a" give the same name, so both spellings lead to one file and one entry in
// schemeModels.
QString schemeFileName(const QStringList& row)
{
    QString name = cell(row, 1);
    name.remove(QStringLiteral(".xml"), Qt::CaseSensitive);
    return name;
}

// False means only that the list file is damaged. Bad cells, values out of range and absent or
// damaged schemes still return true, so the caller must also look at badNumbers and inputErrors.
bool prereadList(C_URtask& task, int mode)
{
    const ModeList* list = modeList(mode);
    if (!list)
        return true;
    TableRead status = TableRead::Ok;
    QVector<UnknownAttribute> unknown;
    ShablonTable rows = ReadShablonXML(list->name, list->attrs, list->elem, &status, &unknown);
    if (status == TableRead::Damaged) {
        task.taskLog << "Файл " + list->name + ".xml поврежден, расчет не выполнен";
        return false;
    }
    // One that may stand for a column of the list leaves it empty; the
    // others are named together.
    QVector<BadNumber> other;
    for (const UnknownAttribute& u : unknown) {
        const BadNumber b = unknownAttribute(list->name + ".xml", "строка " + QString::number(u.row),
                                             u.name, u.text, list->attrs);
        (b.meant.isEmpty() ? other : task.badNumbers).append(b);
    }
    if (!other.isEmpty()) {
        for (const BadNumber& b : other)
            task.taskLog << badNumberLine(b);
        Dialogs::warning(badNumbersText(other, QStringLiteral("Эти атрибуты не прочитаны")));
    }
    // Only the rows of the mode count: the schemes of the other method may
    // hold what they like.
    const QString key = mode == 10 ? "2" : "1";
    const bool schemes = list->name == "calcnets";
    for (int r = 0; r < rows.size(); ++r) {
        const QStringList& row = rows[r];
        if (schemes && cell(row, 0) != key)
            continue;
        const QString rowName = schemes ? "схема " + cell(row, 1)
                                        : "строка " + QString::number(r + 1);
        // Taken anew for each row: the range checks below run only when this row's numbers could
        // be read, so one bad cell does not bring a second message.
        const int badBefore = task.badNumbers.size();
        for (const QString& column : list->numbers) {
            const QString text = cell(row, list->attrs.indexOf(column));
            // The value is not used; the call is made for the entry it leaves in badNumbers.
            task.tableNumber(list->name + ".xml", rowName, column, text);
            // Days, hours and minutes count whole: "1.5" is no day.
            double v = 0;
            int w = 0;
            // Only a cell that reads as a number gets this message, so text that is no number is
            // not named twice. The leading :: is needed because this namespace has a wholeCell of
            // its own.
            if (wholeColumn(column) && numberCell(text, v) == CellNumber::Number
                && ::wholeCell(text, w) != CellNumber::Number)
                task.badNumbers.append({list->name + ".xml", rowName, column, text.trimmed(),
                                        QStringLiteral("Не целое число")});
        }
        if (!schemes)
            continue;
        // A fill factor or days the period cannot hold would give losses of
        // any size.
        if (task.badNumbers.size() == badBefore) {
            const double kzap = listNumber(row, 2);
            const double day = listNumber(row, 3);
            const QString head = "Расчетная схема " + cell(row, 1) + " (calcnets.xml): ";
            // Written as a negation so that NaN is refused too. 1 passes and 0 does not.
            if (!(kzap > 0 && kzap <= 1))
                task.inputErrors << head + "коэффициент заполнения kzap = " + cell(row, 2)
                                        + " вне (0, 1], расчет не выполнен";
            if (!(day >= 1 && day <= task.days))
                task.inputErrors << head + "число дней day = " + cell(row, 3) + " вне 1.."
                                        + QString::number(task.days) + ", расчет не выполнен";
            // The range of the settings and of the scheme editor: beyond it
            // the wires' resistance leaves any regime unsolvable.
            const double temp = listNumber(row, 4);
            // An empty cell reads 0 °C, a temperature like any other.
            if (cell(row, 4).trimmed().isEmpty())
                task.inputErrors << head + "не задана температура temp, расчет не выполнен";
            else if (!(temp >= -50 && temp <= 50))
                task.inputErrors << head + "температура temp = " + cell(row, 4)
                                        + " вне -50..50, расчет не выполнен";
        }
        const QString name = schemeFileName(row);
        // A scheme listed in several rows is loaded once, though the checks above still run on
        // each row.
        if (name.trimmed().isEmpty() || task.schemeModels.count(name))
            continue;
        // A scheme left out would pass the others' losses for the period's.
        const QString file = "net/" + name + ".xml";
        if (!QFileInfo::exists(Velmor_PATH + file)) {
            task.inputErrors << "Расчетная схема " + cell(row, 1) + " (calcnets.xml): нет файла "
                                    + file + ", расчет не выполнен";
            continue;
        }
        std::unique_ptr<ReadModel> model(new ReadModel(name));
        task.badNumbers += model->badNumbers;
        if (!model->damaged.isEmpty())
            task.inputErrors << "Расчетная схема " + cell(row, 1) + " (calcnets.xml): файл "
                                    + model->damaged.join(", ") + " поврежден, расчет не выполнен";
        // The task takes ownership. A damaged model is stored as well; the entry in inputErrors is
        // what marks it.
        task.schemeModels[name] = std::move(model);
    }
    // All rows are kept, those of the other method included, so whoever takes them from readList
    // has to select by key again.
    task.modeLists.insert(list->name, rows);
    return true;
}

bool needsEnergies(int mode)
{
    switch (mode) {
    case 12: case 20: case 21: case 22: case 23:
        return true;
    default:
        return false;
    }
}

// A null district means the whole network. An empty string that is not null is compared like any
// other and matches nodes with an empty district. One nonzero WPn is enough, whatever its sign.
bool hasEnergies(const ReadModel& md, const QString& district)
{
    for (int k = 0; k < md.nUzl; ++k)
        if ((district.isNull() || md.raion[size_t(k)] == district)
            && md.WPn[size_t(k)] != 0)
            return true;
    return false;
}

QStringList districtsWithoutEnergies(const C_URtask& task, const ReadModel& md)
{
    QSet<QString> withNodes;
    for (int k = 0; k < md.nUzl; ++k)
        withNodes.insert(md.raion[size_t(k)]);
    QStringList names;
    const QHash<QString, int> printed = task.printedDistricts();
    for (int d = 0; d < task.raionNumber.size(); ++d) {
        const QString& number = task.raionNumber[d];
        // A number standing twice in raionNumber is named once, at the position the printed list
        // holds. Districts without a node in this model are passed over, as they have no energies
        // to miss.
        if (printed.value(number, -1) == d && withNodes.contains(number)
            && !hasEnergies(md, number))
            names << task.raionName.value(d);
    }
    return names;
}

// The outcome of the read is dropped, so an empty cell cannot be told from 0 here; a caller that
// cares has to test the text itself, as prereadList does for temp.
double listNumber(const QStringList& row, int col)
{
    double v = 0;
    numberCell(cell(row, col), v);
    return v;
}

// Rows kept by prereadList come first, so the calculation works on the very rows that were checked
// even if the file has changed since. On a damaged file rows is emptied, so no partial list is
// left to the caller.
bool readList(C_URtask& task, const QString& name, const QStringList& attrs,
              const QString& elem, ShablonTable& rows)
{
    const auto kept = task.modeLists.constFind(name);
    if (kept != task.modeLists.constEnd()) {
        rows = kept.value();
        return true;
    }
    TableRead status = TableRead::Ok;
    rows = ReadShablonXML(name, attrs, elem, &status);
    if (status != TableRead::Damaged)
        return true;
    task.taskLog << "Файл " + name + ".xml поврежден, расчет не выполнен";
    rows.clear();
    return false;
}

// On false the value is 0, never a partial or huge number. The limit works on both sides: 1000000
// passes, 1000001 and -1000001 do not.
bool wholeCell(const QStringList& row, int col, int& value)
{
    if (::wholeCell(cell(row, col), value) == CellNumber::Bad || std::abs(value) > 1000000) {
        value = 0;
        return false;
    }
    return true;
}

// Each line goes to the log, but the user gets one dialog with their count, however many rows were
// left out.
void refuseRows(C_URtask& task, const QStringList& lines, const QString& listCaption)
{
    if (lines.isEmpty())
        return;
    task.taskLog << lines;
    Dialogs::warning("Не учтено строк " + listCaption + ": " + QString::number(lines.size())
                     + " (подробности в task.log)");
}

// Repeated ids are named once, in order of first appearance: 7, 9, 7 gives "7, 9". The same text
// goes to the log, the page notes and a dialog, so the page itself also shows what was unknown.
void unknownIds(C_URtask& task, const QString& caption, const QStringList& ids)
{
    if (ids.isEmpty())
        return;
    QStringList once = ids;
    once.removeDuplicates();
    const QString text = caption + ": " + once.join(", ");
    task.taskLog << text;
    task.pageNotes << text;
    Dialogs::warning(text);
}

} // namespace LossMethods
