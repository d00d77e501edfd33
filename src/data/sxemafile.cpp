#include "sxemafile.h"
#include "filenews.h"

#include "badcells.h"
#include "dialogs.h"
#include "safefile.h"
#include "vocabulary.h"
#include "xmltext.h"

#include <QBuffer>
#include <QFile>
#include <cmath>
#include <type_traits>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

const QStringList attrSxNode = {"x", "y", "w", "h", "key", "xkt", "ykt", "hide"};
const QStringList attrSxLine = {"points", "key", "xkt", "ykt", "hide"};
const QStringList attrSxTransf = {"x", "y", "w", "h", "u_vn", "u_nn", "key",
                                  "rotate", "type", "xkt", "ykt", "hide"};
const QStringList attrSxTransf3 = {"x", "y", "w", "h", "u_vn", "u_sn", "u_nn", "key",
                                   "key2", "key3", "rotate", "type", "xkt", "ykt", "hide"};
const QStringList attrSxText = {"x", "y", "name", "color", "font", "size", "rotate"};

namespace {

const QString fileName = QStringLiteral("Sxema_base.xml");
const QString bakName = QStringLiteral("Sxema_base.bak");
const QString rootElem = QStringLiteral("OS_sxemes");

struct Kind {
    QString elem;
    const QStringList* attrs;
    ShablonTable SxemaLin::*rows;
};

// How a number cell of the file is checked.
enum class Check { Place, Number, Whole };

struct CheckedCell {
    int col;
    Check check;
};

// The number cells of each kind, by attribute list position; "points" is
// checked part by part.
const QVector<CheckedCell>& checkedCells(const QString& elem)
{
    using C = CheckedCell;
    static const QVector<C> node = {{SxNodeCol::x, Check::Place},   {SxNodeCol::y, Check::Place},
                                    {SxNodeCol::w, Check::Place},   {SxNodeCol::h, Check::Place},
                                    {SxNodeCol::xkt, Check::Place}, {SxNodeCol::ykt, Check::Place}};
    static const QVector<C> line = {{SxLineCol::xkt, Check::Place}, {SxLineCol::ykt, Check::Place}};
    static const QVector<C> transf = {
        {SxTransfCol::x, Check::Place},       {SxTransfCol::y, Check::Place},
        {SxTransfCol::w, Check::Place},       {SxTransfCol::h, Check::Place},
        {SxTransfCol::u_vn, Check::Number},   {SxTransfCol::u_nn, Check::Number},
        {SxTransfCol::rotate, Check::Place},  {SxTransfCol::type, Check::Whole},
        {SxTransfCol::xkt, Check::Place},     {SxTransfCol::ykt, Check::Place}};
    static const QVector<C> transf3 = {
        {SxTransf3Col::x, Check::Place},      {SxTransf3Col::y, Check::Place},
        {SxTransf3Col::w, Check::Place},      {SxTransf3Col::h, Check::Place},
        {SxTransf3Col::u_vn, Check::Number},  {SxTransf3Col::u_sn, Check::Number},
        {SxTransf3Col::u_nn, Check::Number},  {SxTransf3Col::rotate, Check::Place},
        {SxTransf3Col::type, Check::Whole},   {SxTransf3Col::xkt, Check::Place},
        {SxTransf3Col::ykt, Check::Place}};
    static const QVector<C> text = {{SxTextCol::x, Check::Place},
                                    {SxTextCol::y, Check::Place},
                                    {SxTextCol::size, Check::Whole},
                                    {SxTextCol::rotate, Check::Place}};
    static const QVector<C> none;
    return elem == QLatin1String("Node")      ? node
           : elem == QLatin1String("Line")    ? line
           : elem == QLatin1String("Transf")  ? transf
           : elem == QLatin1String("Transf_3") ? transf3
           : elem == QLatin1String("static-text") ? text
                                              : none;
}

const QString tooLarge = QStringLiteral("Слишком большое число");

void checkPlace(NumberCells& cells, const QString& text, const QString& column)
{
    double v = 0;
    if (numberCell(text, v) == CellNumber::Bad)
        cells.number(text, column);
    else if (std::fabs(v) > sxPlaceLimit)
        cells.refuse(column, text, tooLarge);
}

// The row as the user finds it on the diagram.
QString rowName(const QString& elem, const QStringList& row, int n)
{
    if (elem == QLatin1String("Node"))
        return "узел " + row.value(SxNodeCol::key);
    if (elem == QLatin1String("Line"))
        return "линия " + row.value(SxLineCol::key);
    if (elem == QLatin1String("Transf"))
        return "трансформатор " + row.value(SxTransfCol::key);
    if (elem == QLatin1String("Transf_3"))
        return "трансформатор " + row.value(SxTransf3Col::key);
    return "текст " + QString::number(n);
}

// True when every number cell of the row can be drawn; the others are
// kept in cells.
bool rowReadable(NumberCells& cells, const QString& elem, const QStringList& attrs,
                 const QStringList& row, int n)
{
    const int before = cells.bad().size();
    cells.row(rowName(elem, row, n));
    for (const CheckedCell& c : checkedCells(elem)) {
        const QString text = row.value(c.col);
        if (c.check == Check::Place) {
            checkPlace(cells, text, attrs[c.col]);
        } else if (c.check == Check::Whole) {
            if (std::abs(cells.whole(text, attrs[c.col])) > sxPlaceLimit)
                cells.refuse(attrs[c.col], text, tooLarge);
        } else {
            cells.number(text, attrs[c.col]);
        }
    }
    // A bus stands for the node of its number; a key that is none names no node.
    if (elem == QLatin1String("Node"))
        cells.node(row, SxNodeCol::key, attrs);
    if (elem == QLatin1String("Line")) {
        const QString points = row.value(SxLineCol::points);
        for (const QString& part : points.split(' ', Qt::SkipEmptyParts)) {
            const QStringList xy = part.split(',');
            if (xy.size() != 2) {
                cells.refuse(attrs[SxLineCol::points], part, QStringLiteral("Не точка"));
                break;
            }
            const int was = cells.bad().size();
            for (const QString& t : xy)
                checkPlace(cells, t.isEmpty() ? QStringLiteral("?") : t, attrs[SxLineCol::points]);
            if (cells.bad().size() > was)
                break;
        }
    }
    return cells.bad().size() == before;
}

// The row as xmlRow reads it. Most cells repeat the row before of their
// kind (sizes, label places, codes): they share its text, which spares a
// large diagram most of its copies.
QStringList rowSharing(const QXmlStreamAttributes& a, const QStringList& attrs, const QStringList& above)
{
    QStringList row;
    row.reserve(attrs.size());
    for (int j = 0; j < attrs.size(); ++j)
        row << QString();
    for (const QXmlStreamAttribute& at : a) {
        for (int j = 0; j < attrs.size(); ++j) {
            if (attrs[j] != at.name())
                continue;
            const QStringRef v = at.value().trimmed();
            row[j] = j < above.size() && above.at(j) == v ? above.at(j) : v.toString();
        }
    }
    return row;
}

// File order of the element kinds.
const Kind kinds[] = {
    {QStringLiteral("Node"), &attrSxNode, &SxemaLin::nodes},
    {QStringLiteral("Line"), &attrSxLine, &SxemaLin::lines},
    {QStringLiteral("Transf"), &attrSxTransf, &SxemaLin::transf},
    {QStringLiteral("Transf_3"), &attrSxTransf3, &SxemaLin::transf3},
    {QStringLiteral("static-text"), &attrSxText, &SxemaLin::texts},
};

} // namespace

ReadSxem::ReadSxem(bool warnDamaged)
{
    const QString path = Velmor_PATH + fileName;
    FileNews::noteRead(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QXmlStreamReader xml(&file);
    NumberCells cells(fileName);
    NumberCells others(fileName);
    int texts = 0;
    QStringList above[std::extent<decltype(kinds)>::value];
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringRef name = xml.name();
        const QXmlStreamAttributes a = xml.attributes();
        // A name the reader let through would leave its column empty.
        if (!xmlAttributeNamesOk(a)) {
            xml.raiseError(QStringLiteral("Invalid XML name."));
            break;
        }
        if (name == rootElem) {
            if (a.hasAttribute("background-color"))
                background = a.value("background-color").toString().trimmed();
            continue;
        }
        for (const Kind& k : kinds) {
            if (name != k.elem)
                continue;
            QStringList& last = above[&k - kinds];
            QStringList row = rowSharing(a, *k.attrs, last);
            last = row;
            if (k.elem == QLatin1String("static-text"))
                ++texts;
            // A cell that is no number of a place would draw the element
            // somewhere else, or far out of sight.
            const int before = cells.bad().size();
            bool readable = rowReadable(cells, k.elem, *k.attrs, row, texts);
            // An attribute of no column leaves the one it may mean empty;
            // one that means none is named, its row drawn as it is.
            for (const QXmlStreamAttribute& at : a)
                if (!k.attrs->contains(at.name().toString())) {
                    const bool meant = !meantColumn(at.name(), *k.attrs).isEmpty();
                    others.row(rowName(k.elem, row, texts));
                    (meant ? cells : others).unknown(at.name().toString(), at.value().toString(), *k.attrs);
                    readable = readable && !meant;
                }
            if (readable && cells.bad().size() == before) {
                // "31.0" is the bus of node 31, as the tables have it.
                if (k.rows == &SxemaLin::nodes)
                    row[SxNodeCol::key] = nodeKey(row[SxNodeCol::key]);
                (this->*k.rows).append(row);
            } else
                (unread.*k.rows).append(row);
            break;
        }
    }
    // The editor would save the rest of a damaged file as the whole diagram.
    status = xml.hasError() ? SxemaRead::Damaged : SxemaRead::Ok;
    bad = cells.bad();
    otherAttributes = others.bad();
    if (warnDamaged)
        warn();
}

void ReadSxem::warn() const
{
    if (status == SxemaRead::Damaged)
        Dialogs::warning("Файл поврежден -" + Velmor_PATH + fileName);
    if (!bad.isEmpty() || !otherAttributes.isEmpty())
        Dialogs::warning(tellOtherAttributes(
            otherAttributes,
            bad.isEmpty() ? QString()
                          : tellBadCells(bad, QStringLiteral("Элементы с такими ячейками не показаны на схеме"))));
}

int sxWhole(const QStringList& row, int col)
{
    double v = 0;
    numberCell(cellRef(row, col), v);
    return int(qBound(double(-sxWholeLimit), std::trunc(v), double(sxWholeLimit)));
}

double sxReal(const QStringList& row, int col)
{
    double v = 0;
    numberCell(cellRef(row, col), v);
    return v;
}

QVector<QPointF> sxPathPoints(const QString& text)
{
    QVector<QPointF> pts;
    for (const QString& part : text.split(' ')) {
        const QStringList xy = part.split(',');
        if (xy.size() != 2)
            continue;
        double x = 0, y = 0;
        if (numberCell(xy[0], x) == CellNumber::Number && numberCell(xy[1], y) == CellNumber::Number)
            pts.append(QPointF(float(x), float(y)));
    }
    return pts;
}

namespace {

template <class Same>
QString placeText(double v, Same same)
{
    QString t = QString::number(v, 'g', 6);
    if (!std::isfinite(v))
        return t;
    for (int p = 7; p <= 17 && !same(t.toDouble()); ++p)
        t = QString::number(v, 'g', p);
    return t;
}

// The significant digits of a whole v below limit (trailing zeros not
// counted), or 0 for any other v. Such a v reads back the same from that
// many digits and from no fewer, so the loop above would stop there.
int wholeDigits(double v, double limit)
{
    if (!(std::fabs(v) < limit) || v != std::trunc(v))
        return 0;
    qint64 n = qAbs(qint64(v));
    int digits = 1;
    while (n != 0 && n % 10 == 0)
        n /= 10;
    while (n >= 10) {
        n /= 10;
        ++digits;
    }
    return digits;
}

} // namespace

// Most places are whole: they are written straight with their own digits,
// at least 6, without reading back one form after another (a whole
// diagram's record took that for every cell).
QString sxPlaceText(double v)
{
    if (const int digits = wholeDigits(v, 1e15))
        return QString::number(v, 'g', qMax(6, digits));
    return placeText(v, [v](double back) { return back == v; });
}

QString sxPointText(double v)
{
    // Below 2^24 every whole number is a float of its own.
    if (const int digits = wholeDigits(v, 16777216.0))
        return QString::number(v, 'g', qMax(6, digits));
    return placeText(v, [v](double back) { return float(back) == float(v); });
}

bool writeSxema(QIODevice* dev, const SxemaLin& rec)
{
    QXmlStreamWriter xml(dev);
    startStampedDocument(xml, rootElem);
    xml.writeAttribute("background-color", xmlSafeText(rec.background));
    for (const Kind& k : kinds) {
        const QStringList& attrs = *k.attrs;
        // A bus's node number is written whole, whatever the row was made of.
        const int keyCol = k.rows == &SxemaLin::nodes ? int(SxNodeCol::key) : -1;
        for (const QStringList& row : rec.*k.rows) {
            xml.writeEmptyElement(k.elem);
            const int n = qMin(attrs.size(), row.size());
            for (int j = 0; j < n; ++j)
                xml.writeAttribute(attrs[j], xmlSafeText(j == keyCol ? nodeKey(row[j]) : row[j]));
        }
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return !xml.hasError();
}

QString sxemaPath()
{
    return Velmor_PATH + fileName;
}

FilePlacing sxemaPlacing()
{
    return {Velmor_PATH + bakName, true};
}

bool saveSxemaXML(SxemaLin rec)
{
    const QString path = sxemaPath();
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    bool ok = writeSxema(&buf, rec);
    if (ok) {
        SafeFileSet one;
        QIODevice* dev = one.add(path, sxemaPlacing());
        ok = dev && dev->write(out) == out.size() && one.commit();
    }
    if (!ok) {
        Dialogs::warning("Невозможно создать файл -" + path);
        return false;
    }
    Dialogs::information("Данные сохранены");
    return true;
}
