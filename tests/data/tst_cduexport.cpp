#include "cducard.h"
#include "cduexport.h"
#include "cduimport.h"
#include "nettables.h"
#include "readmodel.h"
#include "safefile.h"
#include "testsupport.h"
#include "vocabulary.h"

#include <QtTest>

namespace {

// A node row from column/value pairs.
QStringList node(const QList<QPair<int, QString>>& cells)
{
    QStringList r;
    for (int j = 0; j < attrUzl.size(); ++j)
        r << QString();
    for (const auto& c : cells)
        r[c.first] = c.second;
    return r;
}

QStringList branch(const QList<QPair<int, QString>>& cells)
{
    QStringList r;
    for (int j = 0; j < attrVtv.size(); ++j)
        r << QString();
    for (const auto& c : cells)
        r[c.first] = c.second;
    return r;
}

QByteArray cardsOf(QStringList* problems = nullptr)
{
    const ReadModel m;
    return cduCardText(m, problems);
}

} // namespace

class TestCduExport : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { SafeFile::setFailHook(nullptr); }
    void cardText();
    void emptyNetwork();
    void valueText_data();
    void valueText();
    void nodeNumberTooWide();
    void notReadBackRefused_data();
    void notReadBackRefused();
    void transformerAdmittance_data();
    void transformerAdmittance();
    void failedWriteKeepsOldFile();
    void readBackByImport();
};

// The expected file follows the card formats literally (printf widths),
// worked out apart from the program.
void TestCduExport::cardText()
{
    TestWorkDir wd;
    wd.copyFixture("cdu/export/uzl.xml", "uzl.xml");
    wd.copyFixture("cdu/export/vtv.xml", "vtv.xml");
    DialogRecorder rec;
    const ReadModel m;
    QString message = "x";
    QCOMPARE(writeCduFile(m, wd.file("CDU.txt"), &message), CduWrite::Written);
    QCOMPARE(message, QString());
    QCOMPARE(rec.count(), 0);
    const QByteArray expected = fixtureBytes("cdu/export/CDU.txt");
    QCOMPARE(QString::fromUtf8(wd.read("CDU.txt")), QString::fromUtf8(expected));
}

void TestCduExport::emptyNetwork()
{
    TestWorkDir wd;
    wd.write("uzl.xml", "<?xml version=\"1.0\"?>\n<Nodes/>\n");
    wd.write("vtv.xml", "<?xml version=\"1.0\"?>\n<Branches/>\n");
    DialogRecorder rec;
    QStringList problems;
    QCOMPARE(cardsOf(&problems), QByteArray("7777\n7777\n7777\n0\n"));
    QVERIFY(problems.isEmpty());
    QCOMPARE(rec.count(), 0);
}

// Each value goes out as the shortest text that reads back as the table's
// value, never with fewer decimals than the card format's, within the
// format's width; a value too wide for that keeps the most digits that fit,
// fixed as long as fixed keeps them, else as an exponent. The card keeps
// its columns, and the import reads the value back.
void TestCduExport::valueText_data()
{
    QTest::addColumn<bool>("isNode"); // else a branch
    QTest::addColumn<int>("column");  // of attrUzl or attrVtv
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("line");  // of the card text
    QTest::addColumn<int>("field"); // of the card
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("imported"); // cell after the import

    using namespace UzlCol;
    const bool N = true, B = false;
    // The node card is line 1, its shunt card line 4, the branch card line 5.
    QTest::newRow("whole") << N << int(Pn) << "12" << 1 << 3 << "   12.00" << "12.00";
    QTest::newRow("short cable") << N << int(Pn) << "0.0116" << 1 << 3 << "  0.0116" << "0.0116";
    QTest::newRow("PV voltage") << N << int(U) << "13.938" << 1 << 7 << "  13.938" << "13.938";
    QTest::newRow("trailing zero") << N << int(Qn) << "-0.99600" << 1 << 4 << "  -0.996" << "-0.996";
    QTest::newRow("eight digits in seven") << N << int(Pn) << "0.37976721" << 1 << 3 << " 0.37977"
                                           << "0.37977";
    QTest::newRow("wide for %7.2f") << N << int(Pn) << "12345.678" << 1 << 3 << " 12345.7"
                                    << "12345.70";
    QTest::newRow("wide, no decimal left") << N << int(Pn) << "1234567.8" << 1 << 3
                                           << " 1234568" << "1234568.00";
    QTest::newRow("negative wide") << N << int(Qn) << "-1234.5678" << 1 << 4 << " -1234.6"
                                   << "-1234.60";
    QTest::newRow("fits %8.2f") << N << int(Qmax) << "12345.678" << 1 << 9 << "12345.68"
                                << "12345.68";
    QTest::newRow("huge") << N << int(Pg) << "1.5e8" << 1 << 5 << "   1.5e8" << "150000000.00";
    QTest::newRow("huge in %8.2f") << N << int(Qmax) << "99999999" << 1 << 9 << "99999999"
                                   << "99999999.0";
    // Nine digits fit no fixed text of seven columns.
    QTest::newRow("past fixed") << N << int(Pg) << "123456789" << 1 << 5 << " 1.235e8"
                                << "123500000.00";
    QTest::newRow("tiny") << N << int(Pn) << "0.000012" << 1 << 3 << "  1.2e-5" << "0.000012";
    QTest::newRow("tiny, nearest") << N << int(Pn) << "0.0000123456" << 1 << 3 << " 1.23e-5"
                                   << "0.0000123";
    QTest::newRow("shunt G") << N << int(Gsch) << "1.437" << 4 << 3 << "   1.437" << "1.437";
    QTest::newRow("shunt B") << N << int(Bsch) << "8.47" << 4 << 4 << "    8.47" << "8.47";
    QTest::newRow("shunt wide") << N << int(Bsch) << "-123456" << 4 << 4 << " -123456"
                                << "-123456.0";
    QTest::newRow("shunt wider") << N << int(Bsch) << "-1234567" << 4 << 4 << " -1.23e6"
                                 << "-1230000.0";
    QTest::newRow("bus coupler X") << B << int(VtvCol::X) << "0.001" << 5 << 4 << "   0.001"
                                   << "0.001";
    QTest::newRow("R wide") << B << int(VtvCol::R) << "1.104288" << 5 << 3 << " 1.10429"
                            << "1.10429";
    QTest::newRow("R wide, whole part") << B << int(VtvCol::R) << "12345.678" << 5 << 3
                                        << " 12345.7" << "12345.70";
    QTest::newRow("ratio") << B << int(VtvCol::TR1) << "1.104288" << 5 << 6 << "1.104288"
                           << "1.104288";
    QTest::newRow("ratio long") << B << int(VtvCol::TR1) << "0.095652174" << 5 << 6 << "0.095652"
                                << "0.095652";
    QTest::newRow("ratio whole") << B << int(VtvCol::TR1) << "2" << 5 << 6 << "  2.0000"
                                 << "2.0000";
    QTest::newRow("ratio wide") << B << int(VtvCol::TR1) << "1234.56789" << 5 << 6 << "1234.568"
                                << "1234.5680";
}

void TestCduExport::valueText()
{
    QFETCH(bool, isNode);
    QFETCH(int, column);
    QFETCH(QString, value);
    QFETCH(int, line);
    QFETCH(int, field);
    QFETCH(QString, text);
    QFETCH(QString, imported);

    TestWorkDir wd;
    DialogRecorder rec;
    QStringList n = node({{UzlCol::number, "1"}, {UzlCol::type, "БУ"}, {UzlCol::Unom, "10"},
                          {UzlCol::U, "10.5"}, {UzlCol::Qmin, "-1"}, {UzlCol::Qmax, "1"},
                          {UzlCol::Gsch, "0.5"}, {UzlCol::Bsch, "2"}});
    QStringList b = branch({{VtvCol::id, "1"}, {VtvCol::NB, "1"}, {VtvCol::NE, "2"},
                            {VtvCol::R, "1"}, {VtvCol::X, "2"}, {VtvCol::TR1, "0.5"}});
    (isNode ? n : b)[column] = value;
    saveUzl({n, node({{UzlCol::number, "2"}, {UzlCol::Unom, "10"}, {UzlCol::U, "10"}})});
    saveVtv({b});

    QString message;
    QCOMPARE(writeCduFile(ReadModel(), wd.file("CDU.txt"), &message), CduWrite::Written);
    const QStringList lines = QString::fromUtf8(wd.read("CDU.txt")).split('\n');
    QCOMPARE(lines.at(line).mid(CduCard::fieldStart(field) - 1, CduCard::fieldWidth), text);
    // Every field in its columns: the cards are as long as their formats.
    QCOMPARE(lines.at(1).size(), CduCard::fieldEnd(9));
    QCOMPARE(lines.at(4).size(), CduCard::fieldEnd(4));
    QCOMPARE(lines.at(5).size(), CduCard::fieldEnd(6));

    QCOMPARE(ImportCDU(wd.file("CDU.txt")), int(CduLoaded));
    const ShablonTable table = isNode ? readUzl() : readVtv();
    QCOMPARE(table.at(0).at(column), imported);
}

// A node number that no card can hold stops the export; the previous file
// stays as it was.
void TestCduExport::nodeNumberTooWide()
{
    TestWorkDir wd;
    DialogRecorder rec;
    saveUzl({node({{UzlCol::number, "12345678"}, {UzlCol::Unom, "10"}}),
             node({{UzlCol::number, "2"}}), node({{UzlCol::number, "1234567"}})});
    saveVtv({branch({{VtvCol::id, "7"}, {VtvCol::NB, "12345678"}, {VtvCol::NE, "2"}})});
    wd.write("CDU.txt", "старый\n");
    QString message;
    QCOMPARE(writeCduFile(ReadModel(), wd.file("CDU.txt"), &message), CduWrite::Refused);
    QCOMPARE(message, QString("Номер узла 12345678 не помещается в карту ЦДУ"));
    QCOMPARE(wd.read("CDU.txt"), QByteArray("старый\n"));
    QCOMPARE(rec.count(), 0);
}

// A value its own import would refuse stops the export before the file is
// touched: a node number below 1, a magnitude past the limit of every file
// of ours (as a model may hold one that no table gave).
void TestCduExport::notReadBackRefused_data()
{
    QTest::addColumn<QString>("number");   // of node 1
    QTest::addColumn<QString>("NB");       // of the branch
    QTest::addColumn<double>("U");         // set on the model of node 1; 0 keeps it
    QTest::addColumn<QString>("message");
    // The model reader names "-5" itself and holds 0 in its place.
    QTest::newRow("negative node") << "-5" << "-5" << 0.0
        << "Номер узла 0 не целое положительное число, в карту ЦДУ не записывается";
    QTest::newRow("node 0") << "0" << "2" << 0.0
        << "Номер узла 0 не целое положительное число, в карту ЦДУ не записывается";
    QTest::newRow("U of 1e15 kV") << "1" << "1" << 1e15
        << "Узел 1: U = 1e+15 не записывается в карту ЦДУ (слишком большое число)";
    QTest::newRow("control character in a name") << "1" << "1" << 0.0
        << "Узел 1: имя содержит управляющий символ, в карту ЦДУ не записывается";
    QTest::newRow("just past the limit") << "1" << "1" << 1.000001e9
        << "Узел 1: U = 1000001000 не записывается в карту ЦДУ (слишком большое число)";
}

void TestCduExport::notReadBackRefused()
{
    QFETCH(QString, number);
    QFETCH(QString, NB);
    QFETCH(double, U);
    QFETCH(QString, message);
    TestWorkDir wd;
    DialogRecorder rec;
    saveUzl({node({{UzlCol::number, number}, {UzlCol::Unom, "10"}, {UzlCol::U, "10"}}),
             node({{UzlCol::number, "2"}, {UzlCol::Unom, "10"}})});
    saveVtv({branch({{VtvCol::id, "1"}, {VtvCol::NB, NB}, {VtvCol::NE, "2"}, {VtvCol::R, "1"}})});
    wd.write("CDU.txt", "старый\n");
    ReadModel m;
    if (U != 0.0)
        m.U[0] = U;
    // Set on the model itself, whatever the table writer keeps.
    if (QString(QTest::currentDataTag()).startsWith("control"))
        m.name[0] = QString("ПС") + QChar(1);
    QString text;
    QCOMPARE(writeCduFile(m, wd.file("CDU.txt"), &text), CduWrite::Refused);
    QCOMPARE(text.split('\n').first(), message);
    QCOMPARE(wd.read("CDU.txt"), QByteArray("старый\n"));
    QCOMPARE(rec.count(), 0);
}

// A transformer in service sends its no-load admittance whenever G or B is
// not 0, whatever their signs; the import makes it the start node's shunt.
void TestCduExport::transformerAdmittance_data()
{
    QTest::addColumn<QString>("GC");
    QTest::addColumn<QString>("BC");
    QTest::addColumn<QString>("card"); // "" for none
    QTest::addColumn<QString>("Gsch");
    QTest::addColumn<QString>("Bsch");
    QTest::newRow("G and B") << "1.5" << "18" << "0301           1       0    1.50   18.00" << "1.5"
                             << "18.0";
    QTest::newRow("G alone") << "1.7" << "0" << "0301           1       0    1.70    0.00" << "1.7"
                             << "0.0";
    QTest::newRow("G, B negative") << "0.5" << "-1" << "0301           1       0    0.50   -1.00"
                                   << "0.5" << "-1.0";
    QTest::newRow("none") << "0" << "0" << "" << "0.0" << "0.0";
}

void TestCduExport::transformerAdmittance()
{
    QFETCH(QString, GC);
    QFETCH(QString, BC);
    QFETCH(QString, card);
    QFETCH(QString, Gsch);
    QFETCH(QString, Bsch);
    TestWorkDir wd;
    DialogRecorder rec;
    saveUzl({node({{UzlCol::number, "1"}, {UzlCol::Unom, "110"}, {UzlCol::U, "115"}}),
             node({{UzlCol::number, "2"}, {UzlCol::Unom, "10"}, {UzlCol::U, "10.5"}})});
    saveVtv({branch({{VtvCol::id, "1"}, {VtvCol::NB, "1"}, {VtvCol::NE, "2"}, {VtvCol::R, "2.54"},
                     {VtvCol::X, "55.9"}, {VtvCol::GC, GC}, {VtvCol::BC, BC},
                     {VtvCol::TR1, "0.0955"}})});
    QString message;
    QCOMPARE(writeCduFile(ReadModel(), wd.file("CDU.txt"), &message), CduWrite::Written);
    const QStringList lines = QString::fromUtf8(wd.read("CDU.txt")).split('\n');
    // Node cards, "7777", the transformer, then its admittance or "7777".
    QCOMPARE(lines.at(3), QString("0301           1       2    2.54   55.90    0.00  0.0955"));
    QCOMPARE(lines.at(4), card.isEmpty() ? QString("7777") : card);
    QCOMPARE(ImportCDU(wd.file("CDU.txt")), int(CduLoaded));
    const ShablonTable uzl = readUzl();
    QCOMPARE(uzl.at(0).at(UzlCol::Gsch), Gsch);
    QCOMPARE(uzl.at(0).at(UzlCol::Bsch), Bsch);
}

void TestCduExport::failedWriteKeepsOldFile()
{
    TestWorkDir wd;
    wd.copyFixture("cdu/export/uzl.xml", "uzl.xml");
    wd.copyFixture("cdu/export/vtv.xml", "vtv.xml");
    wd.write("CDU.txt", "старый\n");
    const ReadModel m;
    SafeFile::setFailHook([](const QString& p) { return p.endsWith("/CDU.txt"); });
    QString message;
    QCOMPARE(writeCduFile(m, wd.file("CDU.txt"), &message), CduWrite::NotWritten);
    QCOMPARE(message, "Ошибка записи файла " + wd.file("CDU.txt"));
    QCOMPARE(wd.read("CDU.txt"), QByteArray("старый\n"));
    SafeFile::setFailHook(nullptr);
    QCOMPARE(writeCduFile(m, wd.file("нет/CDU.txt"), &message), CduWrite::NotOpened);
    QCOMPARE(message, "Ошибка открытия файла " + wd.file("нет/CDU.txt"));
}

// Nodes, slack nodes, names and the branches in service come back. A
// switched-off branch does not; nor does it switch off the line in service
// beside it. A transformer's no-load admittance becomes the shunt of its
// start node, besides the node's own shunt; the "ОУ" type is not in the
// format.
void TestCduExport::readBackByImport()
{
    TestWorkDir wd;
    wd.copyFixture("cdu/export/uzl.xml", "uzl.xml");
    wd.copyFixture("cdu/export/vtv.xml", "vtv.xml");
    DialogRecorder rec;
    QString message;
    QCOMPARE(writeCduFile(ReadModel(), wd.file("CDU.txt"), &message), CduWrite::Written);
    QCOMPARE(ImportCDU(wd.file("CDU.txt")), int(CduLoaded));

    const ShablonTable uzl = readUzl();
    QCOMPARE(uzl.size(), 4);
    // Transformers 1 (1.5, 18) and 5 (0.5, -1) start at node 10.
    QCOMPARE(uzl[0].mid(0, 14), (QStringList{"10", "ПС Южная", "1", "БУ", "110.0", "116.5", "0.00",
                                              "0.00", "0.00", "0.00", "-20.0", "40.0", "2.0", "17.0"}));
    QCOMPARE(uzl[1].mid(0, 14), (QStringList{"20", "", "1", "", "10.0", "10.5", "4.25", "1.10", "0.00",
                                              "0.00", "0.0", "0.0", "5.0", "7.0"}));
    QCOMPARE(uzl[2].mid(0, 14), (QStringList{"30", "Узел три", "1", "", "10.0", "10.4", "2.004",
                                              "-0.996", "0.00", "0.00", "0.0", "0.0", "0.0", "0.0"}));
    QCOMPARE(uzl[3].mid(0, 14), (QStringList{"40", "Станция", "1", "", "35.0", "36.6", "0.00", "0.00",
                                              "15.00", "6.00", "-5.0", "10.0", "0.0", "0.0"}));

    const ShablonTable vtv = readVtv();
    QCOMPARE(vtv.size(), 4);
    auto brief = [](const QStringList& r) {
        return QStringList{r[VtvCol::id], r[VtvCol::NB], r[VtvCol::NE], r[VtvCol::State],
                           r[VtvCol::R], r[VtvCol::X], r[VtvCol::BC], r[VtvCol::TR1],
                           r[VtvCol::Unom]};
    };
    QCOMPARE(brief(vtv[0]), (QStringList{"1", "10", "20", "Вкл", "2.54", "55.90", "0.0", "0.0955", "110"}));
    QCOMPARE(brief(vtv[1]), (QStringList{"2", "20", "30", "Вкл", "0.62", "0.16", "-20.0", "0", "10"}));
    QCOMPARE(brief(vtv[2]), (QStringList{"3", "10", "40", "Вкл", "4.38", "86.70", "0.0", "0.3182", "110"}));
    QCOMPARE(brief(vtv[3]), (QStringList{"4", "10", "40", "Вкл", "4.40", "87.00", "0.0", "0.3182", "110"}));
}

VELMOR_TEST_MAIN_CORE(TestCduExport)
#include "tst_cduexport.moc"
