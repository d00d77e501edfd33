// The energy workbook "Energy.xlsx": the window's nodes out to a spreadsheet
// and their energies and powers back in.

#include "cdlgtblener.h"

#include "dialogs.h"
#include "nettables.h"
#include "tablefiles.h"
#include "tablegrid.h"
#include "tablestore.h"
#include "vocabulary.h"
#include "xlsxbook.h"

#include <QHash>
#include <cmath>

namespace {
const QString workbookName = QStringLiteral("Energy.xlsx");
constexpr int WorkbookColumns = 10;
constexpr int MaxListedProblems = 10;

// Table column of each workbook column read back (workbook columns 3 to 10).
const int importedColumns[] = {UzlCol::WPn, UzlCol::WQn, UzlCol::WPg, UzlCol::WQg,
                               UzlCol::Pn,  UzlCol::Qn,  UzlCol::Pg,  UzlCol::Qg};

// What is wrong with a workbook cell by the tables' rule, or "" for a number.
QString cellProblem(const QString& text)
{
    double v = 0;
    if (numberCell(text, v) == CellNumber::Number)
        return QString();
    BadNumber b{QString(), QString(), QString(), text};
    return badNumberLine(b).startsWith(QStringLiteral("Слишком большое"))
               ? QStringLiteral("слишком большое число")
               : QStringLiteral("не число");
}
} // namespace

void CDlgTblEner::slot_Export()
{
    if (MsgBox("Существующий файл Energy.xlsx будет изменен. Проверьте, что он не открыт в Excel",
               QStringLiteral("Сохранение в файл Energy.xlsx")))
        return;
    // The old workbook stays until the new one is complete.
    const QString path = osFileName(Velmor_PATH + workbookName);
    XlsxWriter w;
    const int sheet = w.addSheet(QStringLiteral("Sheet1"));
    const QStringList& headers = workbookHeaders();
    for (int c = 1; c <= WorkbookColumns; ++c) {
        w.setColumnWidth(sheet, c, 18);
        w.writeText(sheet, 1, c, headers[c - 1]);
    }
    int n = 1;
    for (int r = 0; r < tableWgt->rowCount(); ++r) {
        if (meterHidden(r))
            continue;
        ++n;
        // A node number is written whole ("31.0" as 31); a text that is no
        // whole number keeps its text, so that an import still finds the node.
        const QString num = m_grid->text(r, UzlCol::number);
        int id = 0;
        if (nodeNumberCell(QStringRef(&num), id) == CellNumber::Number)
            w.writeNumber(sheet, n, 1, id);
        else
            w.writeText(sheet, n, 1, num);
        w.writeText(sheet, n, 2, m_grid->text(r, UzlCol::name));
        // Energies and powers as they stand (a fraction is kept), 0 for
        // an empty cell or a text that is no number.
        int c = 3;
        for (int col : importedColumns)
            w.writeNumber(sheet, n, c++, m_grid->number(r, col));
    }
    if (!w.save(path))
        Dialogs::error("Невозможно создать файл -" + path);
}

void CDlgTblEner::slot_Import()
{
    if (MsgBox(QStringLiteral("Загрузить информацию из файла Energy.xlsx?"),
               QStringLiteral("Загрузка из файла Energy.xlsx")))
        return;
    const QStringList lines = LoadXlsx(Velmor_PATH + workbookName, WorkbookColumns);
    if (lines.isEmpty()) {
        Dialogs::error(QStringLiteral("Нет доступа к Energy.xlsx или он пустой"));
        return;
    }

    // Every row is checked before the first value is written: the table
    // takes the whole workbook or nothing of it.
    QVector<QStringList> values;
    values.reserve(lines.size());
    QStringList problems;
    int problemCount = 0;
    const QStringList& headers = workbookHeaders();
    for (int i = 0; i < lines.size(); ++i) {
        const int sheetRow = i + 2;
        QStringList parts = lines[i].split(';');
        if (parts.size() != WorkbookColumns + 1) {
            Dialogs::error("Неверный формат xlsx файла\nСтрока " + QString::number(sheetRow) +
                           " листа: в ячейке есть знак \";\". Данные не загружены");
            return;
        }
        for (QString& p : parts)
            p = p.trimmed();
        for (int k = 2; k < WorkbookColumns; ++k) {
            QString problem;
            if (parts[k].isEmpty())
                problem = "нет значения в столбце \"" + headers[k] + "\"";
            else if (!cellProblem(parts[k]).isEmpty())
                problem = "в столбце \"" + headers[k] + "\" " + cellProblem(parts[k]) + ": \""
                          + parts[k] + "\"";
            // A decimal comma is the point: the table keeps the point.
            if (problem.isEmpty()) {
                parts[k].replace(QLatin1Char(','), QLatin1Char('.'));
                continue;
            }
            if (++problemCount <= MaxListedProblems)
                problems << "строка " + QString::number(sheetRow) + ": " + problem;
        }
        values << parts;
    }
    if (problemCount > 0) {
        if (problemCount > MaxListedProblems)
            problems << "и еще " + QString::number(problemCount - MaxListedProblems);
        Dialogs::error("Данные не загружены: в файле Energy.xlsx\n" + problems.join('\n'));
        return;
    }

    beginWrites();
    // Nodes by their keys: the workbook's 31 is the table's "31.0".
    QHash<QString, QList<int>> rowsOf;
    for (int r = 0; r < tableWgt->rowCount(); ++r)
        rowsOf[nodeKey(m_grid->text(r, UzlCol::number))] << r;
    for (const QStringList& parts : values) {
        const auto it = rowsOf.constFind(nodeKey(parts[0]));
        if (it == rowsOf.constEnd())
            continue;
        for (int r : *it)
            for (int k = 0; k < 8; ++k)
                m_grid->setText(r, importedColumns[k], parts[k + 2]);
    }
    endWrites();
}
