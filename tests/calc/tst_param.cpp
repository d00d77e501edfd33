// Network characteristic (mode 0): lines, lengths and transformers by
// district and voltage class.
//
// tests/fixtures/param: district 1 holds 10 kV lines (one switched off), a
// 25 kV line, a 110 kV line, a three-winding transformer entered as three
// winding branches, a transformer whose mark is not in the catalogue, one
// without rating and one with ratio 1.2; district 2 a 270 kV line, a
// 2000 kV line and a transformer whose mark stands twice in the catalogue
// (first as winding 1); a line of district 9, which the list lacks; and
// district 3 without branches.

#include "c_urtask.h"
#include "helper_taskfiles.h"
#include "readmodel.h"
#include "testsupport.h"
#include "vocabulary.h"

#include <QtTest>
#include <memory>

namespace {

const QString pageName = "html/Обобщенная характеристика сети.html";
const QString td = "<td align='center'>";
const QString bold = "<td align='center'><span style=\" font-weight:600; \">";
const QString end = "</span></p>";

QString row(const QString& open, const QString& caption, bool total, const QStringList& values)
{
    const QString& cell = total ? bold : td;
    QString r = open + cell + caption + end;
    for (const QString& v : values)
        r += cell + v + end;
    return r + "</tr>";
}

void copyNetwork(TestWorkDir& wd, const QStringList& files)
{
    TaskFiles::copyFixtures(wd);
    for (const QString& f : files)
        QVERIFY(wd.copyFixture("param/" + f, f));
}

} // namespace

class TestParam : public QObject {
    Q_OBJECT
private slots:
    void characteristic();
    void withoutCatalogueOrDistricts();
};

void TestParam::characteristic()
{
    TestWorkDir wd;
    copyNetwork(wd, {"uzl.xml", "vtv.xml", "kat_tr.xml", "region.xml"});
    DialogRecorder rec;
    std::unique_ptr<C_URtask> t(new C_URtask);
    QCOMPARE(t->mainUR(0, ""), 0);
    QCOMPARE(rec.count(), 0);
    QCOMPARE(pTaskPot, 0);

    // Only the middle and low windings lose their rating.
    const ReadModel& md = *t->pModel;
    QCOMPARE(md.Sint[md.vtvRow("5")], 25000);
    QCOMPARE(md.Sint[md.vtvRow("6")], 0);
    QCOMPARE(md.Sint[md.vtvRow("7")], 0);
    QCOMPARE(md.Sint[md.vtvRow("8")], 6300);
    QCOMPARE(md.Sint[md.vtvRow("13")], 40000);

    const QString page = QString::fromUtf8(wd.read(pageName));
    QVERIFY(page.contains("<caption><h2 align = 'left'>Расчетный период: Апрель 2024 года</h2>"));
    QString header;
    for (const char* h : {"Район", "Число линий", "суммарная длина<br>линий, км",
                          "Всего<br>трансформаторов", "В том числе<br>трехобмоточных",
                          "Суммарная мощность<br>трансформаторов, МВА",
                          "В том числе<br>трехобмоточных, МВА"})
        header += bold + QString::fromUtf8(h) + end;

    const QString white = "<tr BGCOLOR = '#FFFFFF'>", green = "<tr BGCOLOR = '#EEFFDD'>";
    // 10 kV: both lines, the switched-off one too; 25 kV is "35 кВ"; the
    // 110 kV transformers: the first winding (ratio 1: three-winding), the
    // one outside the catalogue and the one of ratio 1.2 (not three-winding);
    // 270 kV is "330 кВ"; 2000 kV and district 9 are counted nowhere.
    const QString expected =
        "<tr>" + header
        + row(white, "Северный РЭС - до 20 кВ", false, {"2", "3.750", "0", "0", "0.0", "0.0"})
        + row(white, "Северный РЭС - 35 кВ", false, {"1", "4.000", "0", "0", "0.0", "0.0"})
        + row(white, "Северный РЭС - 110 кВ", false, {"1", "30.500", "3", "1", "41.3", "25.0"})
        + row(white, "Всего по району", true, {"4", "38.250", "3", "1", "41.3", "25.0"})
        + row(white, "Южный &lt;РЭС&gt; - 220 кВ", false, {"0", "0.000", "1", "0", "40.0", "0.0"})
        + row(white, "Южный &lt;РЭС&gt; - 330 кВ", false, {"1", "100.000", "0", "0", "0.0", "0.0"})
        + row(white, "Всего по району", true, {"1", "100.000", "1", "0", "40.0", "0.0"})
        + row(green, "Всего по cети - до 20 кВ", false, {"2", "3.750", "0", "0", "0.0", "0.0"})
        + row(green, "Всего по cети - 35 кВ", false, {"1", "4.000", "0", "0", "0.0", "0.0"})
        + row(green, "Всего по cети - 110 кВ", false, {"1", "30.500", "3", "1", "41.3", "25.0"})
        + row(green, "Всего по cети - 220 кВ", false, {"0", "0.000", "1", "0", "40.0", "0.0"})
        + row(green, "Всего по cети - 330 кВ", false, {"1", "100.000", "0", "0", "0.0", "0.0"})
        + row(green, "Всего по cети", true, {"5", "138.250", "4", "1", "81.3", "25.0"})
        + "</table>\n</body></html>";
    QVERIFY2(page.endsWith(expected), qPrintable(page.mid(page.indexOf("<tr>"))));
}

// Without the catalogue every transformer keeps its rating (with the store's
// warning); without the district list the page holds only the header.
void TestParam::withoutCatalogueOrDistricts()
{
    {
        TestWorkDir wd;
        copyNetwork(wd, {"uzl.xml", "vtv.xml", "region.xml"});
        DialogRecorder rec;
        std::unique_ptr<C_URtask> t(new C_URtask);
        QCOMPARE(t->mainUR(0, ""), 0);
        QCOMPARE(rec.texts(), QStringList{"Отсутствует файл -" + wd.file("kat_tr.xml")});
        QVERIFY(QString::fromUtf8(wd.read(pageName))
                    .contains(row("<tr BGCOLOR = '#EEFFDD'>", "Всего по cети", true,
                                  {"5", "138.250", "6", "1", "131.3", "25.0"})));
    }
    {
        TestWorkDir wd;
        copyNetwork(wd, {"uzl.xml", "vtv.xml", "kat_tr.xml"});
        QVERIFY(QFile::remove(wd.file("region.xml")));
        DialogRecorder rec;
        std::unique_ptr<C_URtask> t(new C_URtask);
        QCOMPARE(t->mainUR(0, ""), 0);
        const QString page = QString::fromUtf8(wd.read(pageName));
        QVERIFY(page.endsWith("трехобмоточных, МВА" + end + "</table>\n</body></html>"));
    }
}

VELMOR_TEST_MAIN_CORE(TestParam)
#include "tst_param.moc"
