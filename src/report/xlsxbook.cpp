/*
 * Builds workbooks through libxlsxwriter and reads them back with minizip and Qt's XML reader. The
 * writing half fills a workbook bound to a temporary file, hands out list positions as handles and
 * remembers the first failed write, so callers may skip the single results and ask save() alone.
 * save() finishes that workbook and then copies its bytes to the target. In the reading half
 * open() comes first: it follows the package's relationships to list the sheets, and readSheet()
 * then parses one sheet at a time.
 */
#include "xlsxbook.h"

#include "safefile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <QVector>
#include <QXmlStreamReader>
#include <cmath>
#include <unzip.h>
#include <xlsxwriter.h>

// ---------------------------------------------------------------- writing

struct XlsxWriter::Impl {
    // The library writes to this file by name, so it must outlive wb. It does, as the members go
    // only after the XlsxWriter destructor has closed wb.
    QTemporaryFile tmp;
    lxw_workbook* wb = nullptr;
    // A handle is a position in this list, as it is in formats, so nothing may be removed or
    // reordered. The objects belong to the workbook and are gone after workbook_close().
    QVector<lxw_worksheet*> sheets;
    QStringList names;
    QVector<lxw_format*> formats;
    QString error;
    bool failed = false;

    // Keeps the first reason, as later failures may only follow from it. Nothing clears the flag,
    // so one failure is enough to make save() return false.
    void fail(const QString& why)
    {
        if (!failed)
            error = why;
        failed = true;
    }
    // Turns a handle into the library's sheet. The -1 of a refused addSheet(), or any index used
    // after save(), counts as a failure, so cells cannot get lost without notice.
    lxw_worksheet* sheet(int i)
    {
        if (!wb || i < 0 || i >= sheets.size()) {
            fail(QStringLiteral("no sheet %1").arg(i));
            return nullptr;
        }
        return sheets[i];
    }
    // Null means the default format to the library, so -1 and an unknown handle both fall back to
    // it without a failure.
    lxw_format* format(int f) const { return f >= 0 && f < formats.size() ? formats[f] : nullptr; }
    // row and col serve only the message and count from 1. A 0 there means that a whole column or
    // row was being set.
    bool check(lxw_error e, int row, int col)
    {
        if (e == LXW_NO_ERROR)
            return true;
        fail(QStringLiteral("cell %1,%2: %3").arg(row).arg(col).arg(QString::fromUtf8(lxw_strerror(e))));
        return false;
    }
};

// Packs the colour as 0xRRGGBB: red 204, green 238, blue 221 gives 0xCCEEDD. Alpha is dropped.
static lxw_color_t lxwColor(const QColor& c)
{
    return lxw_color_t((c.red() << 16) | (c.green() << 8) | c.blue());
}

XlsxWriter::XlsxWriter() : d(new Impl)
{
    d->tmp.setFileTemplate(QDir::tempPath() + "/velmor-XXXXXX.xlsx");
    if (d->tmp.open()) {
        // Opening has created the file and fixed its unique name. Closing leaves it on disk, free
        // for the library to open by that name.
        d->tmp.close();
        d->wb = workbook_new(QFile::encodeName(d->tmp.fileName()).constData());
    }
    if (!d->wb)
        d->fail(QStringLiteral("cannot create a workbook"));
}

// After save() wb is null and there is nothing left to close. A writer dropped without save()
// touches only its temporary file.
XlsxWriter::~XlsxWriter()
{
    // The library frees its workbook only by writing it out.
    if (d->wb)
        workbook_close(d->wb);
}

// A refused name gives -1 without marking the writer as failed, so the caller can still try
// another one.
int XlsxWriter::addSheet(const QString& name)
{
    // Checked here as well, so that the library has nothing to complain of.
    static const QString forbidden = QStringLiteral("[]:*?/\\");
    if (!d->wb || name.isEmpty() || name.size() > 31 || name.startsWith('\'')
        || name.endsWith('\''))
        return -1;
    for (const QChar ch : name)
        if (forbidden.contains(ch))
            return -1;
    // Names must differ in more than case: with "Data" taken, "DATA" is refused too.
    for (const QString& taken : d->names)
        if (taken.compare(name, Qt::CaseInsensitive) == 0)
            return -1;
    lxw_worksheet* ws = workbook_add_worksheet(d->wb, name.toUtf8().constData());
    if (!ws)
        return -1;
    d->sheets.append(ws);
    d->names.append(name);
    return d->sheets.size() - 1;
}

int XlsxWriter::sheetCount() const
{
    return d->sheets.size();
}

// Returns nothing, but a bad index is recorded and fails the later save.
void XlsxWriter::setActiveSheet(int sheet)
{
    if (lxw_worksheet* ws = d->sheet(sheet))
        worksheet_activate(ws);
}

// Passes on only what the caller has set. Each call adds a new format even for equal properties,
// so callers do well to keep the handle.
int XlsxWriter::addFormat(const XlsxFormat& f)
{
    if (!d->wb)
        return -1;
    lxw_format* fmt = workbook_add_format(d->wb);
    if (!fmt)
        return -1;
    if (f.bold)
        format_set_bold(fmt);
    if (f.fontSize > 0)
        format_set_font_size(fmt, f.fontSize);
    if (!f.fontName.isEmpty())
        format_set_font_name(fmt, f.fontName.toUtf8().constData());
    if (f.fontColor.isValid())
        format_set_font_color(fmt, lxwColor(f.fontColor));
    switch (f.align) {
    case XlsxFormat::Left: format_set_align(fmt, LXW_ALIGN_LEFT); break;
    case XlsxFormat::Center: format_set_align(fmt, LXW_ALIGN_CENTER); break;
    case XlsxFormat::Right: format_set_align(fmt, LXW_ALIGN_RIGHT); break;
    case XlsxFormat::HNone: break;
    }
    // Both alignments go through one setter. The library tells them apart by the constant, so this
    // call does not undo the horizontal one.
    switch (f.vAlign) {
    case XlsxFormat::Top: format_set_align(fmt, LXW_ALIGN_VERTICAL_TOP); break;
    case XlsxFormat::VCenter: format_set_align(fmt, LXW_ALIGN_VERTICAL_CENTER); break;
    case XlsxFormat::Bottom: format_set_align(fmt, LXW_ALIGN_VERTICAL_BOTTOM); break;
    case XlsxFormat::VNone: break;
    }
    if (f.wrap)
        format_set_text_wrap(fmt);
    uint8_t style = LXW_BORDER_NONE;
    switch (f.border) {
    case XlsxFormat::Thin: style = LXW_BORDER_THIN; break;
    case XlsxFormat::Medium: style = LXW_BORDER_MEDIUM; break;
    case XlsxFormat::Thick: style = LXW_BORDER_THICK; break;
    case XlsxFormat::NoBorder: break;
    }
    // The sides are bits, so borderSides 3 draws left and right only. With NoBorder they are
    // ignored.
    if (style != LXW_BORDER_NONE) {
        if (f.borderSides & XlsxFormat::LeftSide)
            format_set_left(fmt, style);
        if (f.borderSides & XlsxFormat::RightSide)
            format_set_right(fmt, style);
        if (f.borderSides & XlsxFormat::TopSide)
            format_set_top(fmt, style);
        if (f.borderSides & XlsxFormat::BottomSide)
            format_set_bottom(fmt, style);
    }
    if (f.fill.isValid()) {
        format_set_pattern(fmt, LXW_PATTERN_SOLID);
        format_set_bg_color(fmt, lxwColor(f.fill));
    }
    if (!f.numFormat.isEmpty())
        format_set_num_format(fmt, f.numFormat.toUtf8().constData());
    d->formats.append(fmt);
    return d->formats.size() - 1;
}

// The range test stands before the casts because the library's indexes are unsigned: column 0 less
// 1 would become a huge number, not -1. A bad column goes through check() to be recorded; a
// missing sheet has already been recorded by sheet().
bool XlsxWriter::setColumnWidth(int sheet, int col, double width, int format)
{
    lxw_worksheet* ws = d->sheet(sheet);
    if (!ws || col < 1)
        return ws ? d->check(LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE, 0, col) : false;
    return d->check(worksheet_set_column(ws, lxw_col_t(col - 1), lxw_col_t(col - 1), width,
                                         d->format(format)), 0, col);
}

bool XlsxWriter::setRowHeight(int sheet, int row, double points, int format)
{
    lxw_worksheet* ws = d->sheet(sheet);
    if (!ws || row < 1)
        return ws ? d->check(LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE, row, 0) : false;
    return d->check(worksheet_set_row(ws, lxw_row_t(row - 1), points, d->format(format)), row, 0);
}

// An empty text with a format still makes a blank cell that shows its border and fill. The report
// forms draw their frames that way.
bool XlsxWriter::writeText(int sheet, int row, int col, const QString& text, int format)
{
    lxw_worksheet* ws = d->sheet(sheet);
    if (!ws)
        return false;
    if (row < 1 || col < 1)
        return d->check(LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE, row, col);
    return d->check(worksheet_write_string(ws, lxw_row_t(row - 1), lxw_col_t(col - 1),
                                           text.toUtf8().constData(), d->format(format)),
                    row, col);
}

bool XlsxWriter::writeNumber(int sheet, int row, int col, double value, int format)
{
    // A spreadsheet has no NaN or infinity; keep what the program would print.
    if (!std::isfinite(value))
        return writeText(sheet, row, col, QString::number(value), format);
    lxw_worksheet* ws = d->sheet(sheet);
    if (!ws)
        return false;
    if (row < 1 || col < 1)
        return d->check(LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE, row, col);
    return d->check(worksheet_write_number(ws, lxw_row_t(row - 1), lxw_col_t(col - 1), value,
                                           d->format(format)),
                    row, col);
}

// Both corners belong to the range. A reversed range is refused and reported under its first cell.
bool XlsxWriter::mergeCells(int sheet, int firstRow, int firstCol, int lastRow, int lastCol,
                            const QString& text, int format)
{
    lxw_worksheet* ws = d->sheet(sheet);
    if (!ws)
        return false;
    if (firstRow < 1 || firstCol < 1 || lastRow < firstRow || lastCol < firstCol)
        return d->check(LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE, firstRow, firstCol);
    return d->check(worksheet_merge_range(ws, lxw_row_t(firstRow - 1), lxw_col_t(firstCol - 1),
                                          lxw_row_t(lastRow - 1), lxw_col_t(lastCol - 1),
                                          text.toUtf8().constData(), d->format(format)),
                    firstRow, firstCol);
}

// Closes the workbook into the temporary file, reads that back and hands the bytes to
// writeFileSafely(). The target is not touched before the first two steps have passed.
bool XlsxWriter::save(const QString& path)
{
    if (!d->wb) {
        d->fail(QStringLiteral("the workbook is already written"));
        return false;
    }
    // A workbook needs at least one sheet to open anywhere.
    if (d->sheets.isEmpty())
        addSheet(QStringLiteral("Лист1"));
    const lxw_error e = workbook_close(d->wb);
    // The library frees the workbook even when closing fails, so the pointer must go before the
    // error is looked at. Otherwise the destructor would close it a second time.
    d->wb = nullptr;
    if (e != LXW_NO_ERROR) {
        d->fail(QString::fromUtf8(lxw_strerror(e)));
        return false;
    }
    // Failed cell writes are judged only here, once the workbook is freed. Their message is
    // already in error.
    if (d->failed)
        return false;
    QFile f(d->tmp.fileName());
    if (!f.open(QIODevice::ReadOnly)) {
        d->fail(f.errorString());
        return false;
    }
    const QByteArray bytes = f.readAll();
    f.close();
    // A finished workbook has at least its zip structure, so no bytes means a failed read, which
    // must not replace the target.
    if (bytes.isEmpty() || !writeFileSafely(path, bytes)) {
        d->fail(QStringLiteral("cannot write ") + path);
        return false;
    }
    return true;
}

QString XlsxWriter::errorString() const
{
    return d->error;
}

// ---------------------------------------------------------------- reading

QString xlsxNumberText(double v)
{
    // Catches negative zero as well, which would otherwise print as "-0".
    if (v == 0)
        return QStringLiteral("0");
    // Whole numbers of any size stay in plain digits: 1e20 becomes 100000000000000000000.
    if (std::isfinite(v) && v == std::floor(v))
        return QString::number(v, 'f', 0);
    // Fifteen digits hide binary noise: 0.1 + 0.2 gives 0.3, not 0.30000000000000004.
    return QString::number(v, 'g', 15);
}

QString XlsxSheet::text(int row, int col) const
{
    const auto it = cells.constFind(key(row, col));
    return it == cells.constEnd() ? QString() : it->text;
}

// Null for an absent cell. The pointer leads into the hash, so it holds only until cells is
// changed or the sheet is gone.
const XlsxCell* XlsxSheet::cell(int row, int col) const
{
    const auto it = cells.constFind(key(row, col));
    return it == cells.constEnd() ? nullptr : &*it;
}

namespace {

// A part larger than this is not a sheet we can hold.
const qint64 maxPartSize = 512LL * 1024 * 1024;

// These are compared with the end of a relationship's type, so the namespace in front of it may
// differ.
const char relWorksheet[] = "/worksheet";
const char relSharedStrings[] = "/sharedStrings";
const char relOfficeDocument[] = "/officeDocument";

// One link from a part to another; target is already resolved to a zip entry name.
struct Rel {
    QString id, type, target;
};

// Directory part of a zip entry name, with a trailing "/" (or "").
QString partDir(const QString& part)
{
    const int slash = part.lastIndexOf('/');
    return slash < 0 ? QString() : part.left(slash + 1);
}

// A target counts from its part's directory unless it starts with a slash. From "xl/",
// "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml", while "/xl/a.xml" becomes
// "xl/a.xml". Steps above the root are dropped, as entry names begin there.
QString resolveTarget(const QString& baseDir, const QString& target)
{
    QString t = target;
    if (t.startsWith('/'))
        t = t.mid(1);
    else
        t = baseDir + t;
    t = QDir::cleanPath(t);
    while (t.startsWith(QLatin1String("../")))
        t = t.mid(3);
    return t;
}

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels". An empty part gives "_rels/.rels", the
// relationships of the package itself.
QString relsOf(const QString& part)
{
    const int slash = part.lastIndexOf('/');
    return part.left(slash + 1) + "_rels/" + part.mid(slash + 1) + ".rels";
}

// Spreadsheets escape control characters as _xHHHH_.
QString decodeEscapes(const QString& s)
{
    if (!s.contains(QLatin1String("_x")))
        return s;
    QString out;
    out.reserve(s.size());
    for (int i = 0; i < s.size(); ++i) {
        // An escape takes seven characters: six are skipped here and the loop steps over the last.
        // "_x005F_" stands for an underscore, and the scan goes on behind it, so "_x005F_x0041_"
        // ends as the literal text "_x0041_".
        if (s[i] == '_' && i + 6 < s.size() && s[i + 1] == 'x' && s[i + 6] == '_') {
            bool ok = false;
            const ushort code = s.midRef(i + 2, 4).toUShort(&ok, 16);
            if (ok) {
                out += QChar(code);
                i += 6;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// Text of an <si> or <is> element: its <t> runs, phonetic runs left out.
QString readRichText(QXmlStreamReader& xml)
{
    // The reader must stand on the start tag and is left on the end tag of the same name, so one
    // function serves both elements.
    const QString outerName = xml.name().toString();
    QString text;
    int phonetic = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("rPh"))
                ++phonetic;
            else if (xml.name() == QLatin1String("t") && phonetic == 0)
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (xml.isEndElement()) {
            if (xml.name() == QLatin1String("rPh"))
                --phonetic;
            else if (xml.name() == outerName)
                break;
        }
    }
    return decodeEscapes(text);
}

// The largest row and column of a sheet: a reference past them is none of
// a workbook's, and a number read past them would overflow on the way.
constexpr int maxSheetRow = 1048576;
constexpr int maxSheetCol = 16384;

// "BC12" -> column 55, row 12; false for anything else, a row or column
// past the sheet's included.
bool parseRef(const QStringRef& ref, int& row, int& col)
{
    int i = 0;
    int c = 0;
    while (i < ref.size() && ref[i].isLetter() && ref[i].unicode() < 128) {
        // Letters are digits from 1 to 26 in base 26: B is 2, and C makes it 2 * 26 + 3 = 55. The
        // last column, XFD, comes to 16384.
        c = c * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
        if (c > maxSheetCol)
            return false;
        ++i;
    }
    // Both halves are needed: "12" has no letters and "BC" no digits.
    if (i == 0 || i == ref.size())
        return false;
    int r = 0;
    for (; i < ref.size(); ++i) {
        const ushort d = ref[i].unicode();
        if (d < '0' || d > '9')
            return false;
        r = r * 10 + (d - '0');
        if (r > maxSheetRow)
            return false;
    }
    if (r < 1)
        return false;
    // Set only on success, so a refused reference leaves the caller's values alone.
    row = r;
    col = c;
    return true;
}

// A row number as a whole number of the sheet, or 0.
int sheetRow(const QStringRef& text)
{
    // Empty text and "0" end as 0 too, which readSheet() refuses.
    int r = 0;
    for (const QChar ch : text) {
        const ushort d = ch.unicode();
        if (d < '0' || d > '9')
            return 0;
        r = r * 10 + (d - '0');
        if (r > maxSheetRow)
            return 0;
    }
    return r;
}

QString idAttribute(const QXmlStreamAttributes& attrs)
{
    // The relationship id is namespaced; its prefix varies between writers.
    for (const QXmlStreamAttribute& a : attrs)
        if (a.name() == QLatin1String("id") && !a.namespaceUri().isEmpty())
            return a.value().toString();
    // Falls back to the prefix as written when the parser reports no namespace. A bare "id" is not
    // taken.
    for (const QXmlStreamAttribute& a : attrs)
        if (a.qualifiedName().endsWith(QLatin1String(":id")))
            return a.value().toString();
    return QString();
}

} // namespace

// State of one open workbook. names and parts grow together, so one index serves both, and it is
// the index that readSheet() takes.
struct XlsxReader::Impl {
    unzFile zip = nullptr;
    QString error;
    QStringList names;
    QStringList parts; // sheet part of each name
    int active = 0;
    QString sharedPart;
    bool sharedLoaded = false;
    QStringList shared;

    ~Impl()
    {
        if (zip)
            unzClose(zip);
    }

    // Reads a whole entry into memory, looking for the exact name first and then without regard to
    // case. After false, out may hold part of the data and must not be used.
    bool readPart(const QString& name, QByteArray& out)
    {
        const QByteArray n = name.toUtf8();
        if (unzLocateFile(zip, n.constData(), 1) != UNZ_OK
            && unzLocateFile(zip, n.constData(), 2) != UNZ_OK)
            return false;
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            return false;
        // Must come before reserve(), whose argument is cut down to int.
        if (qint64(info.uncompressed_size) > maxPartSize)
            return false;
        if (unzOpenCurrentFile(zip) != UNZ_OK)
            return false;
        out.clear();
        out.reserve(int(info.uncompressed_size));
        char buf[65536];
        int got = 0;
        while ((got = unzReadCurrentFile(zip, buf, sizeof buf)) > 0) {
            // The size in the zip header is only a claim, so the bytes really unpacked are counted
            // too. Setting got to -1 fails the final test, yet the entry is still closed.
            if (out.size() + qint64(got) > maxPartSize) {
                got = -1;
                break;
            }
            out.append(buf, got);
        }
        // A CRC mismatch shows up at close.
        const int closed = unzCloseCurrentFile(zip);
        return got == 0 && closed == UNZ_OK;
    }

    // A part without relationships has no such entry, so a failed read gives an empty list and not
    // an error.
    QVector<Rel> readRels(const QString& part)
    {
        QVector<Rel> rels;
        QByteArray data;
        if (!readPart(relsOf(part), data))
            return rels;
        QXmlStreamReader xml(data);
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("Relationship")) {
                const QXmlStreamAttributes a = xml.attributes();
                // An external target lies outside the zip and has no entry name to resolve to.
                if (a.value("TargetMode") == QLatin1String("External"))
                    continue;
                rels.append({a.value("Id").toString(), a.value("Type").toString(),
                             resolveTarget(partDir(part), a.value("Target").toString())});
            }
        }
        return rels;
    }

    // Text cells refer to these strings by position, so empty ones must be kept as well, or all
    // later indexes would shift. A workbook without a shared part simply has an empty list.
    bool loadShared()
    {
        if (sharedLoaded)
            return true;
        sharedLoaded = true;
        if (sharedPart.isEmpty())
            return true;
        QByteArray data;
        if (!readPart(sharedPart, data)) {
            error = QStringLiteral("cannot read ") + sharedPart;
            return false;
        }
        QXmlStreamReader xml(data);
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("si"))
                shared.append(readRichText(xml));
        }
        if (xml.hasError()) {
            error = sharedPart + ": " + xml.errorString();
            return false;
        }
        return true;
    }
};

XlsxReader::XlsxReader() : d(new Impl) {}

XlsxReader::~XlsxReader() = default;

bool XlsxReader::open(const QString& path)
{
    // A fresh Impl closes the previous zip and drops its sheet list and strings.
    d.reset(new Impl);
    d->zip = unzOpen64(QFile::encodeName(path).constData());
    if (!d->zip) {
        d->error = QStringLiteral("not a zip file");
        return false;
    }
    // The usual place, kept when the package's relationships name no other.
    QString workbook = QStringLiteral("xl/workbook.xml");
    for (const Rel& r : d->readRels(QString()))
        if (r.type.endsWith(QLatin1String(relOfficeDocument))) {
            workbook = r.target;
            break;
        }
    QByteArray data;
    if (!d->readPart(workbook, data)) {
        d->error = QStringLiteral("no workbook part");
        return false;
    }
    // Needed before the sheet list is parsed: a sheet element carries only a relationship id, and
    // these tell which entry is behind it.
    const QVector<Rel> rels = d->readRels(workbook);
    for (const Rel& r : rels)
        if (r.type.endsWith(QLatin1String(relSharedStrings)))
            d->sharedPart = r.target;

    QXmlStreamReader xml(data);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("workbookView")) {
            bool ok = false;
            const int tab = xml.attributes().value("activeTab").toInt(&ok);
            if (ok && tab >= 0)
                d->active = tab;
        } else if (xml.name() == QLatin1String("sheet")) {
            const QString rid = idAttribute(xml.attributes());
            QString target;
            for (const Rel& r : rels)
                if (r.id == rid && r.type.endsWith(QLatin1String(relWorksheet)))
                    target = r.target;
            // Chart sheets and the like have no cells; keep them out.
            if (target.isEmpty())
                continue;
            d->names.append(xml.attributes().value("name").toString());
            d->parts.append(target);
        }
    }
    // The loop ends on a parse error just as at the end of the data, so the two are told apart
    // here.
    if (xml.hasError()) {
        d->error = workbook + ": " + xml.errorString();
        return false;
    }
    if (d->names.isEmpty()) {
        d->error = QStringLiteral("no sheets");
        return false;
    }
    // The view may be read before the sheets, so its index can be checked only now. One past the
    // list falls back to the first sheet.
    if (d->active >= d->names.size())
        d->active = 0;
    return true;
}

QString XlsxReader::errorString() const
{
    return d->error;
}

QStringList XlsxReader::sheetNames() const
{
    return d->names;
}

int XlsxReader::activeSheet() const
{
    return d->active;
}

// Case matters here, unlike in addSheet().
int XlsxReader::sheetIndex(const QString& name) const
{
    return d->names.indexOf(name);
}

bool XlsxReader::readSheet(int index, XlsxSheet& out)
{
    out = XlsxSheet();
    if (!d->zip || index < 0 || index >= d->names.size())
        return false;
    out.name = d->names[index];
    if (!d->loadShared())
        return false;
    QByteArray data;
    if (!d->readPart(d->parts[index], data)) {
        d->error = QStringLiteral("cannot read ") + d->parts[index];
        return false;
    }
    QXmlStreamReader xml(data);
    // The last position seen. References are optional in the file: a row without one follows the
    // previous row, and a cell without one stands to the right of the cell before, so after C5
    // comes D5.
    int row = 0;
    int col = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("row")) {
            const QXmlStreamAttributes a = xml.attributes();
            const int r = a.hasAttribute("r") ? sheetRow(a.value("r").trimmed()) : row + 1;
            // 0 means text that is no row number; the upper test is for an implied row after the
            // last one.
            if (r < 1 || r > maxSheetRow) {
                d->error = QStringLiteral("row out of the sheet in ") + d->parts[index];
                out = XlsxSheet();
                return false;
            }
            row = r;
            col = 0;
        } else if (xml.name() == QLatin1String("c")) {
            const QXmlStreamAttributes a = xml.attributes();
            int r = row;
            int c = col + 1;
            // parseRef() bounds what it reads, so the second test is for an implied column past
            // the last one.
            if ((a.hasAttribute("r") && !parseRef(a.value("r"), r, c)) || c > maxSheetCol) {
                d->error = QStringLiteral("cell reference out of the sheet in ") + d->parts[index];
                out = XlsxSheet();
                return false;
            }
            if (r < 1)
                r = 1;
            // Moved on before the value is known, since an empty cell still counts for the place
            // of the next one.
            row = r;
            col = c;
            const QString t = a.value("t").toString();
            QString value;
            bool hasValue = false;
            bool inlineText = false;
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isEndElement() && xml.name() == QLatin1String("c"))
                    break;
                if (!xml.isStartElement())
                    continue;
                if (xml.name() == QLatin1String("v")) {
                    value = xml.readElementText();
                    hasValue = true;
                } else if (xml.name() == QLatin1String("is")) {
                    value = readRichText(xml);
                    hasValue = true;
                    inlineText = true;
                } else {
                    // Skips formulas among others, so a formula cell yields only its stored
                    // result.
                    xml.skipCurrentElement();
                }
            }
            // A cell with nothing but a style is not stored and does not stretch maxRow or maxCol.
            if (!hasValue)
                continue;
            XlsxCell cell;
            if (inlineText || t == QLatin1String("inlineStr")) {
                cell.text = inlineText ? value : decodeEscapes(value);
            } else if (t == QLatin1String("s")) {
                bool ok = false;
                const int i = value.trimmed().toInt(&ok);
                // A bad string index drops this one cell and does not fail the sheet.
                if (!ok || i < 0 || i >= d->shared.size())
                    continue;
                cell.text = d->shared[i];
            } else if (t == QLatin1String("str") || t == QLatin1String("e")) {
                cell.text = decodeEscapes(value);
            } else if (t == QLatin1String("b")) {
                cell.text = value.trimmed() == QLatin1String("1") ? QStringLiteral("TRUE")
                                                                  : QStringLiteral("FALSE");
            } else {
                // Dates come through here as plain serial numbers, because cell styles are not
                // read. Text that is no number is kept as it stands.
                bool ok = false;
                const double v = value.trimmed().toDouble(&ok);
                if (ok) {
                    cell.isNumber = true;
                    cell.number = v;
                    cell.text = xlsxNumberText(v);
                } else {
                    cell.text = value;
                }
            }
            // A reference that occurs twice keeps the later cell.
            out.cells.insert(XlsxSheet::key(r, c), cell);
            out.maxRow = qMax(out.maxRow, r);
            out.maxCol = qMax(out.maxCol, c);
        }
    }
    if (xml.hasError()) {
        d->error = d->parts[index] + ": " + xml.errorString();
        return false;
    }
    return true;
}
