// Branch parameters from the wire and winding catalogues.

#include "branchparams.h"
#include "nettables.h"
#include "testsupport.h"

#include <QtTest>

namespace {

// Cells that no argument sets stay empty, except GC: it starts at "7.77", which no expected map
// holds, so a value carried over from the row would fail the comparison.
QStringList branch(const QString& tr1, const QString& unom, const QString& mark,
                   const QString& length = QString())
{
    QStringList r;
    for (int c = 0; c < VtvCol::Count; ++c)
        r << QString();
    r[VtvCol::TR1] = tr1;
    r[VtvCol::Unom] = unom;
    r[VtvCol::Info] = mark;
    r[VtvCol::L] = length;
    r[VtvCol::GC] = "7.77";
    return r;
}

QStringList wire(const QString& name, const QString& unom, const QString& s, const QString& r0,
                 const QString& x0, const QString& b0)
{
    return {name, unom, s, "0", r0, x0, b0};
}

// Cells are placed by position: S is at index 3 here but at index 2 in a wire, which is why
// branchParamsFromEntry is told the kind of entry it gets.
QStringList winding(const QString& name, const QString& unom, const QString& s, const QString& r,
                    const QString& x, const QString& px, const QString& qx)
{
    return {name, unom, "1", s, r, x, px, qx};
}

// The rows serve the lookup cases: one brand at two voltages, one brand twice at 35 kV with
// different data, and a voltage of 6.3. Tests take katLin[1] by index, so the order counts.
const ShablonTable katLin = {
    wire("АС-120/19", "110", "120", "0.244", "0.427", "2.658"),
    wire("АС-120/19", "35", "120", "0.249", "0.414", "2.75"),
    wire("АС-70/11", "35", "70", "0.5", "0.4", "2.6"),
    wire("АС-70/11", "35", "71", "0.428", "0.432", "2.55"),
    wire("ААШв-3х95", "6.3", "95", "0.326", "0.078", "90"),
};
const ShablonTable katTR = {
    winding("ТДН-16000/110", "110", "16000", "4.38", "86.7", "19", "112"),
};

using Params = QMap<int, QString>;

} // namespace

class TestBranchParams : public QObject {
    Q_OBJECT
private slots:
    void fromCatalogue_data();
    void fromCatalogue();
    void fromEntry_data();
    void fromEntry();
    void unreadable_data();
    void unreadable();
};

void TestBranchParams::fromCatalogue_data()
{
    // The ratio TR1 decides the catalogue: "0" and "0." mean a line, "0.0955" or "1." a
    // transformer. A line gets r0, x0 and b0 times its length with two decimals, B negated; a
    // transformer keeps R and X as the entry writes them and gets GC and BC from its last two
    // cells.
    QTest::addColumn<QStringList>("row");
    QTest::addColumn<Params>("expected");
    // r0 L = 0.244 * 12 = 2.928, x0 L = 5.124, -b0 L = -31.896.
    QTest::newRow("110 kV line")
        << branch("0", "110", "АС-120/19", "12")
        << Params{{VtvCol::R, "2.93"}, {VtvCol::X, "5.12"}, {VtvCol::BC, "-31.90"}, {VtvCol::S, "120"}};
    // 0.249 * 10 = 2.49, 0.414 * 10 = 4.14 and 2.75 * 10 = 27.5; the brand's 110 kV row would give
    // R 2.44.
    QTest::newRow("same brand, 35 kV row")
        << branch("0.", "35", "АС-120/19", "10")
        << Params{{VtvCol::R, "2.49"}, {VtvCol::X, "4.14"}, {VtvCol::BC, "-27.50"}, {VtvCol::S, "120"}};
    // 19 * 900 / 12100 = 1.413, 112 * 900 / 12100 = 8.331.
    QTest::newRow("110 kV transformer")
        << branch("0.0955", "110", "ТДН-16000/110")
        << Params{{VtvCol::S, "16000"}, {VtvCol::R, "4.38"}, {VtvCol::X, "86.7"},
                  {VtvCol::GC, "1.41"}, {VtvCol::BC, "8.3"}};
    // The row with S 71 comes after the one with S 70 and wins: 0.428 * 2 = 0.856, 0.432 * 2 =
    // 0.864, 2.55 * 2 = 5.1. The earlier row would give R 1.00 and X 0.80.
    QTest::newRow("later row decides")
        << branch("0", "35", "АС-70/11", "2")
        << Params{{VtvCol::R, "0.86"}, {VtvCol::X, "0.86"}, {VtvCol::BC, "-5.10"}, {VtvCol::S, "71"}};
    // An empty length counts as 0, and the negated B must come out as "0.00", not "-0.00"; S does
    // not depend on the length.
    QTest::newRow("no length gives zeros")
        << branch("0", "110", "АС-120/19", "")
        << Params{{VtvCol::R, "0.00"}, {VtvCol::X, "0.00"}, {VtvCol::BC, "0.00"}, {VtvCol::S, "120"}};
    // A voltage of 6 is not matched with a near one; when no entry is found the map is empty, as
    // in the cases below.
    QTest::newRow("6 kV finds no 6.3 row") << branch("0", "6", "ААШв-3х95", "1") << Params{};
    // A ratio of 1 already means a transformer, so the mark is sought in katTR, which lacks it.
    QTest::newRow("line brand for a transformer") << branch("1.", "110", "АС-120/19") << Params{};
    QTest::newRow("unknown brand") << branch("0", "110", "АС-240/32", "5") << Params{};
    QTest::newRow("brand is case-sensitive") << branch("0", "110", "ас-120/19", "5") << Params{};
}

void TestBranchParams::fromCatalogue()
{
    QFETCH(QStringList, row);
    QFETCH(Params, expected);
    // Whole maps are compared, so a parameter too many fails as well as a wrong or missing one.
    QCOMPARE(branchParamsFromCatalogue(row, katLin, katTR), expected);
}

// One chosen entry, whatever the branch's voltage is written as.
void TestBranchParams::fromEntry_data()
{
    QTest::addColumn<QStringList>("row");
    QTest::addColumn<QStringList>("entry");
    QTest::addColumn<bool>("transformer");
    QTest::addColumn<Params>("expected");
    // 0.249 * 2 = 0.498, 0.414 * 2 = 0.828, 2.75 * 2 = 5.5.
    QTest::newRow("35 kV line written 35.0")
        << branch("0", "35.0", "АС-120/19", "2.000") << katLin[1] << false
        << Params{{VtvCol::R, "0.50"}, {VtvCol::X, "0.83"}, {VtvCol::BC, "-5.50"}, {VtvCol::S, "120"}};
    // Shunt at the entry's 110 kV: 19 * 900 / 12100, 112 * 900 / 12100.
    QTest::newRow("winding of a row without voltage")
        << branch("0.3182", "", "ТДН-16000/110") << katTR[0] << true
        << Params{{VtvCol::S, "16000"}, {VtvCol::R, "4.38"}, {VtvCol::X, "86.7"},
                  {VtvCol::GC, "1.41"}, {VtvCol::BC, "8.3"}};
    // The branch's own 110 kV does not stand in for the entry's empty voltage: GC and BC are
    // absent from the map, not zero.
    QTest::newRow("entry without class: no shunt")
        << branch("0", "110", "Т") << winding("Т", "", "100", "1", "2", "3", "4") << true
        << Params{{VtvCol::S, "100"}, {VtvCol::R, "1"}, {VtvCol::X, "2"}};
}

void TestBranchParams::fromEntry()
{
    QFETCH(QStringList, row);
    QFETCH(QStringList, entry);
    QFETCH(bool, transformer);
    QFETCH(Params, expected);
    QCOMPARE(branchParamsFromEntry(row, entry, transformer), expected);
}

// Numbers read as the files are read: a comma is the point and is written
// as one; a cell of the entry, the branch's length or its ratio that is no
// number gives no parameter and is named.
void TestBranchParams::unreadable_data()
{
    QTest::addColumn<QStringList>("row");
    QTest::addColumn<QStringList>("entry"); // empty: the whole catalogue
    QTest::addColumn<bool>("transformer");
    QTest::addColumn<Params>("expected");
    QTest::addColumn<QString>("named"); // the log line of the one cell, "" for none
    // The log line names a branch by its id, so the rows with a bad cell of their own need one.
    QStringList id7 = branch("0", "35", "АС-120/19", "x");
    id7[VtvCol::id] = "7";
    QStringList id3 = branch("nan", "110", "ТДН-16000/110");
    id3[VtvCol::id] = "3";
    QTest::newRow("winding with commas")
        << branch("0.0955", "110", "ТДН-16000/110")
        << winding("ТДН-16000/110", "110", "16000", "4,38", "86,7", "19,0", "112") << true
        << Params{{VtvCol::S, "16000"}, {VtvCol::R, "4.38"}, {VtvCol::X, "86.7"},
                  {VtvCol::GC, "1.41"}, {VtvCol::BC, "8.3"}}
        << "";
    QTest::newRow("wire with commas") << branch("0", "35", "АС-120/19", "2,0")
                                      << wire("АС-120/19", "35", "120", "0,249", "0,414", "2,75")
                                      << false
                                      << Params{{VtvCol::R, "0.50"}, {VtvCol::X, "0.83"},
                                                {VtvCol::BC, "-5.50"}, {VtvCol::S, "120"}}
                                      << "";
    // One unreadable number empties the whole map, even though S could be taken from the entry.
    QTest::newRow("length x") << id7 << katLin[1] << false << Params{}
                              << "Не число в файле vtv.xml: ветвь 7, столбец L = \"x\"";
    QTest::newRow("winding R x")
        << branch("0.0955", "110", "Т") << winding("Т", "110", "100", "x", "2", "3", "4") << true
        << Params{} << "Не число в файле kat_tr.xml: марка Т, 110 кВ, столбец R = \"x\"";
    // S has to be a whole number, and a fraction gets its own wording in the log line.
    QTest::newRow("winding S fraction")
        << branch("0.0955", "110", "Т") << winding("Т", "110", "100.5", "1", "2", "3", "4") << true
        << Params{} << "Не целое число в файле kat_tr.xml: марка Т, 110 кВ, столбец S = \"100.5\"";
    // 1e999 is beyond the range of a double and counts as no number.
    QTest::newRow("wire B 1e999")
        << branch("0", "35", "М", "1") << wire("М", "35", "120", "0.2", "0.4", "1e999") << false
        << Params{} << "Не число в файле kat_lin.xml: марка М, 35 кВ, столбец B = \"1e999\"";
    // The empty entry sends this row through branchParamsFromCatalogue, where the transformer flag
    // plays no part; the unreadable ratio is named and nothing is taken from either catalogue.
    QTest::newRow("ratio nan, whole catalogue")
        << id3 << QStringList() << true << Params{}
        << "Не число в файле vtv.xml: ветвь 3, столбец TR1 = \"nan\"";
}

void TestBranchParams::unreadable()
{
    QFETCH(QStringList, row);
    QFETCH(QStringList, entry);
    QFETCH(bool, transformer);
    QFETCH(Params, expected);
    QFETCH(QString, named);
    QVector<BadNumber> bad;
    const Params got = entry.isEmpty() ? branchParamsFromCatalogue(row, katLin, katTR, &bad)
                                       : branchParamsFromEntry(row, entry, transformer, &bad);
    QCOMPARE(got, expected);
    // Checked before bad[0] is read: QCOMPARE leaves the function on a mismatch, so an empty list
    // is not indexed.
    QCOMPARE(bad.size(), named.isEmpty() ? 0 : 1);
    if (!named.isEmpty())
        QCOMPARE(badNumberLine(bad[0]), named);
}

VELMOR_TEST_MAIN_CORE(TestBranchParams)
#include "tst_branchparams.moc"
