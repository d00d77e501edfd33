/*
 * Adds up the marked archive records into one table of losses and renders it as HTML pieces or as
 * a workbook with three forms. sumMarkedRows() comes first: it fills the table and returns the
 * count of summed rows, and the two renderers take both. They walk the numeric columns from
 * ArxPotLin to ArxOtpusk and set off rows of voltage class "0" as totals. In the workbook,
 * writeHead() lays out rows 1 to 9 of a sheet and one of the form functions goes on from row 10,
 * sharing cell formats through Book.
 */
#include "arxivreport.h"

#include "htmlbody.h"
#include "lossarchive.h"
#include "vocabulary.h"
#include "xlsxbook.h"

#include <QHash>
#include <QSet>
#include <cmath>
#include <vector>

QString arxivTitle(int metod)
{
    return "Расчет потерь электроэнергии " + TaskDescr.value(metod) + " (Архив)";
}

// The sums fill the table from row 0 and their count is returned; without a marked record that is
// 0 and the table is empty. Rows past the count are left from the plain copy, so callers must stop
// at the count.
int sumMarkedRows(const QVector<RaionPot>& records, ShablonTable& table)
{
    table.clear();
    QVector<const RaionPot*> marked;
    for (const RaionPot& r : records) {
        if (!r.marked)
            continue;
        // Copying the rows makes the table long enough for the sums, as there cannot be more keys
        // than rows. The sums then overwrite it from the start.
        table += r.rows;
        marked << &r;
    }
    if (marked.isEmpty())
        return 0;

    // A row is its district and voltage class (id, unom). Where one record
    // holds that pair more than once (the network total and the additional
    // losses are both "itog", "0"), the caption tells the rows apart, in
    // every record alike.
    const auto base = [](const QStringList& row) {
        // The separator keeps pairs apart that would read the same when joined: "1" with "10" and
        // "11" with "0".
        return cell(row, ArxId) + QChar(0x1f) + cell(row, ArxUnom);
    };
    // Must be complete before the first key is built. If one record holds a pair twice and another
    // only once, both need the caption in the key, or their rows would never meet.
    QSet<QString> repeated;
    for (const RaionPot* r : qAsConst(marked)) {
        QSet<QString> seen;
        for (const QStringList& row : r->rows) {
            const QString b = base(row);
            if (seen.contains(b))
                repeated.insert(b);
            seen.insert(b);
        }
    }

    // Sum by key; a key first met in a later record goes in after the row
    // that stands before it there. The order is a chain, so that placing a
    // key costs the same at the end of 10,000 rows as at the start.
    struct Link {
        QString key;
        int next;
    };
    // Links point to each other by index, because the vector moves its elements as it grows.
    std::vector<Link> chain;
    int head = -1;
    QHash<QString, int> linkOf;
    QHash<QString, QStringList> summed;
    QHash<QString, QVector<double>> sums;
    for (const RaionPot* r : qAsConst(marked)) {
        QHash<QString, int> occurrence;
        int after = -1;
        for (const QStringList& row : r->rows) {
            QString key = base(row);
            if (repeated.contains(key))
                key += QChar(0x1f) + cell(row, ArxName);
            // Rows of one record that are still alike get numbers from 0, so the first is added to
            // the first of the other records and the second to the second, and they do not merge
            // within a record.
            key += QChar(0x1f) + QString::number(occurrence[key]++);
            auto found = linkOf.constFind(key);
            int at;
            if (found == linkOf.constEnd()) {
                at = int(chain.size());
                // Below 0 means the record's first row, which goes to the front. Otherwise the key
                // goes in right behind its neighbour: A, C from one record and A, B, C from the
                // next give A, B, C.
                if (after < 0) {
                    chain.push_back({key, head});
                    head = at;
                } else {
                    chain.push_back({key, chain[size_t(after)].next});
                    chain[size_t(after)].next = at;
                }
                linkOf.insert(key, at);
                // The record that first brings a key supplies the name and the other text columns.
                // Padding makes sure that the numeric columns exist when the sums are written
                // back.
                QStringList first = row;
                while (first.size() < ArxColumns)
                    first << QString();
                summed.insert(key, first);
                sums.insert(key, QVector<double>(ArxColumns, 0.0));
            } else {
                at = found.value();
            }
            after = at;
            QVector<double>& s = sums[key];
            for (int c = ArxPotLin; c <= ArxOtpusk; ++c)
                s[c] += arxivNumber(row, c);
        }
    }
    int n = 0;
    for (int link = head; link >= 0; link = chain[size_t(link)].next, ++n) {
        const QString& key = chain[size_t(link)].key;
        QStringList row = summed.value(key);
        const QVector<double>& s = sums[key];
        // Rounded once, after adding: three times 0.0004 gives 0.001, where rounding each part
        // would give 0.000.
        for (int c = ArxPotLin; c <= ArxOtpusk; ++c)
            row[c] = QString::number(s[c], 'f', 3);
        table[n] = row;
    }
    return n;
}

// The first piece starts inside a table row and the last one closes the table, so the caller must
// open both the table and that row. The head has twelve columns: the name, eight losses and three
// energy figures, and each body row must match it.
QStringList arxivReportRows(const ShablonTable& table, int n)
{
    QStringList rows = {
        "<th rowspan=\"3\"><br>Район, напряжение</th>",
        "<th colspan=\"8\">Потери электроэнергии, тыс. кВтч / %</th>",
        "<th rowspan=\"3\">Поступление<br>в сеть *,<br>тыс.кВт*ч</th>",
        "<th rowspan=\"3\">Отпуск в сеть<br>для собственных<br>потребителей,<br>тыс.кВт*ч</th>",
        "<th rowspan=\"3\">Отпуск внешним<br>потребителям,<br>тыс.кВт*ч</th></tr>\n",
        "<tr><th colspan=\"3\">Нагрузочные</th>",
        "<th colspan=\"4\">Холостого xода</th>",
        "<th rowspan=\"2\"> Суммарные </th></tr>\n",
        "<tr><th> в линиях </th><th>в транс-<br>форматорах</th><th> cуммарные </th>",
        "<th>в транс-<br>форматорах</th><th>в изоляции<br>кабельных<br>линий</th><th>на корону</th>"
        "<th>cуммарные</th>\n",
        "</tr>\n",
    };
    for (int j = 0; j < n && j < table.size(); ++j) {
        const QStringList& r = table[j];
        const bool total = cell(r, ArxUnom) == "0";
        const QString open = total ? "<td align='center'><span style=\" font-weight:600; \">"
                                   : "<td align='center'>";
        QString line = "<tr BGCOLOR = '#FFFFFF'>";
        // The district name is user data; the numbers are ours.
        line += open + htmlEscape(cell(r, ArxName)) + "</span></p>\n";
        for (int c = ArxPotLin; c <= ArxOtpusk; ++c)
            line += open + htmlEscape(cell(r, c)) + "</span></p>\n";
        line += "</tr>\n";
        rows << line;
    }
    rows << "</table>\n";
    return rows;
}

// ------------------------------------------------------------- workbook

namespace {

enum { L = XlsxFormat::LeftSide, R = XlsxFormat::RightSide, T = XlsxFormat::TopSide,
       B = XlsxFormat::BottomSide };

struct HeadCell {
    const char* text;
    int sides;
};

// Rows 6 to 9 of the head, columns 2 to 13; row 6 of the full form and
// cell (6, 8) differ by sheet.
const HeadCell headRow6[12] = {
    {"", L | R}, {"", B}, {"", B}, {"П О Т Е Р И", B}, {"Э Л Е К Т Р О", B},
    {"Э Н Е Р Г И И,", B}, {"", B}, {"", B}, {"", B}, {"", L | R}, {"", R}, {"Отпуск", R}};
// The unit has a cell of its own here, in column 7, so writeHead() puts no other text into this
// row.
const HeadCell headRow6Full[12] = {
    {"", L | R}, {"", B}, {"П О Т Е Р И", B}, {"Э Л Е К Т Р О", B}, {"Э Н Е Р Г И И,", B},
    {"тыс. кВтч", B}, {"минимум/", B}, {"среднее/", B}, {"максимум", B}, {"", L | R}, {"", R},
    {"Отпуск", R}};
const HeadCell headRow7[12] = {
    {"Район,", L | R}, {"", B}, {"НАГРУЗОЧНЫЕ", B}, {"", B}, {"", B | L}, {"ХОЛОСТОГО", B},
    {"ХОДА", B}, {"", B}, {"", L | R}, {"Поступление", L | R}, {"Собственное", L | R},
    {"внешним", L | R}};
const char* const headRow8[12] = {
    "класс напряжения", "в линиях", "в трансфор-", "Всего", "в трансфор-", "в изоляции",
    "на корону", "Всего", "СУММАРНЫЕ", "в сеть,", "потребление", "потребителям,"};
const char* const headRow9[12] = {
    "", "", "маторах", "", "маторах", "КЛ", "", "", "", "тыс. кВтч", "тыс. кВтч", "тыс. кВтч"};

const QString caption =
    QStringLiteral("Программа расчета потерь электроэнергии в радиальных сетях 35-220 кВ Velmor");

// A writer with a cache of its bordered formats. Handles hold for this one writer only, so the two
// stay together.
class Book {
public:
    XlsxWriter w;

    int font(double size)
    {
        XlsxFormat f;
        f.fontSize = size;
        return w.addFormat(f);
    }
    // Thin borders on the given sides, centred; total rows bold on green.
    int bordered(int sides, int fill = 0)
    {
        // The sides fill the low four bits and fill goes above them: left and right with fill 2
        // give 3 | 32 = 35. Without the cache each cell would add one more format to the workbook.
        const int key = sides | (fill << 4);
        const auto it = m_formats.constFind(key);
        if (it != m_formats.constEnd())
            return *it;
        XlsxFormat f;
        f.border = XlsxFormat::Thin;
        f.borderSides = sides;
        f.align = XlsxFormat::Center;
        if (fill == 1) {
            f.fill = QColor("#FFFFFF");
        } else if (fill == 2) {
            f.fill = QColor("#CCEEDD");
            f.bold = true;
        }
        const int h = w.addFormat(f);
        m_formats.insert(key, h);
        return h;
    }
    // side() frames the upper lines of a block; foot() adds the bottom edge for its last line.
    int side(bool total) { return bordered(L | R, total ? 2 : 1); }
    int foot(bool total) { return bordered(L | R | B, total ? 2 : 1); }

private:
    QHash<int, int> m_formats;
};

// Cuts the long tail of a computed bound, so that the number cell itself holds three decimals:
// 15.27351 becomes 15.274.
double rounded3(double v)
{
    // Our own text of the number, not a file's.
    return QString::number(v, 'f', 3).toDouble();
}

// kind is 0 for the short form, 1 for the report form and 2 for the full one, the same numbers as
// in saveArxivWorkbook().
void writeHead(Book& b, int sheet, int kind, const QString& title, const QString& period)
{
    XlsxWriter& w = b.w;
    w.setColumnWidth(sheet, 1, 1);
    w.setColumnWidth(sheet, 2, 32);
    for (int c = 3; c <= 13; ++c)
        w.setColumnWidth(sheet, c, 15);
    w.writeText(sheet, 1, 2, caption, b.font(18));
    w.writeText(sheet, 3, 3, title, b.font(14));
    w.writeText(sheet, 4, 3, "Расчетный период: " + period, b.font(12));
    // The bottom edge of this empty row is the top line of the head.
    for (int c = 2; c <= 13; ++c)
        w.writeText(sheet, 5, c, QString(), b.bordered(B));
    const HeadCell* row6 = kind == 2 ? headRow6Full : headRow6;
    for (int i = 0; i < 12; ++i) {
        QString text = QString::fromUtf8(row6[i].text);
        // Array index i is sheet column i + 2, so this is i = 6. Only the short form shows
        // percentages and names them in the unit.
        if (kind != 2 && i + 2 == 8)
            text = kind == 0 ? "тыс. кВтч / %" : "тыс. кВтч";
        w.writeText(sheet, 6, i + 2, text, b.bordered(row6[i].sides));
        w.writeText(sheet, 7, i + 2, QString::fromUtf8(headRow7[i].text),
                    b.bordered(headRow7[i].sides));
        w.writeText(sheet, 8, i + 2, QString::fromUtf8(headRow8[i]), b.bordered(L | R));
        w.writeText(sheet, 9, i + 2, QString::fromUtf8(headRow9[i]), b.bordered(L | R | B));
    }
}

// The top edge of an empty row draws the table's last line, so row must be the first one below the
// data.
void closingRow(Book& b, int sheet, int row)
{
    for (int c = 1; c <= 13; ++c)
        b.w.writeText(sheet, row, c, QString(), b.bordered(T));
}

// Each loss as a share of the energy input.
void shortForm(Book& b, int sheet, const ShablonTable& table, int n)
{
    for (int j = 0; j < n; ++j) {
        const QStringList& r = table[j];
        const bool total = cell(r, ArxUnom) == "0";
        const int row = 10 + 2 * j;
        b.w.writeText(sheet, row, 2, cell(r, ArxName), b.side(total));
        // The archive's column number is also the sheet column, so the Arx constants and the head
        // must be changed together.
        for (int c = ArxPotLin; c <= ArxOtpusk; ++c)
            b.w.writeText(sheet, row, c, cell(r, c), b.side(total));
        // One hundredth of the input, so dividing by it gives percent: a loss of 5 with an input
        // of 200 is 5 / 2 = 2.50 %. Without a positive input or loss the share stays blank, which
        // also avoids dividing by zero.
        const double input = arxivNumber(r, ArxPostup) * 0.01;
        b.w.writeText(sheet, row + 1, 2, QString(), b.foot(total));
        for (int c = ArxPotLin; c <= ArxPotSum; ++c) {
            const double v = arxivNumber(r, c);
            const QString share =
                input > 0 && v > 0 ? QString::number(v / input, 'f', 2) + " %" : QString();
            b.w.writeText(sheet, row + 1, c, share, b.foot(total));
        }
        for (int c = ArxPostup; c <= ArxOtpusk; ++c)
            b.w.writeText(sheet, row + 1, c, QString(), b.foot(total));
    }
    closingRow(b, sheet, 10 + 2 * n);
}

// One line for each table row. Only side edges are drawn, so the bottom line comes from
// closingRow().
void reportForm(Book& b, int sheet, const ShablonTable& table, int n)
{
    for (int j = 0; j < n; ++j) {
        const QStringList& r = table[j];
        const bool total = cell(r, ArxUnom) == "0";
        b.w.writeText(sheet, 10 + j, 2, cell(r, ArxName), b.side(total));
        for (int c = ArxPotLin; c <= ArxOtpusk; ++c)
            b.w.writeText(sheet, 10 + j, c, cell(r, c), b.side(total));
    }
    closingRow(b, sheet, 10 + n);
}

// Every loss bracketed by its uncertainty.
void fullForm(Book& b, int sheet, const ShablonTable& table, int n)
{
    for (int j = 0; j < n; ++j) {
        const QStringList& r = table[j];
        const bool total = cell(r, ArxUnom) == "0";
        const double lin = arxivNumber(r, ArxPotLin), tr = arxivNumber(r, ArxPotTr);
        const double xx = arxivNumber(r, ArxPotXx), iz = arxivNumber(r, ArxPotIz);
        const double kor = arxivNumber(r, ArxPotKor), sum = arxivNumber(r, ArxPotSum);
        // Squared margins of the two load losses. Their root is the margin of the sum, narrower
        // than the margins added up: for 100 and 100 it is about 15.27, not 21.6.
        const double a = std::pow(0.108 * lin, 2) + std::pow(0.108 * tr, 2);
        // The same for the three no-load losses; 0.0016 is 0.04 squared, in step with the factors
        // 0.96 and 1.04 below.
        const double bb = 0.0016 * xx * xx + 0.02 * (iz * iz + kor * kor);
        // Lower bounds in column order from ArxPotLin to ArxPotSum, since the loop below picks
        // them by c - ArxPotLin. hi must keep the same order.
        const double lo[8] = {0.892 * lin, 0.892 * tr, lin + tr - std::sqrt(a), 0.96 * xx,
                              0.86 * iz, 0.86 * kor, xx + iz + kor - std::sqrt(bb),
                              sum - std::sqrt(a + bb)};
        const double hi[8] = {1.108 * lin, 1.108 * tr, lin + tr + std::sqrt(a), 1.04 * xx,
                              1.14 * iz, 1.14 * kor, xx + iz + kor + std::sqrt(bb),
                              sum + std::sqrt(a + bb)};
        // Three lines for each table row: lower bound, value, upper bound. The foot format of the
        // third draws the bottom edge, so no closing row follows.
        const int row = 10 + 3 * j;
        b.w.writeText(sheet, row, 2, QString(), b.side(total));
        b.w.writeText(sheet, row + 1, 2, cell(r, ArxName), b.side(total));
        b.w.writeText(sheet, row + 2, 2, QString(), b.foot(total));
        for (int c = ArxPotLin; c <= ArxPotSum; ++c) {
            b.w.writeNumber(sheet, row, c, rounded3(lo[c - ArxPotLin]), b.side(total));
            b.w.writeNumber(sheet, row + 1, c, arxivNumber(r, c), b.side(total));
            b.w.writeNumber(sheet, row + 2, c, rounded3(hi[c - ArxPotLin]), b.foot(total));
        }
        for (int c = ArxPostup; c <= ArxOtpusk; ++c) {
            b.w.writeText(sheet, row, c, QString(), b.side(total));
            b.w.writeNumber(sheet, row + 1, c, arxivNumber(r, c), b.side(total));
            b.w.writeText(sheet, row + 2, c, QString(), b.foot(total));
        }
    }
}

} // namespace

// The results of single writes are not looked at, because the writer remembers a failure and
// save() then returns false. error is set only on failure and may be null.
bool saveArxivWorkbook(const QString& path, const QString& title, const QString& period,
                       const ShablonTable& table, int n, QString* error)
{
    Book b;
    // The forms index the table without a check of their own, so n is limited here.
    n = qMin(n, table.size());
    const char* const sheets[3] = {"Сокращенная форма", "Форма для отчетов", "Полная форма"};
    for (int kind = 0; kind < 3; ++kind) {
        const int sheet = b.w.addSheet(QString::fromUtf8(sheets[kind]));
        writeHead(b, sheet, kind, title, period);
        if (kind == 0)
            shortForm(b, sheet, table, n);
        else if (kind == 1)
            reportForm(b, sheet, table, n);
        else
            fullForm(b, sheet, table, n);
    }
    const bool ok = b.w.save(path);
    if (!ok && error)
        *error = b.w.errorString();
    return ok;
}
