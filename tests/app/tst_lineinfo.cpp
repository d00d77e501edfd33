#include "helper_app.h"
#include "lineinfo.h"
#include "readregim.h"
#include "ui_velmor.h"
#include "velmor.h"
#include "vocabulary.h"

#include <QtTest>

namespace {

const QByteArray regim =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Regim>\n"
    " <Nodes id=\"1\" name=\"A\" unom=\"110\"/>\n"
    " <Lines id=\"7\" name=\"ВЛ 110 кВ А - Б\" Node1=\"1\" Node2=\"2\" ptk1=\"12.346\" qtk1=\"-3.456\""
    " tok1=\"67.89\" dp=\"0.1234\" dq=\"0.56\" qvl=\"1.23\" wptk=\"100000.4\" wqtk=\"1250000\""
    " wdp=\"0.000012\" wdq=\"12.3456789\" kz=\"1.234\" duvl=\"2.0\"/>\n"
    " <Lines id=\"8\" name=\"Т-1\" Node1=\"2\" Node2=\"3\" kz=\"0.7\" duvl=\"5.0\"/>\n"
    " <Lines id=\"1234567890123456789012345678901234567890\" name=\"КЛ длинный код\" Node1=\"3\""
    " Node2=\"\" kz=\"0.76\" duvl=\"5.04\"/>\n"
    " <Lines id=\"x&lt;y\" name=\"Линия &lt;b&gt; &amp; Co\" Node1=\"4\" Node2=\"5\" kz=\"0.65\"/>\n"
    "</Regim>\n";

const QString red = "<td align='center'><span><font color='red'>";

} // namespace

class TestLineInfo : public QObject {
    Q_OBJECT
private slots:
    void busySignUntilViewerShown();
    void rowsOfTheLines();
    void pageFromTheButton();
    void noRegimeGivesHeaderOnly();
    void queuedClickRunsOnce();
    void spoiltCell_data();
    void spoiltCell();
};

void TestLineInfo::rowsOfTheLines()
{
    TestWorkDir wd;
    DialogRecorder rec;
    wd.write("regim.xml", regim);
    ReadRegim r(wd.file("regim.xml"));
    const QStringList rows = lineInfoRows(r);
    QCOMPARE(rows.size(), 14 + 4 + 1);
    QCOMPARE(rows[0], QString("<td align='center'><span style=\" font-weight:600; \">Участок</span></p>\n"));
    QCOMPARE(rows[2], QString("<td align='center'><span style=\" font-weight:600; \">Pлин,<br>МВт</span></p>\n"));
    QCOMPARE(rows[13], QString("<td align='center'><span style=\" font-weight:600; \">"
                               "Падение<br>напряжения, %</span></p>\n"));
    QCOMPARE(rows[14], "<tr BGCOLOR = '#FFFFFF'><td align='center'><a href = \"keyLink=7\">"
                       "ВЛ 110 кВ А - Б</span></p>\n</a></td><td>1 - 2</td>"
                       "<td>12.35</td><td>-3.46</td><td>67.9</td><td>0.123</td><td>0.6</td>"
                       "<td>1.2</td><td>100000</td><td>1.25e+06</td><td>1.2e-05</td><td>12.3457</td>"
                       + red + "1.2 </font></span></td><td>2.0</td></tr>");
    // Both limits are strict.
    QVERIFY(rows[15].endsWith("<td>0.70</td><td>5.0</td></tr>"));
    // A long id is cut for the link only; the drop is red above 5 %.
    QVERIFY(rows[16].contains("keyLink=12345678901234567890123456789012\">КЛ длинный код<"));
    QVERIFY(rows[16].contains("<td>3 - </td>"));
    QVERIFY(rows[16].endsWith(red + "0.8 </font></span></td>"
                              "<td align = 'center'><span><font color='red'>5.0 </font></span></td></tr>"));
    // Names are data, not markup.
    QVERIFY(rows[17].contains("keyLink=x&lt;y\">Линия &lt;b&gt; &amp; Co<"));
    QVERIFY(rows[17].contains("<td>0.65</td>"));
    QCOMPARE(rows.last(), QString("</table>\n"));
}

void TestLineInfo::pageFromTheButton()
{
    TestWorkDir wd;
    DialogRecorder rec;
    wd.write("regim.xml", regim);
    QDir(wd.path()).mkdir("net");
    QDir(wd.path()).mkdir("html");
    Velmor w;
    rec.clear();
    w.form()->Reg_View_Ulimit->click();
    QCOMPARE(reportNames(rec), QStringList{"Информация по участкам сети"});
    QCOMPARE(rec.count(), 0);
    const QString page = QString::fromUtf8(wd.read("html/Информация по участкам сети.html"));
    QVERIFY(page.contains("Информация по участкам сети"));
    QVERIFY(!page.contains("Расчетный период"));
    QVERIFY(page.contains("<td>1.25e+06</td>"));
    QCOMPARE(page.count("<tr BGCOLOR = '#FFFFFF'>"), 4);
}

void TestLineInfo::noRegimeGivesHeaderOnly()
{
    TestWorkDir wd;
    DialogRecorder rec;
    QDir(wd.path()).mkdir("net");
    QDir(wd.path()).mkdir("html");
    Velmor w;
    rec.clear();
    w.form()->Reg_View_Ulimit->click();
    QCOMPARE(reportNames(rec), QStringList{"Информация по участкам сети"});
    const QString page = QString::fromUtf8(wd.read("html/Информация по участкам сети.html"));
    QVERIFY(page.contains("Коэффициент<br>загрузки"));
    QCOMPARE(page.count("<tr BGCOLOR"), 0);
}

// A second click waiting behind the first while the page is made opens no
// second viewer.
void TestLineInfo::queuedClickRunsOnce()
{
    TestWorkDir wd;
    DialogRecorder rec;
    wd.write("regim.xml", regim);
    QDir(wd.path()).mkdir("net");
    QDir(wd.path()).mkdir("html");
    Velmor w;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QAbstractButton* b = w.form()->Reg_View_Ulimit;
    for (QWidget* p = b; p; p = p->parentWidget())
        if (w.form()->tabMain1->indexOf(p) >= 0)
            w.form()->tabMain1->setCurrentWidget(p);
    QVERIFY(b->isVisible());
    rec.clear();
    postClick(b);
    postClick(b);
    QCoreApplication::processEvents();
    QCOMPARE(reportNames(rec), QStringList{"Информация по участкам сети"});
}

// One cell of line 7 spoilt: a comma is the point; anything else is named
// and the line's row shows no values.
void TestLineInfo::spoiltCell_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("named");
    QTest::newRow("comma") << QByteArray("12,346") << false;
    QTest::newRow("x") << QByteArray("x") << true;
    QTest::newRow("nan") << QByteArray("nan") << true;
    QTest::newRow("1e999") << QByteArray("1e999") << true;
}

void TestLineInfo::spoiltCell()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, named);
    TestWorkDir wd;
    DialogRecorder rec;
    wd.write("regim.xml", QByteArray(regim).replace("ptk1=\"12.346\"", "ptk1=\"" + text + "\""));
    QDir(wd.path()).mkdir("net");
    QDir(wd.path()).mkdir("html");
    Velmor w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    rec.clear();
    QTest::mouseClick(w.form()->Reg_View_Ulimit, Qt::LeftButton);
    QCOMPARE(reportNames(rec), QStringList{"Информация по участкам сети"});
    const QString page = QString::fromUtf8(wd.read("html/Информация по участкам сети.html"));
    if (!named) {
        QCOMPARE(rec.count(), 0);
        QVERIFY(page.contains("<td>1 - 2</td><td>12.35</td><td>-3.46</td>"));
        return;
    }
    QCOMPARE(rec.count(), 1);
    QCOMPARE(rec.texts()[0], "Не число в файле regim.xml: ветвь 7, столбец ptk1 = \"" + QString(text)
                                 + "\"\nВсего ячеек, не читаемых как число: 1\n"
                                   "Ветви с такими ячейками показаны без данных");
    QVERIFY(page.contains("<td>1 - 2</td><td> </td><td> </td>"));
    QVERIFY(!page.contains("67.9"));
    QVERIFY(page.contains("<td>0.70</td><td>5.0</td>"));
}

// The wait cursor runs from the click until the viewer is open: no plain
// arrow between the page written and its viewer shown.
void TestLineInfo::busySignUntilViewerShown()
{
    TestWorkDir wd;
    DialogRecorder rec;
    QList<bool> busy;
    rec.onReport = [&busy](const QString&, bool) {
        const QCursor* c = QGuiApplication::overrideCursor();
        busy << (c && c->shape() == Qt::WaitCursor);
    };
    wd.write("regim.xml", regim);
    QDir(wd.path()).mkdir("net");
    QDir(wd.path()).mkdir("html");
    Velmor w;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QAbstractButton* b = w.form()->Reg_View_Ulimit;
    for (QWidget* p = b; p; p = p->parentWidget())
        if (w.form()->tabMain1->indexOf(p) >= 0)
            w.form()->tabMain1->setCurrentWidget(p);
    QTest::mouseClick(b, Qt::LeftButton);
    QCOMPARE(busy, QList<bool>{true});
    QVERIFY(!QGuiApplication::overrideCursor());
}

VELMOR_TEST_MAIN_GUI(TestLineInfo)
#include "tst_lineinfo.moc"
