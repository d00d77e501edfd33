// The regime file "regim.xml": one "Nodes" element per node and one "Lines"
// element per branch of the model, for every window that shows a regime.

#include "c_urtask.h"
#include "dialogs.h"
#include "readmodel.h"
#include "readregim.h"
#include "safefile.h"
#include "urformat.h"
#include "vocabulary.h"

#include <QBuffer>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QXmlStreamWriter>
#include <cmath>

namespace {

// Fixed notation; a zero never shows a minus sign.
QString num(double v, int decimals)
{
    return QString::number(v == 0 ? 0.0 : v, 'f', decimals);
}

// Result arrays may be shorter than the model; a missing value counts as 0, which for several
// attributes means that they are left out.
double at(const QVector<double>& v, int k)
{
    return k < v.size() ? v[k] : 0.0;
}

const char* const rootName = "estimated_regim";

// The toolkit's XML writer with the layout of the file.
class PlainWriter {
public:
    // The buffer writes into the caller's array, so out must outlive the writer. The root element
    // is left open here, and attributes set before the first element() call belong to it.
    explicit PlainWriter(QByteArray& out) : m_buffer(&out)
    {
        m_buffer.open(QIODevice::WriteOnly);
        m_xml.setDevice(&m_buffer);
        m_xml.setAutoFormatting(true);
        m_xml.setAutoFormattingIndent(2);
        m_xml.setCodec("UTF-8");
        m_xml.writeStartDocument();
        m_xml.writeStartElement(rootName);
    }
    void element(const char* name) { m_xml.writeEmptyElement(name); }
    void attribute(const char* name, const QString& value) { m_xml.writeAttribute(name, value); }
    bool finish()
    {
        m_xml.writeEndDocument();
        return !m_xml.hasError();
    }

private:
    // Declared before m_xml, so it is destroyed after the writer that points at it.
    QBuffer m_buffer;
    QXmlStreamWriter m_xml;
};

// The same bytes straight into one buffer: escaping and UTF-8 as the
// toolkit's writer does them, without its per-call conversions.
class FastWriter {
public:
    explicit FastWriter(QByteArray& out) : m_out(out)
    {
        m_out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<";
        m_out += rootName;
    }
    // A start tag stays open for its attributes until the next element or finish() closes it. The
    // first child ends the root tag with ">"; a later one ends its predecessor with "/>".
    void element(const char* name)
    {
        m_out += m_children ? "/>\n  <" : ">\n  <";
        m_out += name;
        m_children = true;
    }
    void attribute(const char* name, const QString& value)
    {
        m_out += ' ';
        m_out += name;
        m_out += "=\"";
        escape(value);
        m_out += '"';
    }
    // Without children the root itself becomes an empty element. The text is completed even after
    // a bad character, so the result must be checked before the text is used.
    bool finish()
    {
        if (m_children) {
            m_out += "/>\n</";
            m_out += rootName;
            m_out += ">\n";
        } else {
            m_out += "/>\n";
        }
        return m_good;
    }

private:
    // A character XML cannot carry fails the file, as it fails the
    // toolkit's writer.
    void escape(const QString& s)
    {
        const ushort* p = s.utf16();
        const int n = s.size();
        for (int i = 0; i < n; ++i) {
            const ushort c = p[i];
            if (c < 0x80) {
                switch (c) {
                case '<': m_out += "&lt;"; break;
                case '>': m_out += "&gt;"; break;
                case '&': m_out += "&amp;"; break;
                case '"': m_out += "&quot;"; break;
                // Written as references, because an XML parser turns a raw tab or line break in an
                // attribute into a space.
                case '\t': m_out += "&#9;"; break;
                case '\n': m_out += "&#10;"; break;
                case '\r': m_out += "&#13;"; break;
                default:
                    if (c < 0x20)
                        m_good = false;
                    else
                        m_out += char(c);
                }
            } else if (c < 0x800) {
                m_out += char(0xC0 | (c >> 6));
                m_out += char(0x80 | (c & 0x3F));
            } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
                // The ++i consumes the low half, so the loop does not meet it alone. U+1F600
                // becomes F0 9F 98 80.
                const uint u = QChar::surrogateToUcs4(c, p[++i]);
                m_out += char(0xF0 | (u >> 18));
                m_out += char(0x80 | ((u >> 12) & 0x3F));
                m_out += char(0x80 | ((u >> 6) & 0x3F));
                m_out += char(0x80 | (u & 0x3F));
            } else if (QChar::isSurrogate(c) || c >= 0xFFFE) {
                // Reached by a surrogate without its partner and by U+FFFE and U+FFFF.
                m_good = false;
            } else {
                // Three bytes: U+2116 becomes E2 84 96.
                m_out += char(0xE0 | (c >> 12));
                m_out += char(0x80 | ((c >> 6) & 0x3F));
                m_out += char(0x80 | (c & 0x3F));
            }
        }
    }

    QByteArray& m_out;
    bool m_children = false;
    bool m_good = true;
};

// What the file holds, for either writer.
// Number attributes as the regime reader will take them: a value it would
// refuse (past cellNumberLimit) is named in refused and fails the file.
template <class Writer>
class CheckedWriter {
public:
    CheckedWriter(Writer& xml, QVector<BadNumber>& refused) : m_xml(xml), m_refused(refused) {}
    void element(const char* name, const QString& row)
    {
        m_xml.element(name);
        m_row = row;
    }
    void attribute(const char* name, const QString& value) { m_xml.attribute(name, value); }
    // A refused value is still written and the run goes on, so that refused ends up naming the bad
    // numbers of the whole regime and not just the first.
    void number(const char* name, const QString& value)
    {
        double v = 0;
        if (numberCell(value, v) == CellNumber::Bad)
            m_refused.append({QStringLiteral("regim.xml"), m_row, QString::fromLatin1(name), value});
        m_xml.attribute(name, value);
    }
    // The inner finish() comes first, so that the document is closed even when numbers were
    // refused. refused must be empty at the start, otherwise old entries fail the file.
    bool finish() { return m_xml.finish() && m_refused.isEmpty(); }

private:
    Writer& m_xml;
    QVector<BadNumber>& m_refused;
    QString m_row;
};

// Writes the nodes and then the branches in model order; the root's attributes must come before
// the first element. With lines given, it also collects the branch values, so that they can be
// used without reading the file back.
template <class Writer>
bool writeRegime(const C_URtask& t, Writer& out, const QString& created, RegimeLines* lines,
                 QVector<BadNumber>& refused)
{
    CheckedWriter<Writer> xml(out, refused);
    const ReadModel& md = *t.pModel;
    xml.attribute("created", created);
    xml.attribute("modeling_authority", QStringLiteral("VESKA-14"));

    // The smaller count keeps the index inside the model's arrays should the task and the model
    // disagree.
    const int nu = std::min(t.nUzl, md.nUzl);
    QHash<int, int> nodeRow;
    nodeRow.reserve(nu);
    for (int k = 0; k < nu; ++k) {
        // Branches name their ends by number; if a number repeats, the last node with it is taken.
        nodeRow.insert(md.number[k], k);
        const double unom = md.Unom[k];
        const double u = at(t.U, k);
        xml.element("Nodes", QStringLiteral("узел ") + md.numberText[k]);
        xml.attribute("id", md.numberText[k]);
        xml.attribute("name", md.name[k]);
        if (md.type[k] != 0)
            xml.attribute("tip_uzl", QString::number(md.type[k]));
        // Above 15 the voltage is written whole: 110 gives "110", while 10.5 gives "10.5".
        xml.number("unom", num(unom, unom > 15 ? 0 : 1));
        xml.number("u", num(u, unom <= 25 ? 3 : 2));
        // The solver carries tan(angle/2); the file holds the angle in degrees.
        const double a = at(t.s, k);
        // A tangent of 0.1 comes out as 11.42 degrees; a zero angle is left out.
        if (a != 0)
            xml.number("s", num(2.0 * std::atan(a) * 180.0 / M_PI, 2));
        // A node without voltage gets no generation or load attributes, though its no-load values
        // below are still written.
        if (u > 0) {
            const struct { const char* name; double v; int dec; } powers[] = {
                {"pg", at(t.Pg, k), 2}, {"qg", at(t.Qg, k), 2},
                {"pl", at(t.Pn, k), 3}, {"ql", at(t.Qn, k), 3}};
            // Zero is tested before rounding, so 0.001 in pg is still written, as "0.00".
            for (const auto& p : powers)
                if (p.v != 0)
                    xml.number(p.name, num(p.v, p.dec));
        }
        const struct { const char* name; double v; int dec; } noLoad[] = {
            {"dPxx", at(t.dPsch, k), 4}, {"dQxx", at(t.dQsch, k), 2},
            {"WPxx", at(t.WPxx, k), 2}, {"WQxx", at(t.WQxx, k), 0}};
        for (const auto& p : noLoad)
            if (p.v != 0)
                xml.number(p.name, num(p.v, p.dec));
    }

    const int nv = std::min(t.nVtv, md.nVtv);
    if (lines) {
        *lines = RegimeLines();
        for (auto* v : {&lines->idV, &lines->nameV, &lines->Node1, &lines->Node2})
            v->reserve(nv);
        for (auto* v : {&lines->ptk1, &lines->qtk1, &lines->tok1, &lines->dp, &lines->kz,
                        &lines->duvl})
            v->reserve(nv);
    }
    // A value as the regime reader reads its text back; one it cannot read
    // is named, as the reader would name it.
    NumberCells cells(QStringLiteral("regim.xml"));
    auto asRead = [&cells](const QString& text, const char* attr) {
        return cells.number(text, QString::fromLatin1(attr));
    };
    for (int b = 0; b < nv; ++b) {
        // An end whose number is not among the nodes written above stays empty.
        QString node1, node2;
        auto it = nodeRow.constFind(md.NB[b]);
        if (it != nodeRow.constEnd())
            node1 = md.numberText[it.value()];
        it = nodeRow.constFind(md.NE[b]);
        if (it != nodeRow.constEnd())
            node2 = md.numberText[it.value()];
        const double S = md.S[b];
        const double p1 = at(t.ptk1, b), q1 = at(t.qtk1, b);
        // Loading as a fraction: amperes over S for a line, kVA over S for a transformer. 150 A of
        // 300 give 0.5; flows of 1.5 and 2.0 make 2.5 MVA, which on 2500 kVA gives 1.0. Without a
        // positive S it stays 0.
        double kzv = 0;
        if (S > 0)
            kzv = md.TR1[b] == 0 ? at(t.tok1, b) / S : 1000 * std::sqrt(p1 * p1 + q1 * q1) / S;
        // Each text is formed once and serves both the file and lines, so the two carry the same
        // rounding: a flow of 12.347 is 12.35 in both.
        const QString ptk = num(p1, 2), qtk = num(q1, 2), tok = num(at(t.tok1, b), 1);
        const QString dpText = num(at(t.dp, b), 5), duvl = num(at(t.duvl, b), 1);
        const QString kz = num(kzv, 2);
        xml.element("Lines", QStringLiteral("ветвь ") + md.id[b]);
        xml.attribute("id", md.id[b]);
        xml.attribute("name", md.nameV[b]);
        xml.number("unom", num(md.UnomV[b], 1));
        xml.number("ptk1", ptk);
        xml.number("qtk1", qtk);
        xml.number("tok1", tok);
        xml.attribute("tok2", num(at(t.tok2, b), 1));
        xml.number("dp", dpText);
        xml.number("dq", num(at(t.dq, b), 3));
        xml.number("qvl", num(at(t.qvl, b), 1));
        xml.number("duvl", duvl);
        xml.number("kz", kz);
        xml.attribute("imax", num(S, 1));
        xml.attribute("Node1", node1);
        xml.attribute("Node2", node2);
        xml.number("wptk", num(at(t.wptk, b), 1));
        xml.number("wqtk", num(at(t.wqtk, b), 0));
        xml.number("wdp", num(at(t.wdp, b), 3));
        xml.number("wdq", num(at(t.wdq, b), 1));
        if (lines) {
            lines->idV << md.id[b];
            lines->nameV << md.nameV[b];
            lines->Node1 << node1;
            lines->Node2 << node2;
            // The count taken before the reads tells whether this branch added a bad value; row()
            // must come ahead of them so that such a value is named after this branch.
            const int before = cells.bad().size();
            cells.row(QStringLiteral("ветвь ") + md.id[b]);
            lines->ptk1 << asRead(ptk, "ptk1");
            lines->qtk1 << asRead(qtk, "qtk1");
            lines->tok1 << asRead(tok, "tok1");
            lines->dp << asRead(dpText, "dp");
            lines->kz << asRead(kz, "kz");
            lines->duvl << asRead(duvl, "duvl");
            lines->lineBad << char(cells.bad().size() > before);
        }
    }
    if (lines) {
        lines->nVtv = nv;
        lines->bad = cells.bad();
    }
    return xml.finish();
}

// What a refused regime value came from, told by the input: the node's
// loads and generation as the calculation took them, the type the
// calculation gave it when that is not the table's, and the recovery's
// changes.
QStringList refusedInInput(const C_URtask& t, const QVector<BadNumber>& refused)
{
    // Built once. A column missing here, such as wptk, is told by its attribute name.
    static const QHash<QString, QString> meaning{
        {"pg", "генерация P"}, {"qg", "генерация Q"}, {"pl", "нагрузка P"},
        {"ql", "нагрузка Q"}, {"u", "напряжение"}, {"s", "угол"},
        {"ptk1", "переток P"}, {"qtk1", "переток Q"}, {"tok1", "ток"},
        {"dp", "потери P"}, {"dq", "потери Q"}, {"qvl", "зарядная мощность"},
        {"duvl", "падение напряжения"}, {"kz", "загрузка"}};
    const ReadModel& md = *t.pModel;
    // Must match the row caption that writeRegime gives a node, or the node's input values are not
    // found.
    const QString nodeHead = QStringLiteral("узел ");
    QStringList lines;
    lines << QStringLiteral("Расчетный режим не записан: его значения вне пределов, "
                            "которые программа читает (не более 1e9 по модулю)");
    QSet<QString> told;
    for (const BadNumber& b : refused) {
        // One line for each element, up to badNumbersShown; its first refused value stands for it.
        if (told.size() >= badNumbersShown || told.contains(b.row))
            continue;
        told.insert(b.row);
        QString line = b.row + ": " + meaning.value(b.column, b.column) + " = " + b.text;
        if (b.row.startsWith(nodeHead)) {
            const QString key = b.row.mid(nodeHead.size());
            for (int k = 0; k < std::min(t.nUzl, md.nUzl); ++k) {
                if (md.numberText[size_t(k)] != key)
                    continue;
                line += "; в расчете узла: Pn = " + QString::number(at(t.Pn, k), 'g', 12)
                        + ", Qn = " + QString::number(at(t.Qn, k), 'g', 12)
                        + ", Pg = " + QString::number(md.Pg[size_t(k)], 'g', 12)
                        + ", Qg = " + QString::number(md.Qg[size_t(k)], 'g', 12) + " (uzl.xml)";
                const int given = md.type[size_t(k)];
                // Without a type from the calculation the table's type is taken, so no change is
                // told. A node with 0 in the table and -2 in the calculation gets the balancing
                // note, 1 turned to 0 the general one.
                const int taken = k < t.type.size() ? t.type[k] : given;
                if (taken == -2 && given != -2)
                    line += "; узел принят балансирующим (БУ) при расчете";
                else if (taken != given && taken < 90)
                    line += "; тип узла изменен при расчете";
                break;
            }
        }
        lines << line;
    }
    for (const QString& note : t.recoveryNotes(15))
        lines << note;
    return lines;
}

} // namespace

// plain picks the toolkit's writer, otherwise the faster one is used; both go through writeRegime,
// so content and checks are the same. out and refused are emptied first. On false, out can still
// hold text that must not be used as a regime file.
bool C_URtask::regimeFileText(QByteArray& out, const QString& created, bool plain,
                              RegimeLines* lines, QVector<BadNumber>* refused) const
{
    out.clear();
    QVector<BadNumber> own;
    QVector<BadNumber>& r = refused ? *refused : own;
    r.clear();
    if (plain) {
        PlainWriter xml(out);
        return writeRegime(*this, xml, created, lines, r);
    }
    // About 190 bytes a node and 330 a line.
    out.reserve(256 + 200 * nUzl + 340 * nVtv);
    FastWriter xml(out);
    return writeRegime(*this, xml, created, lines, r);
}

// Builds the whole text in memory, checks it and only then writes the file. writtenLines is set
// after a successful write, so whoever finds it set has the values as the file holds them. The
// failing exits leave it empty and set resultsNotWritten.
void C_URtask::SaveRegim()
{
    // Whatever happens below, the analysis must not take an older regime.
    writtenLines.reset();
    const QString fileName = "regim.xml";
    auto failed = [this, &fileName]() {
        const QString text = "Ошибка открытия файла " + fileName;
        taskLog << text;
        Dialogs::warning(text);
        resultsNotWritten = true;
    };
    if (!pModel) {
        failed();
        return;
    }

    QByteArray text;
    std::unique_ptr<RegimeLines> lines(new RegimeLines);
    const QString created = QDateTime::currentDateTime().toString("dd.MM.yyyy hh:mm:ss");
    QVector<BadNumber> refused;
    const bool made = regimeFileText(text, created, false, lines.get(), &refused);
    // Tested before made, which is false here as well: the user should get the refused values and
    // their input, not the general file error.
    if (!refused.isEmpty()) {
        // A file its own reader refuses would show those elements empty.
        // The user finds the cause in the input, not in the file unwritten.
        // Nothing was written: the values are the computed regime's.
        const QStringList told = refusedInInput(*this, refused);
        QStringList values;
        for (const BadNumber& b : refused)
            values << badNumberWhat(b) + " в рассчитанном режиме: " + b.row + ", " + b.column
                          + " = \"" + b.text + "\"";
        const QString kept = QStringLiteral("Результаты расчета не изменены");
        taskLog << values << told << kept;
        QStringList box = told;
        box << UrFmt::boxLines(values);
        box << kept;
        Dialogs::warning(box.join('\n'));
        resultsNotWritten = true;
        return;
    }
    // made is false here when some text holds a character XML cannot carry; the short circuit then
    // leaves the file on disk untouched.
    if (!made || !writeFileSafely(Velmor_PATH + fileName, text)) {
        failed();
        return;
    }
    writtenLines = std::move(lines);
}
