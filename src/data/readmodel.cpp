#include "readmodel.h"

#include "nettables.h"
#include "tablestore.h"
#include "vocabulary.h"

#include <QSet>

namespace {

template <class Row>
int wholeNumber(const Row& row, int col)
{
    bool ok = false;
    const int v = cellRef(row, col).toInt(&ok, 10);
    return ok ? v : 0;
}

// Fraction cut toward zero, held inside the range of int ("1e20" must not
// wrap to a negative number).
template <class Row>
int cutDouble(const Row& row, int col)
{
    return cellInt(row, col);
}

} // namespace

// Rows of one kind as the tables give them: the table store's rows being
// read, or whole rows already in memory.
template <class Row>
void ReadModel::addNode(const Row& row, QSet<int>& dupNumberSet)
{
    const int pos = int(number.size());
    const int num = wholeNumber(row, UzlCol::number);
    number.push_back(num);
    if (uzlIndex.count(num) && !dupNumberSet.contains(num)) {
        dupNumberSet.insert(num);
        dupNumber.push_back(num);
    }
    uzlIndex[num] = pos;
    numberText.push_back(cell(row, UzlCol::number));
    name.push_back(cell(row, UzlCol::name));
    raion.push_back(cell(row, UzlCol::raion));
    type.push_back(nodeTypeCode(cellRef(row, UzlCol::type)));
    Unom.push_back(cellDouble(row, UzlCol::Unom));
    U.push_back(cellDouble(row, UzlCol::U));
    Pn.push_back(cellDouble(row, UzlCol::Pn));
    Qn.push_back(cellDouble(row, UzlCol::Qn));
    Pg.push_back(cellDouble(row, UzlCol::Pg));
    Qg.push_back(cellDouble(row, UzlCol::Qg));
    Qmin.push_back(cellDouble(row, UzlCol::Qmin));
    Qmax.push_back(cellDouble(row, UzlCol::Qmax));
    WPn.push_back(cellDouble(row, UzlCol::WPn));
    WQn.push_back(cellDouble(row, UzlCol::WQn));
    WPg.push_back(cellDouble(row, UzlCol::WPg));
    WQg.push_back(cellDouble(row, UzlCol::WQg));
    Gsch.push_back(cellDouble(row, UzlCol::Gsch) * 1e-6);
    Bsch.push_back(cellDouble(row, UzlCol::Bsch) * 1e-6);
    otkl.push_back(cutDouble(row, UzlCol::otkl));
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
    NB.push_back(wholeNumber(row, VtvCol::NB));
    NE.push_back(wholeNumber(row, VtvCol::NE));
    nameV.push_back(cell(row, VtvCol::name));
    raionV.push_back(cell(row, VtvCol::raion));
    State.push_back(isSwitchedOff(cellRef(row, VtvCol::State)) ? 1 : 0);
    R.push_back(cellDouble(row, VtvCol::R));
    X.push_back(cellDouble(row, VtvCol::X));
    TR1.push_back(cellDouble(row, VtvCol::TR1));
    TR2.push_back(cellDouble(row, VtvCol::TR2));
    UnomV.push_back(cellDouble(row, VtvCol::Unom));
    L.push_back(cellDouble(row, VtvCol::L));
    GC.push_back(cellDouble(row, VtvCol::GC) * 1e-6);
    BC.push_back(cellDouble(row, VtvCol::BC) * 1e-6);
    Sint.push_back(cutDouble(row, VtvCol::S));
    S.push_back(cellDouble(row, VtvCol::S));
    Info.push_back(cell(row, VtvCol::Info));

    // The balance flags count only with a reporting voltage.
    const double uoth = cellDouble(row, VtvCol::Uoth);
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
    if (netName.isEmpty()) {
        TableRead st = TableRead::Ok;
        readShablonRows(QStringLiteral("uzl"), attrUzl, QStringLiteral("Node"), node, &st);
        if (st == TableRead::Damaged)
            damaged << QStringLiteral("uzl.xml");
        readShablonRows(QStringLiteral("vtv"), attrVtv, QStringLiteral("Branch"), branch, &st);
        if (st == TableRead::Damaged)
            damaged << QStringLiteral("vtv.xml");
    } else {
        const QString file = QStringLiteral("net/") + netName;
        TableRead st = TableRead::Ok;
        readShablonRows(file, attrUzl, QStringLiteral("Node"), node, &st);
        // One warning for a missing or damaged network file is enough; a
        // damaged one is refused whatever its branches hold.
        if (st == TableRead::Damaged)
            damaged << file + QStringLiteral(".xml");
        else if (st != TableRead::Missing)
            readShablonRows(file, attrVtv, QStringLiteral("Branch"), branch);
    }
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
    nUzl = int(number.size());
    nVtv = int(id.size());
}

ReadModel::~ReadModel() = default;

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
