/*
 * Moves tables and log lines between memory and disk, passing each path through osFileName first.
 * Text output is gathered in one byte array and written by a single writeFileSafely call.
 * Spreadsheets go through XlsxReader and XlsxWriter: saving loads the existing workbook into
 * memory, changes one sheet there and writes all of them out again. The loaders return lines of
 * text, leaving the splitting into fields to the caller.
 */
#include "tablefiles.h"

#include "dialogs.h"
#include "safefile.h"
#include "vocabulary.h"
#include "xlsxbook.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTextStream>

namespace {
const QString mainSheet = QStringLiteral("Лист1");
const int lastXlsxRow = 99999;
}

void SaveLog(const QString& path, const QStringList& lines)
{
    QByteArray data;
    for (const QString& line : lines) {
        data += line.toUtf8();
        data += '\n';
    }
    writeFileSafely(osFileName(path), data);
}

bool SaveCsv(const QString& path, const QVector<QStringList>& table, const QString& header)
{
    const QString p = osFileName(path);
    QByteArray data = header.toUtf8() + '\n';
    for (const QStringList& row : table)
        data += row.join(QStringLiteral("; ")).toUtf8() + '\n';
    if (!writeFileSafely(p, data)) {
        Dialogs::error("Ошибка открытия файла " + p);
        return false;
    }
    Dialogs::information("Данные сохранены в файл " + p);
    return true;
}

// The header line SaveCsv wrote comes back as the first element unless it begins with an asterisk.
// An empty file also gives an empty list, but without a box.
QStringList LoadCsv(const QString& path)
{
    const QString p = osFileName(path);
    QStringList lines;
    QFile file(p);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        Dialogs::error("Ошибка чтения файла " + p);
        return lines;
    }
    QTextStream in(&file);
    // Must be set before the first readLine, or the text would be decoded with the system's codec.
    in.setCodec("UTF-8");
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (!line.startsWith('*'))
            lines << line;
    }
    return lines;
}

bool SaveXlsx(const QString& path, const QVector<QStringList>& table)
{
    const QString p = osFileName(path);
    QVector<XlsxSheet> sheets;
    // Both stay 0 for a new workbook, whose single sheet is added below.
    int target = 0;
    int active = 0;
    if (QFileInfo::exists(p)) {
        // Rewriting means rebuilding: keep what the workbook holds.
        XlsxReader reader;
        bool ok = reader.open(p);
        if (ok) {
            const QStringList names = reader.sheetNames();
            for (int i = 0; ok && i < names.size(); ++i) {
                XlsxSheet s;
                ok = reader.readSheet(i, s);
                sheets.append(s);
            }
            // Sheets were appended in the reader's order, so its indexes are valid in the vector
            // too.
            active = reader.activeSheet();
            target = reader.sheetIndex(mainSheet);
            if (target < 0)
                target = active;
        }
        if (!ok) {
            Dialogs::error("Ошибка чтения файла " + p);
            return false;
        }
    } else {
        XlsxSheet s;
        s.name = mainSheet;
        sheets.append(s);
    }

    // Taken only once the vector is complete: a later append could move the sheets and leave the
    // reference dangling.
    XlsxSheet& dst = sheets[target];
    for (int r = 0; r < table.size(); ++r) {
        const QStringList& row = table[r];
        for (int c = 0; c < row.size(); ++c) {
            XlsxCell cell;
            cell.text = row[c];
            // Sheet rows and columns count from 1, so table[0][0] lands in row 1, column 1. Older
            // cells beyond the table's extent stay.
            dst.cells.insert(XlsxSheet::key(r + 1, c + 1), cell);
        }
    }

    XlsxWriter w;
    bool ok = true;
    for (const XlsxSheet& s : sheets) {
        const int idx = w.addSheet(s.name);
        ok = ok && idx >= 0;
        if (!ok)
            break;
        // Row by row keeps the writer's memory layout simple.
        QMap<quint64, const XlsxCell*> ordered;
        // The key holds the row in its upper 32 bits and the column in the lower, so ascending
        // keys run through row 1 from left to right, then row 2. The map points into s.cells,
        // which must not change while it is in use.
        for (auto it = s.cells.constBegin(); it != s.cells.constEnd(); ++it)
            ordered.insert(it.key(), &it.value());
        for (auto it = ordered.constBegin(); ok && it != ordered.constEnd(); ++it) {
            const int r = int(it.key() >> 32);
            const int c = int(it.key() & 0xffffffffu);
            const XlsxCell* cell = it.value();
            // Numbers read from the old workbook stay numbers. Empty texts are not written, so an
            // empty table cell blanks what stood there.
            if (cell->isNumber)
                ok = w.writeNumber(idx, r, c, cell->number);
            else if (!cell->text.isEmpty())
                ok = w.writeText(idx, r, c, cell->text);
        }
    }
    // The file is written only after every sheet and cell was accepted; an earlier failure leaves
    // the old workbook alone.
    if (ok) {
        w.setActiveSheet(active);
        ok = w.save(p);
    }
    if (!ok) {
        Dialogs::error("Ошибка открытия файла " + p);
        return false;
    }
    return true;
}

QStringList LoadXlsx(const QString& path, int ncols)
{
    const QString p = osFileName(path);
    QStringList lines;
    if (!QFileInfo::exists(p)) {
        Dialogs::error("Файл не найден " + p);
        return lines;
    }
    XlsxReader reader;
    XlsxSheet sheet;
    bool ok = reader.open(p);
    if (ok) {
        int idx = reader.sheetIndex(mainSheet);
        if (idx < 0)
            idx = reader.activeSheet();
        ok = reader.readSheet(idx, sheet);
    }
    if (!ok) {
        Dialogs::error("Ошибка чтения файла " + p);
        return lines;
    }
    // Row 1 is passed over as the heading. A blank first cell ends the reading even if rows below
    // it are filled.
    for (int r = 2; r <= lastXlsxRow; ++r) {
        if (sheet.text(r, 1).trimmed().isEmpty())
            break;
        QString line;
        // With ncols 3, the cells "A", " 5 " and an empty one give "A;5;;", so each line has
        // exactly ncols separators unless a cell contains one itself.
        for (int c = 1; c <= ncols; ++c)
            line += sheet.text(r, c).trimmed() + ';';
        lines << line;
    }
    return lines;
}
