#include "cduimport.h"

#include "cducard.h"
#include "cduestimate.h"
#include "dialogs.h"
#include "nettables.h"
#include "reftables.h"
#include "safefile.h"
#include "vocabulary.h"

#include <QFile>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <QTextCodec>
#include <QVector>
#include <cmath>

namespace {

// Digits of a node number in its field, as the export writes it back:
// "%8i" on the slack and name cards, "%7i" (a blank before) on the others.
constexpr int wideNodeDigits = CduCard::fieldWidth;
constexpr int nodeDigits = CduCard::fieldWidth - 1;

// A number of a card and the decimals of its shortest text, so that the
// tables keep every digit the card holds.
struct Num {
    double v = 0.0;
    int decimals = 0;
};

Num operator+(const Num& a, const Num& b)
{
    return Num{a.v + b.v, qMax(a.decimals, b.decimals)};
}

// Decimals of the shortest text of v: "0.0116" 4, "1.5e-3" 4, "13.9380" 3.
int decimalsOf(double v)
{
    const QString text = QString::number(v, 'f', QLocale::FloatingPointShortest);
    const int dot = text.indexOf('.');
    return dot < 0 ? 0 : text.size() - dot - 1;
}

// One line of the file, cut into columns of characters.
class Card {
public:
    Card(int lineNo, const QString& text, QStringList& problems)
        : m_lineNo(lineNo), m_cols(text.toUcs4()), m_problems(problems)
    {
    }

    int length() const { return m_cols.size(); }
    uint at(int column) const { return m_cols[column - 1]; }
    bool ok() const { return m_ok; }
    void setCode(const QString& code) { m_code = code; }

    // Columns first..last (from 1); a line that ends early gives less.
    QString piece(int first, int last) const
    {
        const int from = first - 1;
        const int to = qMin(last, length());
        if (to <= from)
            return QString();
        return QString::fromUcs4(m_cols.constData() + from, to - from);
    }

    void problem(const QString& what)
    {
        m_problems << QString("Строка %1: %2").arg(m_lineNo).arg(what);
        m_ok = false;
    }

    double number(int field, bool* good = nullptr) { return value(field, good).v; }

    // A blank field is 0; a decimal comma is the point, as in every file of
    // ours; anything but a number, or a magnitude no quantity of a network
    // comes near, is an error.
    Num value(int field, bool* good = nullptr)
    {
        const QString text = piece(CduCard::fieldStart(field), CduCard::fieldEnd(field)).trimmed();
        if (good)
            *good = true;
        double v = 0.0;
        if (numberCell(text, v) == CellNumber::Bad) {
            // The door's own words tell a magnitude from no number at all.
            const bool tooLarge = badNumberLine({QString(), QString(), QString(), text})
                                      .startsWith(QStringLiteral("Слишком большое число"));
            problem(QString(tooLarge ? "карта %1, позиции %2: \"%3\" слишком большое число"
                                     : "карта %1, позиции %2: \"%3\" не число")
                        .arg(m_code, columns(field), text));
            if (good)
                *good = false;
            return Num();
        }
        return Num{v, decimalsOf(v)};
    }

    // Node numbers are whole and positive, and must be there; digits: what
    // the export writes back in this card's field.
    int nodeNumber(int field, int digits = nodeDigits)
    {
        const QString text = piece(CduCard::fieldStart(field), CduCard::fieldEnd(field)).trimmed();
        if (text.isEmpty()) {
            problem(QString("карта %1, позиции %2: нет номера узла").arg(m_code, columns(field)));
            return 0;
        }
        bool good = false;
        const double v = number(field, &good);
        if (!good)
            return 0;
        if (v != std::floor(v) || v < 1.0) {
            problem(QString("карта %1, позиции %2: номер узла \"%3\" не целое положительное число")
                        .arg(m_code, columns(field), text));
            return 0;
        }
        // "9.9e8" fits the columns, its number would not; a number the
        // export could not write back in this field is no node of a card.
        double top = 1;
        for (int k = 0; k < digits; ++k)
            top *= 10;
        if (v >= top) {
            problem(QString("карта %1, позиции %2: номер узла \"%3\" длиннее поля карты (%4 цифр)")
                        .arg(m_code, columns(field), text)
                        .arg(digits));
            return 0;
        }
        return int(v);
    }

private:
    static QString columns(int field)
    {
        return QString("%1-%2").arg(CduCard::fieldStart(field)).arg(CduCard::fieldEnd(field));
    }

    int m_lineNo;
    QVector<uint> m_cols;
    QStringList& m_problems;
    QString m_code;
    bool m_ok = true;
};

// Type and subtype columns: blank is 0, otherwise a whole number; false
// for anything else (the line is then no card).
bool cardInt(const QString& piece, int& value)
{
    return wholeCell(piece, value) != CellNumber::Bad;
}

struct NodeCard {
    int number = 0;
    Num Unom, U, Pn, Qn, Pg, Qg, Qmin, Qmax;
    Num Gsch, Bsch; // µS, the sum of the node's shunt cards
    QString name;
};

struct BranchCard {
    int NB = 0, NE = 0;
    int Unom = 0;
    Num R, X, B, k;
    bool off = false;
};

struct Reading {
    QVector<NodeCard> nodes;
    QHash<int, QVector<int>> nodesOfNumber; // number -> every node card so far
    QSet<int> slack;
    QVector<BranchCard> branches;
    QVector<QPair<int, int>> offPairs;

    // The last node card of a number so far, or -1.
    int lastNode(int number) const
    {
        const auto it = nodesOfNumber.constFind(number);
        return it == nodesOfNumber.constEnd() ? -1 : it->last();
    }
};

// Control characters would shift the columns (a tab) or split a card; only
// a name may hold white space of any kind.
bool plainColumns(Card& c, bool nameCard)
{
    for (int col = 1; col <= c.length(); ++col) {
        const uint ch = c.at(col);
        if (ch >= 0x20 && ch != 0x7f)
            continue;
        if (nameCard && col >= CduCard::nameFirst && QChar::isSpace(ch))
            continue;
        c.problem(QString("недопустимый символ в позиции %1").arg(col));
        return false;
    }
    return true;
}

void readCard(int lineNo, const QString& line, bool utf8, Reading& r, QStringList& problems)
{
    Card c(lineNo, line, problems);
    int type = 0;
    int sub = 0;
    // Only the cards that carry network data are read; every other line (a
    // comment, a header, a separator, the closing "0", cards of other types)
    // is passed over without a word.
    if (!cardInt(c.piece(1, 2), type) || !cardInt(c.piece(3, 4), sub))
        return;
    const bool isName = type == 2 && sub == CduCard::Name % 100;
    const bool isSlack = type == 1 && sub == CduCard::Slack % 100;
    const bool isNode = type == 2 && sub == CduCard::Node % 100;
    if (!(isName || type == 3 || ((type == 1 || type == 2) && sub <= 10)))
        return;
    c.setCode(CduCard::codeText(type, sub));
    if (!utf8) {
        c.problem("текст не в кодировке UTF-8");
        return;
    }

    if (isName) {
        if (!plainColumns(c, true))
            return;
        const int n = c.nodeNumber(1, wideNodeDigits);
        if (!c.ok())
            return;
        const QString name = c.piece(CduCard::nameFirst, CduCard::nameLast).simplified();
        // Only nodes already read take the name.
        for (int pos : r.nodesOfNumber.value(n))
            r.nodes[pos].name = name;
        return;
    }
    // Cards of types 1 and 2 other than these carry nothing for the network.
    if (type != 3 && !isSlack && !isNode)
        return;
    if (!plainColumns(c, false))
        return;

    if (isSlack) {
        const int n = c.nodeNumber(3, wideNodeDigits);
        if (c.ok())
            r.slack.insert(n);
        return;
    }

    if (isNode) {
        NodeCard nd;
        nd.number = c.nodeNumber(1);
        Num f[10];
        for (int i = 2; i <= 9; ++i)
            f[i] = c.value(i);
        if (!c.ok())
            return;
        // Every field is within cellNumberLimit: a branch's whole kV of its
        // ends fits an int.
        nd.Unom = f[2].v < 0.1 ? f[7] : f[2];
        nd.Pn = f[3];
        nd.Qn = f[4];
        nd.Pg = f[5];
        nd.Qg = f[6];
        nd.U = f[7];
        if (f[6].v > 10.0 && f[7].v > 3.0) {
            nd.Qmin = f[8];
            nd.Qmax = Num{50.0, 0};
        } else if (f[8].v == 0.0 && f[9].v == 0.0) {
            nd.Qmin = f[6];
            nd.Qmax = f[6];
        } else {
            nd.Qmin = f[8];
            nd.Qmax = f[9];
        }
        const int pos = r.nodes.size();
        r.nodes.append(nd);
        r.nodesOfNumber[nd.number].append(pos);
        return;
    }

    // Type 3: field 2 below 0.5 makes a shunt of the node of field 1.
    const double f2 = c.number(2);
    if (!c.ok())
        return;
    if (f2 < 0.5) {
        const int n = c.nodeNumber(1);
        const Num G = c.value(3);
        const Num B = c.value(4);
        if (!c.ok())
            return;
        // A node's own shunt and the no-load admittance of each transformer
        // at it come on cards of their own.
        const int pos = r.lastNode(n);
        if (pos >= 0) {
            r.nodes[pos].Gsch = r.nodes[pos].Gsch + G;
            r.nodes[pos].Bsch = r.nodes[pos].Bsch + B;
        }
        // A 0399 card with field 2 below 0.5 names no node at its second end
        // (node numbers are positive), so it switches nothing off.
        return;
    }
    if (sub == 90)
        return;
    if (sub == 99) {
        const int a = c.nodeNumber(1);
        const int b = c.nodeNumber(2);
        if (c.ok())
            r.offPairs.append(qMakePair(a, b));
        return;
    }
    BranchCard br;
    br.NB = c.nodeNumber(1);
    br.NE = c.nodeNumber(2);
    br.R = c.value(3);
    br.X = c.value(4);
    br.B = c.value(5);
    br.k = c.value(6);
    if (!c.ok())
        return;
    // A line's charging is kept as 0 or below, a transformer's sign as given.
    if (br.B.v > 0.0 && br.k.v == 0.0)
        br.B.v = -br.B.v;
    // The higher voltage of the end nodes read so far; an unknown end is 0.
    auto endVoltage = [&r](int n) {
        const int pos = r.lastNode(n);
        return pos >= 0 ? int(r.nodes[pos].Unom.v) : 0;
    };
    br.Unom = qMax(endVoltage(br.NB), endVoltage(br.NE));
    r.branches.append(br);
}

// At least the given decimals, more where the card held more; past the
// digits of a double those would be leading zeros only, so a value the card
// gave with a far exponent keeps its few digits ("1e-300", not 300 zeros).
QString fixed(const Num& n, int decimals)
{
    if (n.decimals > 17 && n.decimals > decimals)
        return QString::number(n.v, 'g', QLocale::FloatingPointShortest);
    return QString::number(n.v, 'f', qMax(decimals, n.decimals));
}

} // namespace

CduNetwork readCduCards(const QByteArray& text, const ReadKatLin& lin, const ReadKatTR& tr)
{
    CduNetwork net;
    Reading r;
    QTextCodec* utf8 = QTextCodec::codecForName("UTF-8");
    int lineNo = 0;
    int start = 0;
    while (start < text.size()) {
        int end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        QByteArray bytes = text.mid(start, end - start);
        start = end + 1;
        ++lineNo;
        if (bytes.endsWith('\r'))
            bytes.chop(1);
        if (lineNo == 1 && bytes.startsWith("\xEF\xBB\xBF"))
            bytes.remove(0, 3);
        QTextCodec::ConverterState state;
        const QString line = utf8->toUnicode(bytes.constData(), bytes.size(), &state);
        const bool valid = state.invalidChars == 0 && state.remainingChars == 0;
        if (line.trimmed().isEmpty())
            continue;
        readCard(lineNo, line, valid, r, net.problems);
    }
    if (!net.problems.isEmpty())
        return net;

    // Switching off does not depend on where the 0399 card stands.
    QHash<quint64, QVector<int>> branchesOfPair;
    for (int i = 0; i < r.branches.size(); ++i)
        branchesOfPair[CduCard::pairKey(r.branches[i].NB, r.branches[i].NE)].append(i);
    for (const auto& p : r.offPairs)
        for (int i : branchesOfPair.value(CduCard::pairKey(p.first, p.second)))
            r.branches[i].off = true;

    net.uzl.reserve(r.nodes.size());
    for (const NodeCard& nd : r.nodes) {
        QStringList row;
        for (int j = 0; j < attrUzl.size(); ++j)
            row << QString();
        row[UzlCol::number] = QString::number(nd.number);
        row[UzlCol::name] = nd.name;
        row[UzlCol::raion] = QStringLiteral("1");
        row[UzlCol::type] = r.slack.contains(nd.number) ? NetCode::typeSlack : NetCode::typeLoad;
        row[UzlCol::Unom] = fixed(nd.Unom, 1);
        row[UzlCol::U] = fixed(nd.U, 1);
        row[UzlCol::Pn] = fixed(nd.Pn, 2);
        row[UzlCol::Qn] = fixed(nd.Qn, 2);
        row[UzlCol::Pg] = fixed(nd.Pg, 2);
        row[UzlCol::Qg] = fixed(nd.Qg, 2);
        row[UzlCol::Qmin] = fixed(nd.Qmin, 1);
        row[UzlCol::Qmax] = fixed(nd.Qmax, 1);
        row[UzlCol::Gsch] = fixed(nd.Gsch, 1);
        row[UzlCol::Bsch] = fixed(nd.Bsch, 1);
        net.uzl.append(row);
    }

    const CduEstimator estimate(lin, tr);
    net.vtv.reserve(r.branches.size());
    for (int i = 0; i < r.branches.size(); ++i) {
        const BranchCard& br = r.branches[i];
        QStringList row;
        for (int j = 0; j < attrVtv.size(); ++j)
            row << QString();
        row[VtvCol::id] = QString::number(i + 1);
        row[VtvCol::NB] = QString::number(br.NB);
        row[VtvCol::NE] = QString::number(br.NE);
        row[VtvCol::raion] = QStringLiteral("1");
        row[VtvCol::KA] = NetCode::kaNo;
        row[VtvCol::State] = br.off ? NetCode::stateOff : NetCode::stateOn;
        row[VtvCol::R] = fixed(br.R, 2);
        row[VtvCol::X] = fixed(br.X, 2);
        row[VtvCol::GC] = QStringLiteral("0");
        row[VtvCol::BC] = fixed(br.B, 1);
        row[VtvCol::TR1] = QStringLiteral("0");
        row[VtvCol::TR2] = QStringLiteral("0");
        row[VtvCol::Unom] = QString::number(br.Unom);
        estimate.fill(row, br.Unom, br.R.v, br.X.v, br.B.v, br.k.v);
        if (isTransformer(br.k.v))
            row[VtvCol::TR1] = fixed(br.k, 4);
        net.vtv.append(row);
    }
    return net;
}

int ImportCDU(QString path, const std::function<bool()>& mayWrite)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Dialogs::warning("Ошибка открытия файла " + path);
        return CduNotOpened;
    }
    const QByteArray text = file.readAll();
    const bool readFailed = file.error() != QFileDevice::NoError;
    file.close();
    if (readFailed) {
        Dialogs::warning("Ошибка чтения файла " + path);
        return CduNotOpened;
    }

    const ReadKatLin lin;
    const ReadKatTR tr;
    // Lines and transformers estimated from part of a catalogue, or from
    // cells read as 0, would be loaded as if they were right.
    for (const QString& damaged : {lin.damaged ? katLinTable.name : QString(),
                                   tr.damaged ? katTrTable.name : QString()}) {
        if (!damaged.isEmpty()) {
            Dialogs::warning("Файл " + damaged + ".xml поврежден\nДанные не загружены");
            return CduRefused;
        }
    }
    if (!lin.bad.isEmpty() || !tr.bad.isEmpty()) {
        Dialogs::warning(badNumbersText(lin.bad + tr.bad, "Данные не загружены", false));
        return CduRefused;
    }
    const CduNetwork net = readCduCards(text, lin, tr);

    if (!net.problems.isEmpty()) {
        Dialogs::warning("Данные не загружены, файл формата ЦДУ " + path + " содержит ошибки:\n"
                         + CduCard::problemSummary(net.problems));
        return CduRefused;
    }
    // Without nodes the branches would hang on the nodes of the old network.
    if (net.uzl.isEmpty()) {
        Dialogs::warning("Данные не загружены, в файле формата ЦДУ " + path
                         + " нет карт узлов (0201)");
        return CduRefused;
    }

    // Nodes and branches of one network: both tables are written, or
    // neither. A network without branches still replaces the old branches.
    if (mayWrite && !mayWrite())
        return CduRefused;
    TableSetWriter set;
    if (net.uzl.isEmpty()) {
        Dialogs::warning("Пустая таблица -uzl");
        return CduNotWritten;
    }
    set.addTable(QStringLiteral("uzl"), attrUzl, QStringLiteral("Node"), QStringLiteral("Nodes"),
                 net.uzl);
    set.addTable(QStringLiteral("vtv"), attrVtv, QStringLiteral("Branch"),
                 QStringLiteral("Branches"), net.vtv);
    if (!set.commit())
        return CduNotWritten;
    Dialogs::warning("Данные загружены", QString());
    return CduLoaded;
}
