#include "cducard.h"
#include "cduestimate.h"
#include "cduexport.h"
#include "cduimport.h"
#include "nettables.h"
#include "readmodel.h"
#include "reftables.h"
#include "safefile.h"
#include "testsupport.h"
#include "vocabulary.h"

#include <QFile>
#include <QtTest>
#include <memory>

namespace {

// A node row: the 14 columns the cards carry, energies and the rest empty.
QStringList nodeRow(const QStringList& first)
{
    QStringList r = first;
    while (r.size() < attrUzl.size())
        r << QString();
    return r;
}

// A branch row: id .. Info, the later sections and balance columns empty.
QStringList branchRow(const QStringList& first)
{
    QStringList r = first;
    while (r.size() < attrVtv.size())
        r << QString();
    return r;
}

// A valid node card for node n (110 kV), to stand beside a garbled card.
QByteArray goodNode(int n)
{
    return QString("0201   0%1  110.00   12.00    5.00    0.00    0.00  115.00   -9.00   11.00\n")
        .arg(n, 8)
        .toUtf8();
}

const QByteArray oldUzl =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Nodes>\n  <Node number=\"1\" name=\"Старый\"/>\n</Nodes>\n";
const QByteArray oldVtv =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Branches>\n  <Branch id=\"1\" NB=\"1\" NE=\"2\"/>\n</Branches>\n";

} // namespace

class TestCduImport : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { SafeFile::setFailHook(nullptr); }
    void importsNetwork();
    void lineEstimate_data();
    void lineEstimate();
    void lineClassByVoltage_data();
    void lineClassByVoltage();
    void wireChoice();
    void transformerChoice();
    void shortAndOtherLinesRead();
    void digitsKeptAndShuntsAdded();
    void decimalCommaRead();
    void cardFields_data();
    void cardFields();
    void catalogueCells_data();
    void catalogueCells();
    void garbledCardRefused_data();
    void garbledCardRefused();
    void manyProblemsCounted();
    void nodeNumbersAtFieldLimits_data();
    void nodeNumbersAtFieldLimits();
    void fileNotOpened();
    void noNodeCardRefused();
    void nodesWithoutBranchesReplaceBranches();
    void branchWriteFailureKeepsOldNodes();
};

// The fixture holds every kind of card: slack, node, branch, shunt,
// switch-off before and after its branches, names, ignored and skipped
// cards, separators, CR LF line ends. Values are worked out by hand from
// the card layout and the estimation rules.
void TestCduImport::importsNetwork()
{
    TestWorkDir wd;
    wd.copyFixture("cdu/kat_lin.xml", "kat_lin.xml");
    wd.copyFixture("cdu/kat_tr.xml", "kat_tr.xml");
    wd.write("uzl.xml", oldUzl);
    wd.write("vtv.xml", oldVtv);
    DialogRecorder rec;
    QCOMPARE(ImportCDU(fixturePath("cdu/net.txt")), int(CduLoaded));
    QCOMPARE(rec.texts(), QStringList{"Данные загружены"});
    QCOMPARE(rec.titles(), QStringList{QString()});
    QCOMPARE(wd.read("uzl.bak"), oldUzl);
    QCOMPARE(wd.read("vtv.bak"), oldVtv);

    const ShablonTable uzl = readUzl();
    const QString z1 = "0.0", z2 = "0.00";
    const ShablonTable nodes = {
        nodeRow({"7", "Подстанция Северная", "1", "БУ", "110.0", "115.0", "12.00", "5.00", z2, z2,
                 "-9.0", "11.0", z1, z1}),
        nodeRow({"12", "", "1", "", "10.5", "10.5", "3.25", "1.50", z2, z2, z1, z1, "3.5", "20.0"}),
        // Field 2 blank: Unom from U; Qg 5 with no limits sets both.
        nodeRow({"20", "", "1", "", "37.0", "37.0", "1.00", "0.50", z2, "5.00", "5.0", "5.0", z1, z1}),
        // Qg above 10 and U above 3: Qmax 50 whatever the card says. The
        // name stops at column 48, counted in characters.
        nodeRow({"30", "ПС Центральная районная подстан", "1", "", "110.0", "110.0", z2, z2, z2,
                 "20.00", "-10.0", "50.0", z1, z1}),
        // U 0: both limits take Qg.
        nodeRow({"40", "", "1", "", "6.3", z1, z2, z2, z2, "20.00", "20.0", "20.0", z1, z1}),
        // One number, two node cards: both slack, both named; the shunt
        // goes to the later one.
        nodeRow({"50", "Узел 50", "1", "БУ", "110.0", "112.0", z2, z2, z2, z2, z1, z1, z1, z1}),
        nodeRow({"50", "Узел 50", "1", "БУ", "220.0", "225.0", z2, z2, z2, z2, z1, z1, "1.0", "2.0"}),
        // Its shunt and name cards came before it: no effect.
        nodeRow({"60", "", "1", "", "0.4", "0.4", z2, z2, z2, z2, z1, z1, z1, z1}),
    };
    QCOMPARE(uzl.size(), nodes.size());
    for (int i = 0; i < nodes.size(); ++i)
        QCOMPARE(uzl[i], nodes[i]);

    const ShablonTable vtv = readVtv();
    const ShablonTable branches = {
        // Switched off by the 0399 card standing before it.
        branchRow({"1", "7", "30", "", "1", "Нет", "Откл", "2.40", "8.10", "0", "-54.0", "0", "0",
                   "110", "20.0", "240", "АС-240/39"}),
        // A transformer keeps the sign of its susceptance.
        branchRow({"2", "7", "12", "", "1", "Нет", "Вкл", "2.54", "55.90", "0", "18.0", "0.0955", "0",
                   "110", "", "25000", "ТРДН-25000/110"}),
        // 10.5 and 6.3 kV ends: 10 kV; both parallels off by a later 0399.
        branchRow({"3", "12", "40", "", "1", "Нет", "Откл", "0.62", "0.16", "0", "-20.0", "0", "0",
                   "10", "1.9", "95", "ААБ-3х95"}),
        branchRow({"4", "12", "40", "", "1", "Нет", "Откл", "1.50", "1.20", "0", "0.0", "0", "0",
                   "10", "0.0", "300", "no"}),
        // The end node 60 comes later in the file: it counts 0.
        branchRow({"5", "40", "60", "", "1", "Нет", "Вкл", "0.50", "0.30", "0", "0.0", "0", "0", "6",
                   "0.0", "240", "no"}),
        // No impedance at all: the section of its own (220 kV) class.
        branchRow({"6", "30", "50", "", "1", "Нет", "Вкл", "0.00", "0.00", "0", "0.0", "0", "0", "220",
                   "0.0", "240", "no"}),
        branchRow({"7", "30", "7", "", "1", "Нет", "Откл", "2.40", "8.10", "0", "-54.0", "0", "0", "110",
                   "20.0", "240", "АС-240/39"}),
    };
    QCOMPARE(vtv.size(), branches.size());
    for (int i = 0; i < branches.size(); ++i)
        QCOMPARE(vtv[i], branches[i]);
}

void TestCduImport::lineEstimate_data()
{
    QTest::addColumn<int>("unom");
    QTest::addColumn<double>("R");
    QTest::addColumn<double>("X");
    QTest::addColumn<double>("B");
    QTest::addColumn<double>("length");
    QTest::addColumn<double>("section");
    QTest::addColumn<int>("S");
    // Lb = 54/2.6, Lx = 8.1/0.41; not halved; F = Lb*31/2.4.
    QTest::newRow("110 kV") << 110 << 2.4 << 8.1 << -54.0 << 20.7692 << 268.269 << 240;
    // Lb = 8 is above Lx + 0.8*X: halved; cable resistivity: 4*16.5/0.62.
    QTest::newRow("10 kV cable halved") << 10 << 0.62 << 0.16 << -20.0 << 4.0 << 106.452 << 95;
    // No charging: X / 0.08 = 15 km; 15*31/1.5 = 310.
    QTest::newRow("no charging") << 10 << 1.5 << 1.2 << 0.0 << 15.0 << 310.0 << 300;
    // Unknown voltage: the class of 25 kV and below (Fmin 25, not 120).
    QTest::newRow("voltage 0") << 0 << 1.0 << 0.1 << 0.0 << 1.25 << 38.75 << 35;
    // No length: F is the class minimum.
    QTest::newRow("no length") << 110 << 0.5 << 0.0 << 0.0 << 0.0 << 120.0 << 120;
    // F far beyond 600*1.15: the largest section.
    QTest::newRow("beyond sections") << 10 << 0.1 << 1.2 << 0.0 << 15.0 << 4650.0 << 600;
}

void TestCduImport::lineEstimate()
{
    QFETCH(int, unom);
    QFETCH(double, R);
    QFETCH(double, X);
    QFETCH(double, B);
    QFETCH(double, length);
    QFETCH(double, section);
    QFETCH(int, S);
    TestWorkDir wd;
    const ReadKatLin lin;
    const ReadKatTR tr;
    const CduLineGuess g = CduEstimator(lin, tr).line(unom, R, X, B);
    QVERIFY2(qAbs(g.length - length) < 1e-3, qPrintable(QString::number(g.length)));
    QVERIFY2(qAbs(g.section - section) < 1e-2, qPrintable(QString::number(g.section)));
    QCOMPARE(g.S, S);
    QCOMPARE(g.Scell, QString::number(S));
    // Empty catalogue: no wire, no length.
    QCOMPARE(g.L, QString("0.0"));
    QCOMPARE(g.Info, QString("no"));
}

// A line without impedance gets the smallest section of its class.
void TestCduImport::lineClassByVoltage_data()
{
    QTest::addColumn<int>("unom");
    QTest::addColumn<int>("S");
    QTest::newRow("170") << 170 << 240;
    QTest::newRow("169") << 169 << 120;
    QTest::newRow("80") << 80 << 120;
    QTest::newRow("79") << 79 << 70;
    QTest::newRow("26") << 26 << 70;
    QTest::newRow("25") << 25 << 25;
    QTest::newRow("0") << 0 << 25;
}

void TestCduImport::lineClassByVoltage()
{
    QFETCH(int, unom);
    QFETCH(int, S);
    TestWorkDir wd;
    const ReadKatLin lin;
    const ReadKatTR tr;
    const CduEstimator e(lin, tr);
    QCOMPARE(e.line(unom, 0, 0, 0).S, S);
    // Two all-zero lines of different classes in a row keep their own.
    QCOMPARE(e.line(10, 0, 0, 0).S, 25);
}

void TestCduImport::wireChoice()
{
    TestWorkDir wd;
    wd.copyFixture("cdu/kat_lin.xml", "kat_lin.xml");
    {
        const ReadKatLin lin;
        const ReadKatTR tr;
        const CduEstimator e(lin, tr);
        // r 0.1156, x 0.39, b1 2.6 per km: "АС-240/39" fits best; the 220 kV
        // twin and the 185 mm² wire do not take part. L = 2.4 / 0.12.
        const CduLineGuess a = e.line(110, 2.4, 8.1, -54);
        QCOMPARE(a.Info, QString("АС-240/39"));
        QCOMPARE(a.L, QString("20.0"));
        // The 10.5 kV entry would fit exactly but a whole voltage never
        // equals it. L = 0.62 / 0.329.
        const CduLineGuess c = e.line(10, 0.62, 0.16, -20);
        QCOMPARE(c.Info, QString("ААБ-3х95"));
        QCOMPARE(c.L, QString("1.9"));
    }
    // Equal errors: the earlier entry.
    wd.write("kat_lin.xml",
             "<?xml version=\"1.0\"?>\n<katalog_wire>\n"
             "  <Wire name=\"Первый\" Unom=\"110\" S=\"240\" R=\"0.12\" X=\"0.4\" B=\"2.6\"/>\n"
             "  <Wire name=\"Второй\" Unom=\"110\" S=\"240\" R=\"0.12\" X=\"0.4\" B=\"2.6\"/>\n"
             "  <Wire name=\"Без R\" Unom=\"110\" S=\"120\" R=\"0\" X=\"0.4\" B=\"2.6\"/>\n"
             "</katalog_wire>\n");
    const ReadKatLin lin;
    const ReadKatTR tr;
    const CduEstimator e(lin, tr);
    QCOMPARE(e.line(110, 2.4, 8.1, -54).Info, QString("Первый"));
    // A chosen wire without resistance gives no length.
    const CduLineGuess z = e.line(110, 0.0, 4.0, -26);
    QCOMPARE(z.Info, QString("Без R"));
    QCOMPARE(z.L, QString("0.0"));
}

void TestCduImport::transformerChoice()
{
    TestWorkDir wd;
    wd.copyFixture("cdu/kat_tr.xml", "kat_tr.xml");
    const ReadKatLin lin;
    {
        const ReadKatTR tr;
        const CduEstimator e(lin, tr);
        const CduTransformerGuess a = e.transformer(110, 2.54, 55.9, 0.0955);
        QCOMPARE(a.TR1, QString("0.0955"));
        QCOMPARE(a.Info, QString("ТРДН-25000/110"));
        QCOMPARE(a.Scell, QString("25000"));
        // Only the exact voltage counts.
        QCOMPARE(e.transformer(115, 4.38, 86.7, 1.1).Info, QString("ТРДН-25000/115"));
        const CduTransformerGuess none = e.transformer(35, 2.54, 55.9, 0.3);
        QCOMPARE(none.Info, QString("no"));
        QCOMPARE(none.Scell, QString("0"));
        // Rounded to four decimals; far values (error 10000 or more) never fit.
        QCOMPARE(e.transformer(110, 200, 55.9, 0.09549).TR1, QString("0.0955"));
        QCOMPARE(e.transformer(110, 200, 55.9, 0.09549).Info, QString("no"));
    }
    wd.write("kat_tr.xml",
             "<?xml version=\"1.0\"?>\n<katalog_obm_tr>\n"
             "  <Obm_tr name=\"А\" Unom=\"110\" S=\"10000\" R=\"3\" X=\"50\"/>\n"
             "  <Obm_tr name=\"Б\" Unom=\"110\" S=\"16000\" R=\"3\" X=\"50\"/>\n"
             "</katalog_obm_tr>\n");
    const ReadKatTR tr;
    QCOMPARE(CduEstimator(lin, tr).transformer(110, 3, 50, 0.1).Info, QString("А"));
}

// Lines without trailing blanks read as blank fields; every line that is no
// card of the network (a header, a comment, other card types, separators
// with text) is passed over without a word. Values by hand from the cards.
void TestCduImport::shortAndOtherLinesRead()
{
    TestWorkDir wd;
    wd.write("uzl.xml", oldUzl);
    wd.write("vtv.xml", oldVtv);
    wd.write("in.txt", "Сеть 110 кВ, выгрузка от 01.03.2025\n"
                       "# комментарий\n"
                       "0000 заголовок раздела\n"
                       "0001       1       2\n"
                       "4401          10      20\n"
                       "9901       1\n"
                       "1520       1       2\n"
                       "AB01          10      20\n"
                       "0102                          10\n"
                       // Node 10 ends after Qn, node 20 after its voltage.
                       "0201   0      10  110.00   12.00    5.00\n"
                       "0201   0      20   10.50\n"
                       "0290          20 ПС Южная\n"
                       "7777 конец узлов\n"
                       // Line without ratio and the fields after B; shunt
                       // of node 20 without B.
                       "0301          10      20    2.40    8.10   54.00\n"
                       "0301          20       0    3.50\n"
                       // Switch-off with nothing after its second node:
                       // both branches between 10 and 20 are off.
                       "0399          20      10\n"
                       "0301          20      10    1.00\n"
                       // Field 2 far below 0.5: a shunt of node 10 (0, 0)
                       // that switches nothing off.
                       "0399          10 -1.00e8\n"
                       "0\n");
    wd.copyFixture("cdu/kat_lin.xml", "kat_lin.xml");
    wd.copyFixture("cdu/kat_tr.xml", "kat_tr.xml");
    DialogRecorder rec;
    const int result = ImportCDU(wd.file("in.txt"));
    QCOMPARE(rec.texts(), QStringList{"Данные загружены"});
    QCOMPARE(result, int(CduLoaded));
    QCOMPARE(rec.titles(), QStringList{QString()});
    const QString z1 = "0.0", z2 = "0.00";
    QCOMPARE(readUzl(), ShablonTable({nodeRow({"10", "", "1", "БУ", "110.0", z1, "12.00", "5.00",
                                                z2, z2, z1, z1, z1, z1}),
                                       nodeRow({"20", "ПС Южная", "1", "", "10.5", z1, z2, z2, z2,
                                                z2, z1, z1, "3.5", z1})}));
    const ShablonTable vtv = readVtv();
    QCOMPARE(vtv.size(), 2);
    QCOMPARE(vtv[0].mid(0, 14), (QStringList{"1", "10", "20", "", "1", "Нет", "Откл", "2.40", "8.10",
                                             "0", "-54.0", "0", "0", "110"}));
    QCOMPARE(vtv[1].mid(0, 14), (QStringList{"2", "20", "10", "", "1", "Нет", "Откл", "1.00", "0.00",
                                             "0", "0.0", "0", "0", "110"}));
    QCOMPARE(wd.read("uzl.bak"), oldUzl);
}

// A card: its first 8 columns, then its fields of 8 columns each.
QByteArray card(const QString& head, const QStringList& fields)
{
    QString line = head;
    for (const QString& f : fields)
        line += f.rightJustified(8);
    return (line + '\n').toUtf8();
}

// Another program's cards fill their fields with more digits than the card
// formats' decimals: the tables keep them all, and never fewer than those
// decimals. The shunt cards of one node add up: its own shunt and the
// no-load admittances of two transformers.
void TestCduImport::digitsKeptAndShuntsAdded()
{
    TestWorkDir wd;
    wd.copyFixture("cdu/kat_lin.xml", "kat_lin.xml");
    wd.copyFixture("cdu/kat_tr.xml", "kat_tr.xml");
    QByteArray text = card("0102    ", {"", "", "10", "115.1234"});
    text += card("0201   0", {"10", "110", "12.0000", "5.12345", "0.00001", "1.5e-3", "115.1234",
                             "-9.12345", "11.1234"});
    text += card("0201   0", {"20", "10.5", "0.37977", "", "", "", "10.5", "", ""});
    text += card("0201   0", {"30", "10.5", "", "", "", "", "13.938", "-1.25", "2.5"});
    text += "7777\n";
    text += card("0301    ", {"20", "0", "0.5", "-2.25"});
    text += card("0301    ", {"10", "20", "0.0116", "1.104288", "0", "0.095652"});
    text += card("0301    ", {"20", "0", "1.437", "8.47"});
    text += card("0301    ", {"10", "20", "0.0116", "1.104288", "0", "0.095652"});
    text += card("0301    ", {"20", "0", "1.437", "8.47"});
    text += card("0301    ", {"20", "30", "0.62", "0.001", "12.5", "0"});
    text += "7777\n0\n";
    wd.write("in.txt", text);
    DialogRecorder rec;
    QCOMPARE(ImportCDU(wd.file("in.txt")), int(CduLoaded));

    const QString z1 = "0.0", z2 = "0.00";
    const ShablonTable uzl = readUzl();
    QCOMPARE(uzl.size(), 3);
    QCOMPARE(uzl[0].mid(0, 14), (QStringList{"10", "", "1", "БУ", "110.0", "115.1234", "12.00",
                                              "5.12345", "0.00001", "0.0015", "-9.12345", "11.1234",
                                              z1, z1}));
    QCOMPARE(uzl[1].mid(0, 14), (QStringList{"20", "", "1", "", "10.5", "10.5", "0.37977", z2, z2,
                                              z2, z1, z1, "3.374", "14.69"}));
    QCOMPARE(uzl[2].mid(0, 14), (QStringList{"30", "", "1", "", "10.5", "13.938", z2, z2, z2, z2,
                                              "-1.25", "2.5", z1, z1}));
    const ShablonTable vtv = readVtv();
    QCOMPARE(vtv.size(), 3);
    auto brief = [](const QStringList& r) {
        return QStringList{r[VtvCol::R], r[VtvCol::X], r[VtvCol::BC], r[VtvCol::TR1]};
    };
    QCOMPARE(brief(vtv[0]), (QStringList{"0.0116", "1.104288", z1, "0.095652"}));
    QCOMPARE(brief(vtv[2]), (QStringList{"0.62", "0.001", "-12.5", "0"}));
}

// A decimal comma reads as the point, as in every file of ours: the rows
// are those of the same cards written with points.
void TestCduImport::decimalCommaRead()
{
    const QByteArray point = goodNode(10)
                             + "0201   0      20   10.00   12.50    5.00    0.00    0.00   10.50\n"
                               "0301          10      20    2.40    8.10   54.00  0.0955\n";
    QByteArray comma = point;
    comma.replace("12.50", "12,50").replace(" 2.40", " 2,40").replace("0.0955", "0,0955");
    QVERIFY(comma != point);
    ShablonTable tables[2][2];
    for (int i = 0; i < 2; ++i) {
        TestWorkDir wd;
        wd.write("in.txt", i == 0 ? point : comma);
        DialogRecorder rec;
        QCOMPARE(ImportCDU(wd.file("in.txt")), int(CduLoaded));
        QCOMPARE(rec.texts(), QStringList{"Данные загружены"});
        tables[i][0] = readUzl();
        tables[i][1] = readVtv();
    }
    QCOMPARE(tables[1][0], tables[0][0]);
    QCOMPARE(tables[1][1], tables[0][1]);
    QCOMPARE(tables[1][0].at(1).at(UzlCol::Pn), QString("12.50"));
    QCOMPARE(tables[1][1].at(0).at(VtvCol::R), QString("2.40"));
    QCOMPARE(tables[1][1].at(0).at(VtvCol::TR1), QString("0.0955"));
}

// Every field the node and branch cards carry, read by the one rule of our
// files: a comma is the point; text, "nan", an overflow and a magnitude past
// 1e9 are named by line, card and columns.
void TestCduImport::cardFields_data()
{
    QTest::addColumn<QString>("card"); // "0201" or "0301"
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("problem"); // "" when read
    const QList<QPair<QString, int>> fields = {
        {"0201", 1}, {"0201", 2}, {"0201", 3}, {"0201", 4}, {"0201", 5}, {"0201", 6},
        {"0201", 7}, {"0201", 8}, {"0201", 9}, {"0301", 1}, {"0301", 2}, {"0301", 3},
        {"0301", 4}, {"0301", 5}, {"0301", 6}};
    for (const auto& f : fields) {
        const QString name = f.first + " field " + QString::number(f.second);
        const QString where = QString("Строка 2: карта %1, позиции %2-%3: ")
                                  .arg(f.first)
                                  .arg(CduCard::fieldStart(f.second))
                                  .arg(CduCard::fieldEnd(f.second));
        QTest::newRow(qPrintable(name + ", comma")) << f.first << f.second << "12,0" << "";
        QTest::newRow(qPrintable(name + ", x")) << f.first << f.second << "x" << where + "\"x\" не число";
        QTest::newRow(qPrintable(name + ", nan"))
            << f.first << f.second << "nan" << where + "\"nan\" не число";
        QTest::newRow(qPrintable(name + ", 1e999"))
            << f.first << f.second << "1e999" << where + "\"1e999\" не число";
        QTest::newRow(qPrintable(name + ", 2e9"))
            << f.first << f.second << "2e9" << where + "\"2e9\" слишком большое число";
    }
}

void TestCduImport::cardFields()
{
    QFETCH(QString, card);
    QFETCH(int, field);
    QFETCH(QString, text);
    QFETCH(QString, problem);
    TestWorkDir wd;
    const ReadKatLin lin;
    const ReadKatTR tr;
    // Node 10 first; the spoiled card is line 2.
    const auto cards = [&](const QString& value) {
        QStringList f = card == "0201"
                            ? QStringList{"20", "110.00", "5.00", "2.00", "1.00", "0.50",
                                          "110.00", "-9.00", "11.00"}
                            : QStringList{"10", "20", "2.40", "8.10", "54.00", "0.0955"};
        f[field - 1] = value;
        QString line = card + "    ";
        for (const QString& v : f)
            line += v.rightJustified(CduCard::fieldWidth);
        return goodNode(10) + line.toUtf8() + "\n" + goodNode(12);
    };
    const CduNetwork net = readCduCards(cards(text), lin, tr);
    if (!problem.isEmpty()) {
        QCOMPARE(net.problems, QStringList{problem});
        QVERIFY(net.uzl.isEmpty() && net.vtv.isEmpty());
        return;
    }
    QVERIFY2(net.problems.isEmpty(), qPrintable(net.problems.join('\n')));
    QString point = text;
    point.replace(',', '.');
    const CduNetwork same = readCduCards(cards(point), lin, tr);
    QVERIFY(same.problems.isEmpty());
    QCOMPARE(net.uzl, same.uzl);
    QCOMPARE(net.vtv, same.vtv);
}

// The import with one catalogue cell spoiled: a comma gives the tables of
// the point; a cell that is no number of its column, or a damaged
// catalogue, is named and nothing is loaded or written.
void TestCduImport::catalogueCells_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<QString>("named"); // first line of the box; "" when loaded
    QTest::newRow("wire R with a comma") << "kat_lin.xml" << QByteArray("АС-240/39\" Unom=\"110\" S=\"240\" KL=\"0\" R=\"0.12\"")
                                         << QByteArray("АС-240/39\" Unom=\"110\" S=\"240\" KL=\"0\" R=\"0,12\"") << "";
    QTest::newRow("wire S with a comma") << "kat_lin.xml" << QByteArray("S=\"185\"")
                                         << QByteArray("S=\"185,0\"") << "";
    QTest::newRow("winding X with a comma") << "kat_tr.xml" << QByteArray("X=\"86.7\"")
                                            << QByteArray("X=\"86,7\"") << "";
    QTest::newRow("wire R x") << "kat_lin.xml" << QByteArray("R=\"0.16\"") << QByteArray("R=\"x\"")
        << "Не число в файле kat_lin.xml: марка АС-185/29, 110 кВ, столбец R = \"x\"";
    QTest::newRow("wire S fraction") << "kat_lin.xml" << QByteArray("S=\"185\"")
                                     << QByteArray("S=\"120.5\"")
        << "Не целое число в файле kat_lin.xml: марка АС-185/29, 110 кВ, столбец S = \"120.5\"";
    QTest::newRow("wire B nan") << "kat_lin.xml" << QByteArray("B=\"2.7\"") << QByteArray("B=\"nan\"")
        << "Не число в файле kat_lin.xml: марка АС-185/29, 110 кВ, столбец B = \"nan\"";
    QTest::newRow("winding Px 1e999") << "kat_tr.xml" << QByteArray("Px=\"18\"")
                                      << QByteArray("Px=\"1e999\"")
        << "Не число в файле kat_tr.xml: марка ТДН-16000/110, 110 кВ, столбец Px = \"1e999\"";
    QTest::newRow("winding S 1e10") << "kat_tr.xml" << QByteArray("S=\"16000\"")
                                    << QByteArray("S=\"1e10\"")
        << "Слишком большое число в файле kat_tr.xml: марка ТДН-16000/110, 110 кВ, столбец S = \"1e10\"";
    QTest::newRow("wire catalogue cut") << "kat_lin.xml" << QByteArray("</katalog_wire>")
                                        << QByteArray("<Wire name=")
                                        << "Файл kat_lin.xml поврежден";
}

void TestCduImport::catalogueCells()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(QString, named);
    // The same cards with the catalogues as they are.
    ShablonTable expected[2];
    {
        TestWorkDir wd;
        wd.copyFixture("cdu/kat_lin.xml", "kat_lin.xml");
        wd.copyFixture("cdu/kat_tr.xml", "kat_tr.xml");
        DialogRecorder rec;
        QCOMPARE(ImportCDU(fixturePath("cdu/net.txt")), int(CduLoaded));
        expected[0] = readUzl();
        expected[1] = readVtv();
    }
    TestWorkDir wd;
    wd.copyFixture("cdu/kat_lin.xml", "kat_lin.xml");
    wd.copyFixture("cdu/kat_tr.xml", "kat_tr.xml");
    QByteArray text = wd.read(file);
    QCOMPARE(text.count(from), 1);
    wd.write(file, text.replace(from, to));
    wd.write("uzl.xml", oldUzl);
    wd.write("vtv.xml", oldVtv);
    DialogRecorder rec;
    const int result = ImportCDU(fixturePath("cdu/net.txt"));
    if (named.isEmpty()) {
        QCOMPARE(result, int(CduLoaded));
        QCOMPARE(rec.texts(), QStringList{"Данные загружены"});
        QCOMPARE(readUzl(), expected[0]);
        QCOMPARE(readVtv(), expected[1]);
        return;
    }
    QCOMPARE(result, int(CduRefused));
    const QStringList box = rec.texts().last().split('\n');
    QCOMPARE(box.first(), named);
    QCOMPARE(box.last(), QString("Данные не загружены"));
    QVERIFY(!rec.texts().contains("Данные загружены"));
    QCOMPARE(wd.read("uzl.xml"), oldUzl);
    QCOMPARE(wd.read("vtv.xml"), oldVtv);
    QVERIFY(!wd.exists("uzl.bak"));
    QVERIFY(!wd.exists("vtv.bak"));
}

void TestCduImport::garbledCardRefused_data()
{
    QTest::addColumn<QByteArray>("cards");
    QTest::addColumn<QString>("message");
    QTest::newRow("node card without a number")
        << QByteArray("0201   0\n") << "Строка 2: карта 0201, позиции 9-16: нет номера узла";
    // No quantity of a network comes near 1e9: such a field is garbage.
    QTest::newRow("voltage past the limit")
        << QByteArray("0201   0       7  2.2e10\n")
        << "Строка 2: карта 0201, позиции 17-24: \"2.2e10\" слишком большое число";
    QTest::newRow("Pn 1e300")
        << QByteArray("0201   0       7  110.00   1e300    5.00    0.00    0.00  115.00   -9.00   11.00\n")
        << "Строка 2: карта 0201, позиции 25-32: \"1e300\" слишком большое число";
    QTest::newRow("R just past the limit")
        << QByteArray("0301          10      20 1.1e9\n")
        << "Строка 2: карта 0301, позиции 25-32: \"1.1e9\" слишком большое число";
    QTest::newRow("B 1e999")
        << QByteArray("0301          10      20    2.40    8.10   1e999\n")
        << "Строка 2: карта 0301, позиции 41-48: \"1e999\" не число";
    QTest::newRow("nan")
        << QByteArray("0201   0       7  110.00     nan\n")
        << "Строка 2: карта 0201, позиции 25-32: \"nan\" не число";
    QTest::newRow("two commas")
        << QByteArray("0201   0       7  110.00   1,2,5\n")
        << "Строка 2: карта 0201, позиции 25-32: \"1,2,5\" не число";
    QTest::newRow("node number past the limit")
        << QByteArray("0201   0  3.3e9  110.00\n")
        << "Строка 2: карта 0201, позиции 9-16: \"3.3e9\" слишком большое число";
    QTest::newRow("node number wider than its field")
        << QByteArray("0201   0  9.9e8  110.00\n")
        << "Строка 2: карта 0201, позиции 9-16: номер узла \"9.9e8\" длиннее поля карты (7 цифр)";
    // The export writes these fields "%7i": 8 digits would not come back.
    QTest::newRow("8 digits on a node card")
        << QByteArray("0201   012345678  110.00\n")
        << "Строка 2: карта 0201, позиции 9-16: номер узла \"12345678\" длиннее поля карты (7 цифр)";
    QTest::newRow("8 digits at a branch's end")
        << QByteArray("0301          1010000000    2.40    8.10   54.00  0.0000\n")
        << "Строка 2: карта 0301, позиции 17-24: номер узла \"10000000\" длиннее поля карты (7 цифр)";
    QTest::newRow("8 digits on a shunt card")
        << QByteArray("0301    10000000       0    1.00    2.00\n")
        << "Строка 2: карта 0301, позиции 9-16: номер узла \"10000000\" длиннее поля карты (7 цифр)";
    QTest::newRow("8 digits on a switching card")
        << QByteArray("0399    10000000      20    2.40    8.10\n")
        << "Строка 2: карта 0399, позиции 9-16: номер узла \"10000000\" длиннее поля карты (7 цифр)";
    QTest::newRow("9 digits on a name card")
        << QByteArray("0290       1.0e8 Имя\n")
        << "Строка 2: карта 0290, позиции 9-16: номер узла \"1.0e8\" длиннее поля карты (8 цифр)";
    QTest::newRow("negative node number")
        << QByteArray("0301          -3      20    2.40    8.10   54.00  0.0000\n")
        << "Строка 2: карта 0301, позиции 9-16: номер узла \"-3\" не целое положительное число";
    QTest::newRow("tab shifts columns")
        << QByteArray("0301\t10\t20    2.40    8.10   54.00  0.0000\n")
        << "Строка 2: недопустимый символ в позиции 5";
    QTest::newRow("not UTF-8")
        << QByteArray("0290          10 \xcf\xf1\n") << "Строка 2: текст не в кодировке UTF-8";
    QTest::newRow("branch without start node")
        << QByteArray("0301                  20    2.40    8.10   54.00  0.0000\n")
        << "Строка 2: карта 0301, позиции 9-16: нет номера узла";
    QTest::newRow("fractional node number")
        << QByteArray("0301        12.5      20    2.40    8.10   54.00  0.0000\n")
        << "Строка 2: карта 0301, позиции 9-16: номер узла \"12.5\" не целое положительное число";
    QTest::newRow("letters in a short branch card")
        << QByteArray("0301          10      20    2.40    x.10\n")
        << "Строка 2: карта 0301, позиции 33-40: \"x.10\" не число";
    QTest::newRow("slack without node")
        << QByteArray("0102                            115.00\n")
        << "Строка 2: карта 0102, позиции 25-32: нет номера узла";
    QTest::newRow("name card, bad number")
        << QByteArray("0290        abc Имя\n")
        << "Строка 2: карта 0290, позиции 9-16: \"abc\" не число";
}

// A garbled card is named by its line, and neither table is touched.
void TestCduImport::garbledCardRefused()
{
    QFETCH(QByteArray, cards);
    QFETCH(QString, message);
    TestWorkDir wd;
    wd.write("uzl.xml", oldUzl);
    wd.write("vtv.xml", oldVtv);
    wd.write("in.txt", goodNode(10) + cards + goodNode(20)
                           + "0301          10      20    2.40    8.10   54.00  0.0000\n7777\n0\n");
    DialogRecorder rec;
    QCOMPARE(ImportCDU(wd.file("in.txt")), int(CduRefused));
    QCOMPARE(rec.count(), 1);
    QCOMPARE(rec.titles(), QStringList{"Предупреждение"});
    const QString text = rec.texts().value(0);
    QVERIFY2(text.startsWith("Данные не загружены, файл формата ЦДУ " + wd.file("in.txt")
                             + " содержит ошибки:\n"),
             qPrintable(text));
    QVERIFY2(text.split('\n').contains(message), qPrintable(text));
    QVERIFY(text.endsWith("\nВсего ошибок 1"));
    QCOMPARE(wd.read("uzl.xml"), oldUzl);
    QCOMPARE(wd.read("vtv.xml"), oldVtv);
    QVERIFY(!wd.exists("uzl.bak"));
    QVERIFY(!wd.exists("vtv.bak"));
}

void TestCduImport::manyProblemsCounted()
{
    TestWorkDir wd;
    QByteArray text = goodNode(1);
    for (int i = 0; i < 25; ++i)
        text += "0201   0       7     abc\n";
    wd.write("in.txt", text);
    DialogRecorder rec;
    QCOMPARE(ImportCDU(wd.file("in.txt")), int(CduRefused));
    const QStringList lines = rec.texts().value(0).split('\n');
    // Heading, the first 20 problems, "...", the count.
    QCOMPARE(lines.size(), 23);
    QCOMPARE(lines.at(1), QString("Строка 2: карта 0201, позиции 17-24: \"abc\" не число"));
    QCOMPARE(lines.at(20), QString("Строка 21: карта 0201, позиции 17-24: \"abc\" не число"));
    QCOMPARE(lines.at(21), QString("..."));
    QCOMPARE(lines.at(22), QString("Всего ошибок 25"));
    QVERIFY(!wd.exists("uzl.xml"));
}

void TestCduImport::fileNotOpened()
{
    TestWorkDir wd;
    wd.write("uzl.xml", oldUzl);
    DialogRecorder rec;
    QCOMPARE(ImportCDU(wd.file("нет.txt")), int(CduNotOpened));
    QCOMPARE(rec.texts(), QStringList{"Ошибка открытия файла " + wd.file("нет.txt")});
    QCOMPARE(wd.read("uzl.xml"), oldUzl);
    QVERIFY(!wd.exists("vtv.xml"));
}

// Branches alone would hang on the nodes of the old network.
void TestCduImport::noNodeCardRefused()
{
    TestWorkDir wd;
    wd.write("uzl.xml", oldUzl);
    wd.write("vtv.xml", oldVtv);
    wd.write("in.txt", "7777\n0301          10      20    2.40    8.10   54.00  0.0000\n7777\n0\n");
    DialogRecorder rec;
    QCOMPARE(ImportCDU(wd.file("in.txt")), int(CduRefused));
    QCOMPARE(rec.texts(), QStringList{"Данные не загружены, в файле формата ЦДУ " + wd.file("in.txt")
                                      + " нет карт узлов (0201)"});
    QCOMPARE(wd.read("uzl.xml"), oldUzl);
    QCOMPARE(wd.read("vtv.xml"), oldVtv);
}

// Nodes without branches replace the old branches too.
void TestCduImport::nodesWithoutBranchesReplaceBranches()
{
    TestWorkDir wd;
    wd.write("uzl.xml", oldUzl);
    wd.write("vtv.xml", oldVtv);
    wd.write("in.txt", goodNode(5) + "7777\n7777\n7777\n0\n");
    DialogRecorder rec;
    QCOMPARE(ImportCDU(wd.file("in.txt")), int(CduLoaded));
    QCOMPARE(rec.texts(), QStringList{"Данные загружены"});
    QCOMPARE(readUzl().size(), 1);
    QCOMPARE(readUzl().at(0).at(UzlCol::number), QString("5"));
    QVERIFY(readVtv().isEmpty());
    QCOMPARE(rec.count(), 1); // the empty branch table reads without a word
    QCOMPARE(wd.read("vtv.bak"), oldVtv);
}

void TestCduImport::branchWriteFailureKeepsOldNodes()
{
    TestWorkDir wd;
    wd.write("uzl.xml", oldUzl);
    wd.write("vtv.xml", oldVtv);
    SafeFile::setFailHook([](const QString& p) { return p.endsWith("/vtv.xml"); });
    DialogRecorder rec;
    QCOMPARE(ImportCDU(fixturePath("cdu/net.txt")), int(CduNotWritten));
    QCOMPARE(rec.texts(), QStringList{"Невозможно создать файл -" + wd.file("vtv.xml")});
    QCOMPARE(wd.read("uzl.xml"), oldUzl);
    QCOMPARE(wd.read("vtv.xml"), oldVtv);
}

// What the import takes, the export writes back in the same card's field:
// a network of node numbers at the limits of each field goes out and comes
// back the same, card for card; one digit more is refused by the import.
void TestCduImport::nodeNumbersAtFieldLimits_data()
{
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::newRow("1 and 2") << 1 << 2;
    QTest::newRow("7 digits at both ends") << 9999998 << 9999999;
    QTest::newRow("1 and 9999999, slack the widest") << 9999999 << 1;
}

void TestCduImport::nodeNumbersAtFieldLimits()
{
    QFETCH(int, a);
    QFETCH(int, b);
    TestWorkDir wd;
    const QByteArray cards =
        QString("0102                    %1  115.00\n").arg(a, 8).toUtf8() + goodNode(a) + goodNode(b)
        + "7777\n" + QString("0301    %1       0    1.00    2.00\n").arg(b, 8).toUtf8()
        + QString("0301    %1%2    2.40    8.10   54.00  0.0000\n").arg(a, 8).arg(b, 8).toUtf8()
        + "7777\n" + QString("0290    %1 Узел А\n").arg(a, 8).toUtf8() + "7777\n0\n";
    QVERIFY(wd.write("in.txt", cards));
    DialogRecorder rec;
    QCOMPARE(ImportCDU(wd.file("in.txt")), 0);
    const ShablonTable uzl = ReadShablonXML("uzl", attrUzl, "Node");
    const ShablonTable vtv = ReadShablonXML("vtv", attrVtv, "Branch");
    QCOMPARE(uzl.size(), 2);

    QStringList problems;
    const QByteArray out = cduCardText(ReadModel(), &problems);
    QCOMPARE(problems, QStringList());
    QVERIFY(wd.write("out.txt", out));
    QCOMPARE(ImportCDU(wd.file("out.txt")), 0);
    QCOMPARE(ReadShablonXML("uzl", attrUzl, "Node"), uzl);
    QCOMPARE(ReadShablonXML("vtv", attrVtv, "Branch"), vtv);

    // One digit more on the widest field of the node card.
    const QString wider = QString::number(qMax(a, b) + 1);
    if (wider.size() > 7) {
        QByteArray more = cards;
        more.replace(QString("%1").arg(qMax(a, b), 8).toUtf8(), wider.rightJustified(8).toUtf8());
        QVERIFY(wd.write("more.txt", more));
        rec.clear();
        const QByteArray before = wd.read("uzl.xml");
        QCOMPARE(ImportCDU(wd.file("more.txt")), int(CduRefused));
        QVERIFY2(rec.texts().value(0).contains("номер узла \"" + wider
                                               + "\" длиннее поля карты (7 цифр)"),
                 qPrintable(rec.texts().join('|')));
        QCOMPARE(wd.read("uzl.xml"), before);
    }
}

VELMOR_TEST_MAIN_CORE(TestCduImport)
#include "tst_cduimport.moc"
