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
    void wideValuesKeepTheirColumns();
    void unwritableValuesRefused();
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

// A value wider than its field loses decimals or takes an exponent instead
// of pushing the next field out of its columns; the import reads it back.
void TestCduExport::wideValuesKeepTheirColumns()
{
    using namespace UzlCol;
    TestWorkDir wd;
    DialogRecorder rec;
    saveUzl({node({{number, "1"}, {type, "БУ"}, {Unom, "110"}, {U, "115"}, {Pn, "12345.678"},
                   {Qn, "-12345.678"}, {Pg, "1.5e9"}, {Qmin, "-123456.7"}, {Qmax, "99999999"}}),
             node({{number, "12345678"}, {Unom, "10"}, {U, "10"}})});
    saveVtv({branch({{VtvCol::id, "1"}, {VtvCol::NB, "12345678"}, {VtvCol::NE, "1"},
                     {VtvCol::R, "-1234.5678"}, {VtvCol::X, "1"}, {VtvCol::TR1, "1234.56789"}})});
    QStringList problems;
    const QStringList lines = QString::fromUtf8(cardsOf(&problems)).split('\n');
    QVERIFY(problems.isEmpty());
    QCOMPARE(lines.at(1), QString("0201   0       1  110.0012345.68-12345.71.50e+09    0.00  115.00"
                                  " -12345799999999"));
    QCOMPARE(lines.at(2).left(16), QString("0201   012345678"));
    QCOMPARE(lines.at(4), QString("0301    12345678       1-1234.57    1.00    0.001234.568"));

    QString message;
    QCOMPARE(writeCduFile(ReadModel(), wd.file("CDU.txt"), &message), CduWrite::Written);
    rec.clear();
    QCOMPARE(ImportCDU(wd.file("CDU.txt")), int(CduLoaded));
    const ShablonTable uzl = readUzl();
    QCOMPARE(uzl.size(), 2);
    QCOMPARE(uzl[0].mid(0, 12), (QStringList{"1", "", "1", "БУ", "110.0", "115.0", "12345.68",
                                              "-12345.70", "1500000000.00", "0.00", "-123457.0",
                                              "99999999.0"}));
    QCOMPARE(uzl[1].at(number), QString("12345678"));
    const ShablonTable vtv = readVtv();
    QCOMPARE(vtv.size(), 1);
    QCOMPARE(vtv[0].at(VtvCol::NB), QString("12345678"));
    QCOMPARE(vtv[0].at(VtvCol::R), QString("-1234.57"));
    QCOMPARE(vtv[0].at(VtvCol::TR1), QString("1234.5680"));
}

// What no field can hold refuses the whole file: the previous one stays.
void TestCduExport::unwritableValuesRefused()
{
    TestWorkDir wd;
    DialogRecorder rec;
    saveUzl({node({{UzlCol::number, "123456789"}, {UzlCol::Unom, "10"}}),
             node({{UzlCol::number, "2"}})});
    saveVtv({branch({{VtvCol::id, "7"}, {VtvCol::NB, "123456789"}, {VtvCol::NE, "2"}})});
    wd.write("CDU.txt", "старый\n");
    QString message;
    QCOMPARE(writeCduFile(ReadModel(), wd.file("CDU.txt"), &message), CduWrite::Refused);
    QCOMPARE(message, "Файл " + wd.file("CDU.txt")
                          + " не записан, значения не помещаются в карты формата ЦДУ:\n"
                            "Узел 123456789: номер узла 123456789 длиннее 8 позиций\n"
                            "Ветвь 7: номер узла 123456789 длиннее 8 позиций\n"
                            "Всего ошибок 2");
    QCOMPARE(wd.read("CDU.txt"), QByteArray("старый\n"));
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
// start node, and the node's own shunt and "ОУ" type are not in the format.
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
    QCOMPARE(uzl[0].mid(0, 14), (QStringList{"10", "ПС Южная", "1", "БУ", "110.0", "116.5", "0.00",
                                              "0.00", "0.00", "0.00", "-20.0", "40.0", "1.5", "18.0"}));
    QCOMPARE(uzl[1].mid(0, 14), (QStringList{"20", "", "1", "", "10.0", "10.5", "4.25", "1.10", "0.00",
                                              "0.00", "0.0", "0.0", "0.0", "0.0"}));
    QCOMPARE(uzl[2].mid(0, 14), (QStringList{"30", "Узел три", "1", "", "10.0", "10.4", "2.00",
                                              "-1.00", "0.00", "0.00", "0.0", "0.0", "0.0", "0.0"}));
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
