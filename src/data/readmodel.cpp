#include "readmodel.h"

#include "cducard.h"
#include "nettables.h"
#include "tablestore.h"
#include "vocabulary.h"

#include <QSet>
#include <climits>
#include <exception>
#include <thread>

namespace {
constexpr int allNines(int digits)
{
    return digits <= 0 ? 0 : allNines(digits - 1) * 10 + 9;
}
} // namespace

// The widest node number a card's field holds.
const int ReadModel::maxNodeNumber = allNines(CduCard::fieldWidth);

namespace {

// Fraction cut toward zero, held inside the range of int ("1e20" must not
// wrap to a negative number).
int cutToInt(double v)
{
    return int(qBound(double(INT_MIN), v, double(INT_MAX)));
}

} // namespace

// A cell that holds no number, named by its row's node number or branch id.
template <class Row>
void ReadModel::noteBadNumber(const Row& row, int col, bool node)
{
    if (node)
        badNumbers.append({m_nodeFile, "узел " + cell(row, UzlCol::number), attrUzl[col],
                           cell(row, col)});
    else
        m_branchBad.append({m_branchFile, "ветвь " + cell(row, VtvCol::id), attrVtv[col],
                            cell(row, col)});
}

template <class Row>
double ReadModel::rowNumber(const Row& row, int col, bool node)
{
    double v = 0;
    if (numberCell(cellRef(row, col), v) == CellNumber::Bad)
        noteBadNumber(row, col, node);
    return v;
}

template <class Row>
double ReadModel::nodeNumber(const Row& row, int col)
{
    return rowNumber(row, col, true);
}

template <class Row>
double ReadModel::branchNumber(const Row& row, int col)
{
    return rowNumber(row, col, false);
}

// Node numbers are positive whole numbers that fit the card field of a
// node; anything else is named (and reads 0). An empty cell is left to the
// data checks, as a node number below one.
template <class Row>
int ReadModel::keyNumber(const Row& row, int col, bool node)
{
    const QStringRef text = cellRef(row, col);
    int v = 0;
    const CellNumber n = nodeNumberCell(text, v);
    if (n == CellNumber::Empty)
        return 0;
    if (n == CellNumber::Number && v >= 1 && v <= maxNodeNumber)
        return v;
    BadNumber b = node ? BadNumber{m_nodeFile, "узел " + cell(row, UzlCol::number),
                                   attrUzl[col], text.toString()}
                       : BadNumber{m_branchFile, "ветвь " + cell(row, VtvCol::id),
                                   attrVtv[col], text.toString()};
    double d = 0;
    if (numberCell(text, d) == CellNumber::Number)
        b.what = "Неверный номер узла (допустимо целое от 1 до " + QString::number(maxNodeNumber)
                 + ")";
    (node ? badNumbers : m_branchBad).append(b);
    return 0;
}

namespace {

// Columns of the tables the calculation does not read: an attribute that
// may stand for one of them changes no result.
bool unread(const QString& column, bool node)
{
    static const QStringList nodes{attrUzl[UzlCol::Q], attrUzl[UzlCol::Cnt]};
    static const QStringList branches{
        attrVtv[VtvCol::KA],  attrVtv[VtvCol::L2], attrVtv[VtvCol::Info2], attrVtv[VtvCol::L3],
        attrVtv[VtvCol::Info3], attrVtv[VtvCol::L4], attrVtv[VtvCol::Info4]};
    return (node ? nodes : branches).contains(column);
}

} // namespace

// An attribute that is no column: one that may mean a column read here
// would leave that column 0, as a cell that is no number.
void ReadModel::noteUnknown(const TableRowView& row, bool node)
{
    for (int k = 0; k < row.unknownCount(); ++k) {
        const BadNumber b = node ? unknownAttribute(m_nodeFile, "узел " + cell(row, UzlCol::number),
                                                    row.unknownName(k).toString(),
                                                    row.unknownValue(k).toString(), attrUzl)
                                 : unknownAttribute(m_branchFile, "ветвь " + cell(row, VtvCol::id),
                                                    row.unknownName(k).toString(),
                                                    row.unknownValue(k).toString(), attrVtv);
        const bool refused = !b.meant.isEmpty() && !unread(b.meant, node);
        if (node)
            (refused ? badNumbers : otherAttributes).append(b);
        else
            (refused ? m_branchBad : m_branchOther).append(b);
    }
}

// Rows of one kind as the tables give them: the table store's rows being
// read, or whole rows already in memory.
template <class Row>
void ReadModel::addNode(const Row& row, QSet<int>& dupNumberSet)
{
    const int pos = int(number.size());
    const int num = keyNumber(row, UzlCol::number, true);
    number.push_back(num);
    if (uzlIndex.count(num) && !dupNumberSet.contains(num)) {
        dupNumberSet.insert(num);
        dupNumber.push_back(num);
    }
    uzlIndex[num] = pos;
    numberText.push_back(nodeKey(cellRef(row, UzlCol::number)));
    noteUnknown(row, true);
    name.push_back(cell(row, UzlCol::name));
    raion.push_back(cell(row, UzlCol::raion));
    type.push_back(nodeTypeCode(cellRef(row, UzlCol::type)));
    Unom.push_back(nodeNumber(row, UzlCol::Unom));
    U.push_back(nodeNumber(row, UzlCol::U));
    Pn.push_back(nodeNumber(row, UzlCol::Pn));
    Qn.push_back(nodeNumber(row, UzlCol::Qn));
    Pg.push_back(nodeNumber(row, UzlCol::Pg));
    Qg.push_back(nodeNumber(row, UzlCol::Qg));
    Qmin.push_back(nodeNumber(row, UzlCol::Qmin));
    Qmax.push_back(nodeNumber(row, UzlCol::Qmax));
    WPn.push_back(nodeNumber(row, UzlCol::WPn));
    WQn.push_back(nodeNumber(row, UzlCol::WQn));
    WPg.push_back(nodeNumber(row, UzlCol::WPg));
    WQg.push_back(nodeNumber(row, UzlCol::WQg));
    Gsch.push_back(nodeNumber(row, UzlCol::Gsch) * 1e-6);
    Bsch.push_back(nodeNumber(row, UzlCol::Bsch) * 1e-6);
    otkl.push_back(cutToInt(nodeNumber(row, UzlCol::otkl)));
    nodeNumber(row, UzlCol::UVN);
    UVN.push_back(cell(row, UzlCol::UVN));
}

template <class Row>
void ReadModel::addBranch(const Row& row, QSet<QString>& dupIdSet)
{
    const int pos = int(id.size());
    const QString key = cell(row, VtvCol::id);
    id.push_back(key);
    if (vtvIndex.count(key) && !dupIdSet.contains(key)) {
        dupIdSet.insert(key);
        dupId.push_back(key);
    }
    vtvIndex[key] = pos;
    NB.push_back(keyNumber(row, VtvCol::NB, false));
    NE.push_back(keyNumber(row, VtvCol::NE, false));
    nameV.push_back(cell(row, VtvCol::name));
    raionV.push_back(cell(row, VtvCol::raion));
    State.push_back(isSwitchedOff(cellRef(row, VtvCol::State)) ? 1 : 0);
    R.push_back(branchNumber(row, VtvCol::R));
    X.push_back(branchNumber(row, VtvCol::X));
    TR1.push_back(branchNumber(row, VtvCol::TR1));
    TR2.push_back(branchNumber(row, VtvCol::TR2));
    UnomV.push_back(branchNumber(row, VtvCol::Unom));
    L.push_back(branchNumber(row, VtvCol::L));
    GC.push_back(branchNumber(row, VtvCol::GC) * 1e-6);
    BC.push_back(branchNumber(row, VtvCol::BC) * 1e-6);
    const double s = branchNumber(row, VtvCol::S);
    Sint.push_back(cutToInt(s));
    S.push_back(s);
    Info.push_back(cell(row, VtvCol::Info));
    noteUnknown(row, false);

    // The balance flags count only with a reporting voltage.
    const double uoth = branchNumber(row, VtvCol::Uoth);
    int otp = 0;
    int pot = 0;
    if (uoth > 0) {
        const QStringRef o = cellRef(row, VtvCol::Otp);
        otp = o == QLatin1String("1") ? 1 : o == QLatin1String("2") ? 2 : 0;
        pot = cellRef(row, VtvCol::Pot) == QLatin1String("1") ? 1 : 0;
    }
    Uoth.push_back(uoth > 0 ? uoth : 0.0);
    Otp.push_back(otp);
    Pot.push_back(pot);
}

ReadModel::ReadModel(const QString& netName)
{
    QSet<int> dupNumberSet;
    QSet<QString> dupIdSet;
    auto node = [&](const TableRowView& row) { addNode(row, dupNumberSet); };
    auto branch = [&](const TableRowView& row) { addBranch(row, dupIdSet); };
    // The rows' own names for them go to badNumbers and otherAttributes.
    QVector<UnknownAttribute> unknownTaken;
    if (netName.isEmpty()) {
        // The branches are read beside the nodes: the two share nothing
        // until badNumbers is put together below. A file that needs the
        // full reader (and maybe a word) is read after the nodes, as before.
        bool branchesRead = false;
        std::exception_ptr failure;
        std::thread beside([&] {
            try {
                branchesRead = readShablonRowsQuietly(QStringLiteral("vtv"), attrVtv, QStringLiteral("Branch"), branch);
            } catch (...) {
                failure = std::current_exception();
            }
        });
        TableRead st = TableRead::Ok;
        try {
            readShablonRows(QStringLiteral("uzl"), attrUzl, QStringLiteral("Node"), node, &st,
                            nullptr, &unknownTaken);
        } catch (...) {
            beside.join();
            throw;
        }
        beside.join();
        if (failure)
            std::rethrow_exception(failure);
        if (st == TableRead::Damaged)
            damaged << QStringLiteral("uzl.xml");
        if (!branchesRead) {
            readShablonRows(QStringLiteral("vtv"), attrVtv, QStringLiteral("Branch"), branch, &st,
                            nullptr, &unknownTaken);
            if (st == TableRead::Damaged)
                damaged << QStringLiteral("vtv.xml");
        }
    } else {
        const QString file = QStringLiteral("net/") + netName;
        m_nodeFile = m_branchFile = file + QStringLiteral(".xml");
        TableRead st = TableRead::Ok;
        readShablonRows(file, attrUzl, QStringLiteral("Node"), node, &st, nullptr, &unknownTaken);
        // One warning for a missing or damaged network file is enough; a
        // damaged one is refused whatever its branches hold.
        if (st == TableRead::Damaged)
            damaged << file + QStringLiteral(".xml");
        else if (st != TableRead::Missing)
            readShablonRows(file, attrVtv, QStringLiteral("Branch"), branch, nullptr, nullptr,
                            &unknownTaken);
    }
    badNumbers += m_branchBad;
    m_branchBad.clear();
    otherAttributes += m_branchOther;
    m_branchOther.clear();
    nUzl = int(number.size());
    nVtv = int(id.size());
}

ReadModel::ReadModel(const ShablonTable& nodes, const ShablonTable& branches)
{
    QSet<int> dupNumberSet;
    QSet<QString> dupIdSet;
    for (const QStringList& row : nodes)
        addNode(row, dupNumberSet);
    for (const QStringList& row : branches)
        addBranch(row, dupIdSet);
    badNumbers += m_branchBad;
    m_branchBad.clear();
    otherAttributes += m_branchOther;
    m_branchOther.clear();
    nUzl = int(number.size());
    nVtv = int(id.size());
}

ReadModel::~ReadModel() = default;

QStringList ReadModel::files() const
{
    if (m_nodeFile == m_branchFile)
        return {m_nodeFile};
    return {m_nodeFile, m_branchFile};
}

int ReadModel::uzlRow(int nodeNumber) const
{
    const auto it = uzlIndex.find(nodeNumber);
    return it == uzlIndex.end() ? -1 : it->second;
}

int ReadModel::vtvRow(const QString& branchId) const
{
    const auto it = vtvIndex.find(branchId);
    return it == vtvIndex.end() ? -1 : it->second;
}
