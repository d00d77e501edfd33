#include "tablestore.h"
#include "filenews.h"

#include "dialogs.h"
#include "reftables.h"
#include "safefile.h"
#include "vocabulary.h"
#include "xmltext.h"

#include <QFile>
#include <QSet>
#include <QTextCodec>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <QHash>
#include <charconv>
#include <climits>
#include <cmath>
#include <list>

namespace {

QString tablePath(const QString& name)
{
    return Velmor_PATH + name + ".xml";
}

void sayMissing(const QString& path, TableRead* status)
{
    Dialogs::warning("Отсутствует файл -" + path);
    if (status)
        *status = TableRead::Missing;
}

// The reading loop shared by both readers: find the row elements at any
// depth, stop at the first XML error, say what went wrong.
template <class OnRow>
void readRows(QXmlStreamReader& xml, const QString& path, const QString& elem,
              TableRead* status, OnRow onRow)
{
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        // A name the reader let through would leave its column empty.
        if (!xmlAttributeNamesOk(xml.attributes())) {
            xml.raiseError(QStringLiteral("Invalid XML name."));
            break;
        }
        if (xml.name() == elem)
            onRow(xml);
    }
    const bool damaged = xml.hasError();
    if (damaged)
        Dialogs::warning("Файл поврежден -" + path);
    if (status)
        *status = damaged ? TableRead::Damaged : TableRead::Ok;
}

} // namespace

namespace {

// The file as the user knows it: "vtv.xml", "net/Север.xml".
QString shownFile(const QString& name)
{
    return name + QStringLiteral(".xml");
}

// The unknown attributes of a file to the caller that takes them, or in
// one box.
void handOver(const QString& name, const QStringList& known, const QVector<UnknownAttribute>& found,
              QVector<UnknownAttribute>* unknown)
{
    if (unknown) {
        *unknown = found;
        return;
    }
    if (found.isEmpty())
        return;
    QVector<BadNumber> bad;
    for (const UnknownAttribute& u : found)
        bad.append(unknownAttribute(shownFile(name), "строка " + QString::number(u.row), u.name,
                                    u.text, known));
    Dialogs::warning(badNumbersText(bad, QStringLiteral("Эти атрибуты не прочитаны"), false));
}

bool listed(const QStringList& columns, const QStringRef& name)
{
    for (const QString& c : columns)
        if (c == name)
            return true;
    return false;
}

} // namespace

ShablonTable readShablonXmlFully(const QString& name, const QStringList& attrs,
                                 const QString& elem, TableRead* status,
                                 QVector<UnknownAttribute>* unknown)
{
    ShablonTable rows;
    if (unknown)
        unknown->clear();
    const QString path = tablePath(name);
    FileNews::noteRead(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        sayMissing(path, status);
        return rows;
    }
    const QStringList* known = tableColumns(name, elem, attrs);
    QVector<UnknownAttribute> found;
    QXmlStreamReader xml(&file);
    readRows(xml, path, elem, status, [&](QXmlStreamReader& x) {
        const QXmlStreamAttributes a = x.attributes();
        rows.append(xmlRow(a, attrs));
        if (!known)
            return;
        for (const QXmlStreamAttribute& at : a)
            if (!listed(attrs, at.name()) && !listed(*known, at.name()))
                found.append({rows.size(), at.name().toString(), at.value().trimmed().toString(),
                              meantColumn(at.name(), *known)});
    });
    if (known)
        handOver(name, *known, found, unknown);
    return rows;
}

void appendShared(ShablonTable& rows, const TableRowView& v)
{
    const QStringList* above = rows.isEmpty() ? nullptr : &rows.constLast();
    QStringList row;
    row.reserve(v.size());
    for (int j = 0; j < v.size(); ++j) {
        const QStringRef c = v.at(j);
        if (above && j < above->size() && above->at(j) == c)
            row << above->at(j);
        else
            row << c.toString();
    }
    rows.append(row);
}

ShablonTable ReadShablonXML(const QString& name, const QStringList& attrs, const QString& elem,
                            TableRead* status, QVector<UnknownAttribute>* unknown)
{
    // Through the quick row reader where the file is plain.
    ShablonTable rows;
    readShablonRows(name, attrs, elem, [&rows](const TableRowView& v) { appendShared(rows, v); },
                    status, nullptr, unknown);
    return rows;
}

const QStringList* tableColumns(const QString& name, const QString& elem, const QStringList& attrs)
{
    const bool network = name.startsWith(QLatin1String("net/"));
    if ((name == QLatin1String("uzl") || network) && elem == QLatin1String("Node"))
        return &attrUzl;
    if ((name == QLatin1String("vtv") || network) && elem == QLatin1String("Branch"))
        return &attrVtv;
    if (name == QLatin1String("region"))
        return &attrRegion;
    if (name == QLatin1String("taskparam") && elem == QLatin1String("Params"))
        return &attrParams;
    static const QStringList whole{"kat_lin", "kat_tr", "korona", "distrkor",
                                   "calcnets", "lineotkl", "revers", "tranzit"};
    return whole.contains(name) ? &attrs : nullptr;
}

namespace {

// A letter as it looks: Cyrillic letters drawn like Latin ones are those.
QChar lookOf(QChar c)
{
    static const QHash<ushort, char> alike{
        {0x0410, 'A'}, {0x0412, 'B'}, {0x0421, 'C'}, {0x0415, 'E'}, {0x041D, 'H'},
        {0x0406, 'I'}, {0x0408, 'J'}, {0x041A, 'K'}, {0x041C, 'M'}, {0x041E, 'O'},
        {0x0420, 'P'}, {0x0405, 'S'}, {0x0422, 'T'}, {0x0425, 'X'}, {0x0423, 'Y'},
        {0x0430, 'a'}, {0x0441, 'c'}, {0x0435, 'e'}, {0x0456, 'i'}, {0x0458, 'j'},
        {0x043E, 'o'}, {0x0440, 'p'}, {0x0455, 's'}, {0x0445, 'x'}, {0x0443, 'y'},
    };
    const auto it = alike.constFind(c.unicode());
    return (it == alike.constEnd() ? c : QChar(*it)).toLower();
}

QString lookOf(const QStringRef& name)
{
    QString s;
    s.reserve(name.size());
    for (const QChar c : name)
        s += lookOf(c);
    return s;
}

} // namespace

QString meantColumn(const QStringRef& name, const QStringList& columns)
{
    const QString look = lookOf(name);
    for (const QString& c : columns)
        if (lookOf(QStringRef(&c)) == look)
            return c;
    return QString();
}

BadNumber unknownAttribute(const QString& file, const QString& row, const QString& name,
                           const QString& text, const QStringList& columns)
{
    BadNumber b{file, row, name, text.trimmed(), QStringLiteral("Неизвестный атрибут")};
    b.unknown = true;
    b.meant = meantColumn(QStringRef(&name), columns);
    return b;
}

// Fills the cells of a TableRowView as xmlRow fills a list: every column
// whose name is the attribute's gets its trimmed value.
class TableRowReader {
public:
    TableRowReader(const QStringList& attrs, const QStringList* known)
        : m_attrs(attrs), m_unique(QSet<QString>(attrs.begin(), attrs.end()).size() == attrs.size()),
          m_known(known)
    {
        m_row.m_cells.resize(size_t(attrs.size()));
    }

    void clear()
    {
        std::fill(m_row.m_cells.begin(), m_row.m_cells.end(), QStringRef());
        m_row.m_unknown.clear();
        m_next = 0;
    }

    // An attribute none of the reader's columns takes: kept when it is no
    // column of the table either.
    void other(const QStringRef& name, const QStringRef& value)
    {
        if (!m_known)
            return;
        if (m_known != &m_attrs)
            for (const QString& c : *m_known)
                if (c == name)
                    return;
        m_row.m_unknown.emplace_back(name, value.trimmed());
    }

    // Columns named name, after the last one set (our files list the
    // attributes in column order) or anywhere in the list; -1 for none.
    int firstColumn(const QStringRef& name)
    {
        const int n = m_attrs.size();
        if (m_unique && m_next < n && m_attrs[m_next] == name)
            return m_next;
        for (int j = 0; j < n; ++j)
            if (m_attrs[j] == name)
                return j;
        return -1;
    }

    // Sets every column named like column first.
    void set(int first, const QStringRef& value)
    {
        const QStringRef v = value.trimmed();
        m_row.m_cells[size_t(first)] = v;
        m_next = first + 1;
        if (m_unique)
            return;
        for (int j = first + 1; j < m_attrs.size(); ++j)
            if (m_attrs[j] == m_attrs[first]) {
                m_row.m_cells[size_t(j)] = v;
                m_next = j + 1;
            }
    }

    const TableRowView& read(const QXmlStreamAttributes& a)
    {
        clear();
        for (const QXmlStreamAttribute& at : a) {
            const int j = firstColumn(at.name());
            if (j >= 0)
                set(j, at.value());
            else
                other(at.name(), at.value());
        }
        return m_row;
    }

    const TableRowView& row() const { return m_row; }
    int columns() const { return m_attrs.size(); }
    const QStringList* known() const { return m_known; }

private:
    const QStringList& m_attrs;
    const bool m_unique;
    const QStringList* m_known;
    int m_next = 0;
    TableRowView m_row;
};

namespace {

// A strict reader of the plain files our writers make: the declaration, the
// elements with double-quoted attributes, white space between them. Any
// other construct, and anything malformed, makes it give up, and the full
// XML reader then reads the file as always; so whatever it accepts, it reads
// as that reader would, only without an object per attribute.
class QuickTableScan {
public:
    QuickTableScan(const QString& text, const QString& elem, TableRowReader& rows)
        : m_text(text), m_p(text.utf16()), m_n(text.size()), m_elem(elem), m_rows(rows),
          m_unescaped(size_t(rows.columns())), m_seen(size_t(rows.columns()))
    {
    }

    // Walks the whole text; row (when given) gets every row element. False
    // when the text is not of the plain kind.
    bool scan(const std::function<void(const TableRowView&)>* row)
    {
        m_i = 0;
        static const QLatin1String decl("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
        if (m_text.startsWith(QLatin1String("<?"))) {
            if (!m_text.startsWith(decl))
                return false;
            m_i = decl.size();
        }
        std::vector<QStringRef> open;
        bool rootDone = false;
        for (;;) {
            skipSpace();
            if (m_i == m_n)
                return rootDone;
            if (m_p[m_i] != '<' || rootDone)
                return false;
            ++m_i;
            if (m_i < m_n && m_p[m_i] == '/') {
                ++m_i;
                const QStringRef name = readName();
                if (name.isEmpty() || open.empty() || name != open.back())
                    return false;
                skipSpace();
                if (!take('>'))
                    return false;
                open.pop_back();
                rootDone = open.empty();
                continue;
            }
            const QStringRef name = readName();
            if (name.isEmpty())
                return false;
            const bool isRow = name == m_elem;
            bool empty = false;
            if (!readAttributes(isRow, empty))
                return false;
            if (isRow && row)
                (*row)(m_rows.row());
            if (empty)
                rootDone = open.empty();
            else
                open.push_back(name);
        }
    }

private:
    static bool nameStart(ushort c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    }
    static bool nameChar(ushort c)
    {
        return nameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
    }
    static bool space(ushort c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

    bool skipSpace()
    {
        const int from = m_i;
        while (m_i < m_n && space(m_p[m_i]))
            ++m_i;
        return m_i > from;
    }
    bool take(char c)
    {
        if (m_i >= m_n || m_p[m_i] != c)
            return false;
        ++m_i;
        return true;
    }
    // Plain ASCII names only; a prefix (':') or any other letter gives up.
    QStringRef readName()
    {
        const int from = m_i;
        if (m_i >= m_n || !nameStart(m_p[m_i]))
            return QStringRef();
        while (m_i < m_n && nameChar(m_p[m_i]))
            ++m_i;
        if (m_i < m_n && m_p[m_i] == ':')
            return QStringRef();
        return QStringRef(&m_text, from, m_i - from);
    }

    // The attributes of a start tag up to its '>' or '/>'.
    bool readAttributes(bool isRow, bool& empty)
    {
        if (isRow) {
            m_rows.clear();
            m_otherText.clear();
        }
        std::fill(m_seen.begin(), m_seen.end(), false);
        m_others.clear();
        for (;;) {
            const bool spaced = skipSpace();
            if (take('>'))
                return true;
            if (take('/')) {
                empty = true;
                return take('>');
            }
            if (!spaced)
                return false;
            const QStringRef name = readName();
            // Namespace declarations are no attributes to the XML reader.
            if (name.isEmpty() || name.startsWith(QLatin1String("xmlns")))
                return false;
            skipSpace();
            if (!take('='))
                return false;
            skipSpace();
            if (!take('"'))
                return false;
            const int from = m_i;
            bool escaped = false;
            if (!readValue(escaped))
                return false;
            const QStringRef raw(&m_text, from, m_i - from);
            ++m_i; // the closing quote

            // A repeated attribute is an error of the file.
            const int col = m_rows.firstColumn(name);
            if (col >= 0) {
                if (m_seen[size_t(col)])
                    return false;
                m_seen[size_t(col)] = true;
            } else {
                for (const QStringRef& o : m_others)
                    if (o == name)
                        return false;
                m_others.push_back(name);
            }
            if (!isRow)
                continue;
            if (col < 0) {
                if (!escaped) {
                    m_rows.other(name, raw);
                } else {
                    m_otherText.emplace_back();
                    unescape(raw, m_otherText.back());
                    m_rows.other(name, QStringRef(&m_otherText.back()));
                }
                continue;
            }
            if (!escaped) {
                m_rows.set(col, raw);
            } else {
                QString& text = m_unescaped[size_t(col)];
                unescape(raw, text);
                m_rows.set(col, QStringRef(&text));
            }
        }
    }

    // Up to the closing quote: characters XML allows, the five entities and
    // the references of a tab and the line ends (as our writers write them).
    bool readValue(bool& escaped)
    {
        while (m_i < m_n) {
            const ushort c = m_p[m_i];
            if (c == '"')
                return true;
            if (c == '<' || c < 0x20 || c == 0xFFFE || c == 0xFFFF)
                return false;
            if (c == '&') {
                if (entity(m_i) == 0)
                    return false;
                escaped = true;
                m_i = m_text.indexOf(QLatin1Char(';'), m_i) + 1;
                continue;
            }
            if (QChar::isSurrogate(c)) {
                if (!QChar::isHighSurrogate(c) || m_i + 1 >= m_n || !QChar::isLowSurrogate(m_p[m_i + 1]))
                    return false;
                ++m_i;
            }
            ++m_i;
        }
        return false;
    }

    // The character of the reference at i, or 0.
    ushort entity(int i) const
    {
        static const struct { QLatin1String text; ushort c; } known[] = {
            {QLatin1String("&lt;"), '<'},    {QLatin1String("&gt;"), '>'},
            {QLatin1String("&amp;"), '&'},   {QLatin1String("&quot;"), '"'},
            {QLatin1String("&apos;"), '\''}, {QLatin1String("&#9;"), '\t'},
            {QLatin1String("&#10;"), '\n'},  {QLatin1String("&#13;"), '\r'},
        };
        const QStringRef rest = m_text.midRef(i, 6);
        for (const auto& k : known)
            if (rest.startsWith(k.text))
                return k.c;
        return 0;
    }

    void unescape(const QStringRef& raw, QString& out) const
    {
        out.clear();
        out.reserve(raw.size());
        const int end = raw.position() + raw.size();
        for (int i = raw.position(); i < end;) {
            if (m_p[i] != '&') {
                out += QChar(m_p[i++]);
                continue;
            }
            out += QChar(entity(i));
            i = m_text.indexOf(QLatin1Char(';'), i) + 1;
        }
    }

    const QString& m_text;
    const ushort* m_p;
    const int m_n;
    const QString& m_elem;
    TableRowReader& m_rows;
    std::vector<QString> m_unescaped;
    std::vector<bool> m_seen;
    std::vector<QStringRef> m_others;
    // Unescaped values of a row's unknown attributes; a list keeps them in
    // place while more are added.
    std::list<QString> m_otherText;
    int m_i = 0;
};

} // namespace

namespace {

// A plain file read whole by the quick reader; false when it is not one.
// Checked whole before its first row goes, no row is handed on then;
// otherwise (checkFirst false) the rows read before the fault have gone.
bool quickRows(const QByteArray& bytes, TableRowReader& reader, const QString& elem,
               const std::function<void(const TableRowView&)>& row, bool checkFirst = true)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return false;
    QTextCodec::ConverterState state;
    const QString text = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars != 0 || state.remainingChars != 0)
        return false;
    QuickTableScan scan(text, elem, reader);
    if (!checkFirst)
        return scan.scan(&row);
    if (!scan.scan(nullptr))
        return false;
    scan.scan(&row);
    return true;
}

} // namespace

bool readShablonRowsQuietly(const QString& name, const QStringList& attrs, const QString& elem,
                            const std::function<void(const TableRowView&)>& row, bool checkFirst)
{
    FileNews::noteRead(tablePath(name));
    QFile file(tablePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    file.close();
    TableRowReader reader(attrs, tableColumns(name, elem, attrs));
    return quickRows(bytes, reader, elem, row, checkFirst);
}

void readShablonRows(const QString& name, const QStringList& attrs, const QString& elem,
                     const std::function<void(const TableRowView&)>& row, TableRead* status,
                     bool* quick, QVector<UnknownAttribute>* unknown)
{
    if (quick)
        *quick = false;
    if (unknown)
        unknown->clear();
    const QString path = tablePath(name);
    FileNews::noteRead(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        sayMissing(path, status);
        return;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    const QStringList* known = tableColumns(name, elem, attrs);
    TableRowReader reader(attrs, known);
    QVector<UnknownAttribute> found;
    int rows = 0;
    const std::function<void(const TableRowView&)> counted = [&](const TableRowView& v) {
        ++rows;
        for (int k = 0; k < v.unknownCount(); ++k)
            found.append({rows, v.unknownName(k).toString(), v.unknownValue(k).toString(),
                          meantColumn(v.unknownName(k), *known)});
        row(v);
    };

    if (quickRows(bytes, reader, elem, counted)) {
        if (status)
            *status = TableRead::Ok;
        if (quick)
            *quick = true;
        if (known)
            handOver(name, *known, found, unknown);
        return;
    }

    QXmlStreamReader xml(bytes);
    readRows(xml, path, elem, status, [&](QXmlStreamReader& x) {
        // The views point into these attributes: they stay until row returns.
        const QXmlStreamAttributes a = x.attributes();
        counted(reader.read(a));
    });
    if (known)
        handOver(name, *known, found, unknown);
}

// The file's text: false when the writer failed.
static bool writeShablon(QIODevice* dev, const QString& path, const QStringList& attrs,
                         const QString& rowElem, const QString& rootElem,
                         const ShablonTable& rows)
{
    QXmlStreamWriter xml(dev);
    startStampedDocument(xml, rootElem);
    for (const QStringList& row : rows) {
        xml.writeEmptyElement(rowElem);
        const int n = qMin(attrs.size(), row.size());
        for (int k = 0; k < n; ++k)
            xml.writeAttribute(attrs[k], xmlSafeText(row[k]));
        if (row.size() < attrs.size())
            Dialogs::warning("Размер данных нарушен, файл -" + path);
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return !xml.hasError();
}

static FilePlacing tablePlacing(const QString& name)
{
    return {Velmor_PATH + name + ".bak", true};
}

bool saveShablonXML(const QString& name, const QStringList& attrs, const QString& rowElem,
                    const QString& rootElem, const ShablonTable& rows, EmptyTable empty)
{
    if (rows.isEmpty() && empty == EmptyTable::Refuse) {
        Dialogs::warning("Пустая таблица -" + name);
        return false;
    }
    TableSetWriter one;
    one.addTable(name, attrs, rowElem, rootElem, rows);
    return one.commit();
}

void TableSetWriter::addTable(const QString& name, const QStringList& attrs,
                              const QString& rowElem, const QString& rootElem,
                              const ShablonTable& rows)
{
    const QString path = Velmor_PATH + name + ".xml";
    QIODevice* dev = m_set.add(path, tablePlacing(name));
    if (dev && !writeShablon(dev, path, attrs, rowElem, rootElem, rows) && m_writeFailed.isEmpty())
        m_writeFailed = path;
}

QIODevice* TableSetWriter::addFile(const QString& path, const FilePlacing& placing)
{
    return m_set.add(path, placing);
}

bool TableSetWriter::commit()
{
    if (!m_writeFailed.isEmpty()) {
        m_set.cancel();
        Dialogs::warning("Невозможно создать файл -" + m_writeFailed);
        m_failed = m_writeFailed;
        return false;
    }
    if (!m_set.commit()) {
        m_failed = m_set.failedPath();
        Dialogs::warning("Невозможно создать файл -" + m_failed);
        return false;
    }
    return true;
}

QString cell(const QStringList& row, int col)
{
    return col >= 0 && col < row.size() ? row[col] : QString();
}


QStringRef cellRef(const TableRowView& row, int col)
{
    return col >= 0 && col < row.size() ? row.at(col) : QStringRef();
}

QStringRef cellRef(const QStringList& row, int col)
{
    return col >= 0 && col < row.size() ? QStringRef(&row[col]) : QStringRef();
}

QString cell(const TableRowView& row, int col)
{
    return cellRef(row, col).toString();
}

namespace {

// A plain decimal as our writers write it ("-12.345", "7", "1,5"): read
// straight from its characters, correctly rounded as the general parser
// does. False for any other text, which goes to that parser.
bool plainDecimal(const QStringRef& t, double& v)
{
    const int n = t.size();
    if (n == 0 || n > 24)
        return false;
    char buf[24];
    int digitsBefore = 0, digitsAfter = 0, points = 0;
    for (int i = 0; i < n; ++i) {
        const ushort c = t.at(i).unicode();
        if (c >= '0' && c <= '9') {
            (points ? digitsAfter : digitsBefore) += 1;
            buf[i] = char(c);
        } else if ((c == '.' || c == ',') && points == 0) {
            points = 1;
            buf[i] = '.';
        } else if (c == '-' && i == 0) {
            buf[i] = '-';
        } else {
            return false;
        }
    }
    if (digitsBefore == 0 || (points && digitsAfter == 0))
        return false;
    const std::from_chars_result r = std::from_chars(buf, buf + n, v);
    return r.ec == std::errc() && r.ptr == buf + n;
}

// A cell's trimmed text as a number, a comma read as the point; false when
// it reads as none.
bool cellValue(const QStringRef& t, double& v)
{
    if (plainDecimal(t, v))
        return true;
    bool ok = false;
    const int comma = t.indexOf(QLatin1Char(','));
    if (comma < 0) {
        v = t.toDouble(&ok);
    } else {
        // "1,5" is 1.5; "1,234.5" and "1,2,3" are no number of ours.
        QString s = t.toString();
        s[comma] = QLatin1Char('.');
        if (s.count(QLatin1Char('.')) == 1)
            v = s.toDouble(&ok);
    }
    return ok;
}

} // namespace

CellNumber numberCell(const QStringRef& text, double& value)
{
    value = 0;
    const QStringRef t = text.trimmed();
    if (t.isEmpty())
        return CellNumber::Empty;
    double v = 0;
    if (!cellValue(t, v) || !std::isfinite(v) || std::fabs(v) > cellNumberLimit)
        return CellNumber::Bad;
    value = v;
    return CellNumber::Number;
}

CellNumber numberCell(const QString& text, double& value)
{
    return numberCell(QStringRef(&text), value);
}

CellNumber wholeCell(const QStringRef& text, int& value)
{
    value = 0;
    double v = 0;
    const CellNumber n = numberCell(text, v);
    if (n != CellNumber::Number)
        return n;
    // "12.0" is 12; "12.5" is no node number, nor anything else we count.
    if (v != std::floor(v) || std::fabs(v) > double(INT_MAX))
        return CellNumber::Bad;
    value = int(v);
    return CellNumber::Number;
}

CellNumber wholeCell(const QString& text, int& value)
{
    return wholeCell(QStringRef(&text), value);
}

namespace {

// A key already as nodeKey writes it ("31", "-2", "0"), as most keys of our
// own files are: read without the general number parser, kept without a
// copy. Nine digits stay within int and cellNumberLimit.
bool plainKey(const QStringRef& t)
{
    const int n = t.size();
    const int first = n > 0 && t.at(0) == QLatin1Char('-') ? 1 : 0;
    if (n == first || n > first + 9 || (t.at(first) == QLatin1Char('0') && (first == 1 || n > 1)))
        return false;
    for (int i = first; i < n; ++i) {
        if (t.at(i) < QLatin1Char('0') || t.at(i) > QLatin1Char('9'))
            return false;
    }
    return true;
}

} // namespace

CellNumber nodeNumberCell(const QStringRef& text, int& value)
{
    if (plainKey(text)) {
        const bool negative = text.at(0) == QLatin1Char('-');
        int v = 0;
        for (int i = negative ? 1 : 0; i < text.size(); ++i)
            v = v * 10 + (text.at(i).unicode() - '0');
        value = negative ? -v : v;
        return CellNumber::Number;
    }
    return wholeCell(text, value);
}

QString nodeKey(const QStringRef& text)
{
    int v = 0;
    if (nodeNumberCell(text, v) == CellNumber::Number)
        return QString::number(v);
    return text.trimmed().toString();
}

QString nodeKey(const QString& text)
{
    if (plainKey(QStringRef(&text)))
        return text;
    return nodeKey(QStringRef(&text));
}

// Why a cell was refused when its reader did not say: a number past the
// limit reads as one, everything else is no number at all.
QString badNumberWhat(const BadNumber& bad)
{
    if (!bad.what.isEmpty())
        return bad.what;
    const QString t = bad.text.trimmed();
    double v = 0;
    if (cellValue(QStringRef(&t), v) && std::isfinite(v) && std::fabs(v) > cellNumberLimit)
        return QStringLiteral("Слишком большое число");
    return QStringLiteral("Не число");
}

QString badNumberLine(const BadNumber& bad)
{
    if (bad.unknown)
        return bad.what + " в файле " + bad.file + ": " + bad.row + ", атрибут " + bad.column
               + " = \"" + bad.text + "\""
               + (bad.meant.isEmpty() ? QString() : " (возможно, столбец " + bad.meant + ")");
    return badNumberWhat(bad) + " в файле " + bad.file + ": " + bad.row + ", столбец " + bad.column
           + " = \"" + bad.text + "\"";
}

QString badNumbersText(const QVector<BadNumber>& all, const QString& outcome, bool logged)
{
    if (all.isEmpty())
        return QString();
    // The count says what it counts: "не читаемых как число" only when no
    // cell is merely too large, out of range or of no column.
    bool attributes = true, cells = true, notNumbers = true;
    for (const BadNumber& b : all) {
        attributes = attributes && b.unknown;
        cells = cells && !b.unknown;
        notNumbers = notNumbers && !b.unknown && badNumberWhat(b) == QStringLiteral("Не число");
    }
    const QString counted = attributes ? QStringLiteral("Всего неизвестных атрибутов: ")
                            : notNumbers ? QStringLiteral("Всего ячеек, не читаемых как число: ")
                            : cells      ? QStringLiteral("Всего неверных ячеек: ")
                                         : QStringLiteral("Всего неверных ячеек и неизвестных атрибутов: ");
    QStringList lines;
    for (int k = 0; k < all.size() && k < badNumbersShown; ++k)
        lines << badNumberLine(all[k]);
    if (all.size() > badNumbersShown)
        lines << "и еще " + QString::number(all.size() - badNumbersShown);
    lines << counted + QString::number(all.size())
                 + (logged ? QStringLiteral(" (подробности в task.log)") : QString())
          << outcome;
    return lines.join('\n');
}

double NumberCells::number(const QStringRef& text, const QString& column)
{
    double v = 0;
    if (numberCell(text, v) == CellNumber::Bad)
        m_bad.append({m_file, m_row, column, text.trimmed().toString()});
    return v;
}

int NumberCells::whole(const QStringRef& text, const QString& column)
{
    int v = 0;
    if (wholeCell(text, v) == CellNumber::Bad) {
        BadNumber b{m_file, m_row, column, text.trimmed().toString()};
        double d = 0;
        if (numberCell(text, d) == CellNumber::Number)
            b.what = QStringLiteral("Не целое число");
        m_bad.append(b);
    }
    return v;
}

int NumberCells::node(const QStringRef& text, const QString& column)
{
    int v = 0;
    if (nodeNumberCell(text, v) == CellNumber::Bad)
        refuse(column, text.toString(), QStringLiteral("Неверный номер узла"));
    return v;
}

void NumberCells::refuse(const QString& column, const QString& text, const QString& what)
{
    m_bad.append({m_file, m_row, column, text.trimmed(), what});
}
