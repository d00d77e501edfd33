/*
 * Drives the loss archive window through its own widgets and then checks what it showed, listed
 * and left on disk. A test prepares arxivpot.xml in a temporary folder, opens CDlgArxiv, ticks
 * period rows and presses buttons; a DialogRecorder collects the boxes and feeds queued answers to
 * the questions. The order matters: the file, pYear and the recorder must be in place before the
 * window is built, because the window reads the archive and may raise a box while it opens. The
 * globals pYear and OS and the SafeFile hook outlive a test, so init() resets them. The helpers at
 * the top build small archives and reduce the table, the window's records and the file to short
 * lists that can be compared at once; one test near the end skips the window and checks
 * sumMarkedRows against a plain model.
 */
#include "arxivkinds.h"
#include "cdlgarxiv.h"
#include "lossarchive.h"
#include "listpick.h"
#include "safefile.h"
#include "testsupport.h"
#include "vocabulary.h"
#include "xlsxbook.h"

#include <QFile>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStyleOptionViewItem>
#include <QtTest>

namespace {

// Holds five records the window lists, 0/2024/0 1/2024/0 12/2024/0 0/2024/2 0/2023/0 as
// period/year/type, plus one without rows that it does not. Many expected values below are tied to
// these figures, so a change to the fixture shifts them.
const QString fixture = QStringLiteral("results/arxivpot.xml");

// The caption for method 0 is also the base name of the page under html and of the workbook, so it
// finds the output only while the method combo stands at index 0.
QString title0()
{
    return "Расчет потерь электроэнергии " + TaskDescr[0] + " (Архив)";
}

// Rows of the period table that can be ticked.
QList<int> tickable(CDlgArxiv& w)
{
    // The list doubles as a consistency check: a table whose two cells disagree gives -1 or -2
    // instead of row numbers, which no expected list contains, so the comparison in the calling
    // test fails.
    QList<int> out;
    for (int r = 0; r < w.tableWidget->rowCount(); ++r) {
        const Qt::ItemFlags box = w.tableWidget->item(r, 1)->flags();
        const Qt::ItemFlags name = w.tableWidget->item(r, 0)->flags();
        // The flags are compared whole, not bit by bit: a box that is also selectable or editable
        // does not count as tickable and falls through to the -2 branch.
        if (box == (Qt::ItemIsEnabled | Qt::ItemIsUserCheckable)) {
            if (name != Qt::ItemIsEnabled)
                return {-1};
            out << r;
        } else if (box != Qt::NoItemFlags || name != Qt::NoItemFlags) {
            // A row that cannot be ticked must have both cells without flags; a half disabled row
            // is reported, not skipped.
            return {-2};
        }
    }
    return out;
}

// Sets the state on the item directly, so it works on a hidden window and on a row whose flags
// forbid ticking. It adds to the ticks already there; a test that needs fewer has to untick the
// row itself.
void tick(CDlgArxiv& w, std::initializer_list<int> rows)
{
    for (int r : rows)
        w.tableWidget->item(r, 1)->setCheckState(Qt::Checked);
}

// Counts over the whole table, disabled rows included, so a tick left behind on a row that the
// filter has switched off is still seen.
int ticked(CDlgArxiv& w)
{
    int n = 0;
    for (int r = 0; r < w.tableWidget->rowCount(); ++r)
        n += w.tableWidget->item(r, 1)->checkState() == Qt::Checked;
    return n;
}

// Ticks or unticks a row with a click on its box, as the user does.
void clickTick(CDlgArxiv& w, int row)
{
    QTableWidgetItem* box = w.tableWidget->item(row, 1);
    // visualItemRect answers in viewport coordinates, so a row scrolled out of view would give a
    // point where no click can land.
    w.tableWidget->scrollToItem(box);
    QStyleOptionViewItem opt;
    opt.initFrom(w.tableWidget);
    opt.rect = w.tableWidget->visualItemRect(box);
    // The style leaves room for a check box only when the option says there is one; without this
    // feature the rectangle asked for below would not be that of the box.
    opt.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect at = w.tableWidget->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator,
                                                           &opt, w.tableWidget);
    const Qt::CheckState before = box->checkState();
    // Item views take mouse events on their viewport; a click sent to the table widget itself
    // would miss the item.
    QTest::mouseClick(w.tableWidget->viewport(), Qt::LeftButton, Qt::NoModifier, at.center());
    // Comparing with the state before lets the same helper tick and untick. A failure here returns
    // from the helper only: the test is marked failed but its next lines still run.
    QVERIFY(box->checkState() != before);
}

// Rows shown greyed.
QList<int> greyRows(CDlgArxiv& w)
{
    QList<int> out;
    // A foreground that was never set is a brush of style NoBrush, so the style is tested beside
    // the colour and a grey that would not be painted is not counted.
    for (int r = 0; r < w.tableWidget->rowCount(); ++r)
        if (w.tableWidget->item(r, 0)->foreground().color() == QColor(Qt::gray)
            && w.tableWidget->item(r, 0)->foreground().style() != Qt::NoBrush)
            out << r;
    return out;
}

// The readable records of the file as period/year/type:pot_lin.
QString readableInFile(const TestWorkDir& wd)
{
    // Parses the file again, so it shows what is on disk and not what the window believes. Only
    // the first row's pot_lin is printed, which means a readable record must have at least one
    // row. An archive of January 2025 and December 2024 gives "0/2025/0:1 11/2024/0:8".
    QStringList out;
    for (const RaionPoter& r : ReadArxivXML(wd.file("arxivpot.xml")))
        if (!r.unreadable)
            out << QString("%1/%2/%3:%4").arg(r.period).arg(r.year).arg(r.type).arg(r.rows[0][3]);
    return out.join(' ');
}

QString keys(const CDlgArxiv& w)
{
    // Follows the order of the window's list, which is that of the file, and prints greyed records
    // too; readableInFile() is the counterpart that leaves the unreadable ones out.
    QStringList out;
    for (const RaionPot& r : w.records())
        out << QString("%1/%2/%3").arg(r.period).arg(r.year).arg(r.type);
    return out.join(' ');
}

QByteArray archive(const QString& records)
{
    // The bytes must be UTF-8 as the declaration says, since records carry Cyrillic names. The
    // text ends in a 12 byte closing tag and line break, which damagedArchiveIsNeverRewritten
    // counts on when it cuts the end off.
    return ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ArxivPot created=\"01.01.2024 00:00:00\" "
            "modeling_authority=\"TARNO\">\n" + records + "</ArxivPot>\n").toUtf8();
}

// Periods count from 0 for January to 11 for December, with 12 for the whole year. The rows are
// put in last, so a percent sign in them cannot be taken for a place still to be filled. Empty
// rows make a record the window does not list.
QString record(int period, int year, int type, const QString& rows)
{
    return QString("<PoteriEn period=\"%1\" year=\"%2\" type=\"%3\">%4</PoteriEn>\n")
        .arg(period).arg(year).arg(type).arg(rows);
}

// The id is the same in each row, so rows built here differ by voltage class and name. Values are
// inserted unescaped: a name with an ampersand or angle bracket would break the document.
QString row(const QString& name, const QString& unom, double lin)
{
    return QString("<RaionU name=\"%1\" id=\"x\" unom=\"%2\" pot_lin=\"%3\"/>").arg(name, unom).arg(lin);
}

} // namespace

// Qt Test runs the private slots as tests, and a slot with the suffix _data supplies the rows for
// the slot of the same name. init() is run again before each of those rows, so rows cannot
// influence one another through the globals.
class TestArxiv : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // Tests that install a hook do not take it off again. Left in place, it would make writes
        // of pages, workbooks or the archive fail in the tests that follow.
        SafeFile::setFailHook(nullptr);
        // The year box starts from this global, and several tests set another year; the fixture's
        // periods show only while 2024 is selected.
        pYear = "2024";
        OS = "UNIX";
    }
    void formAndFilter();
    void missingArchive();
    void emptyArchive();
    void damageInTheMiddleSaid();
    void yearFromMainWindow_data();
    void yearFromMainWindow();
    void reportSumsTickedPeriods();
    void reportOfOneRecord();
    void rowsMatchedByKey();
    void recordsOfOtherRowsSummedByKey_data();
    void recordsOfOtherRowsSummedByKey();
    void cutRecordNamedNeverSummed();
    void summedOrderAsPlainList();
    void queuedClicksRunOnce_data();
    void queuedClicksRunOnce();
    void busySignUntilViewerShown();
    void nothingTickedNothingWritten();
    void unwritablePageIsNotShown();
    void deleteTickedPeriods();
    void declinedDeletionChangesNothing();
    void eraseYearOfEveryMethod();
    void unreadableCellNamedNeverSummed_data();
    void unreadableCellNamedNeverSummed();
    void otherAttributeNamedStillSummed();
    void eraseTakesUnreadableRecords();
    void unreadableShownSummedNeverDeletedAlone_data();
    void unreadableShownSummedNeverDeletedAlone();
    void eraseYearOfUnreadable_data();
    void eraseYearOfUnreadable();
    void yearOutsideTheBoxListedBelow();
    void foreignFileShowsNothingNeverRewritten();
    void deletionKeepsRecordsAddedMeanwhile();
    void damagedArchiveIsNeverRewritten();
    void failedRewriteKeepsFileAndList();
    void workbookSheets();
    void workbookOfTwoRecords();
    void failedWorkbookKeepsOldOne();
};

void TestArxiv::formAndFilter()
{
    TestWorkDir wd;
    wd.copyFixture(fixture, "arxivpot.xml");
    QDir(wd.path()).mkdir("html");
    // Created before the window so that a box raised while the archive is being read is recorded
    // too.
    DialogRecorder rec;
    CDlgArxiv w(nullptr);
    QCOMPARE(w.windowTitle(), QString("Архив потерь"));
    // The window deletes itself when closed. That is why tests that call close() create it with
    // new, while a window on the stack is never closed but simply goes out of scope.
    QVERIFY(w.testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(w.MetodCombo->count(), 7);
    QCOMPARE(w.MetodCombo->itemText(6), TaskDescr[6]);
    // Twelve months and the closing row for the whole year, which has index 12 just like the
    // period number of its records.
    QCOMPARE(w.tableWidget->rowCount(), 13);
    QCOMPARE(w.tableWidget->item(12, 0)->text(), QString("Год"));
    QVERIFY(w.tableWidget->verticalHeader()->isHidden());
    QCOMPARE(w.spinBox->value(), 2024);
    QCOMPARE(rec.count(), 0);
    // The record without rows is not listed.
    QCOMPARE(keys(w), QString("0/2024/0 1/2024/0 12/2024/0 0/2024/2 0/2023/0"));
    // The missing total of no-load losses shows those of the transformers.
    QCOMPARE(w.records()[1].rows[0][9], QString("1.5"));
    QCOMPARE(w.records()[0].rows[0][9], QString("2"));

    // Method 0 of 2024 has January, February and the year. Method 2 has January alone and method 1
    // nothing, so the next checks show that the rows follow the method as well as the year.
    QCOMPARE(tickable(w), (QList<int>{0, 1, 12}));
    w.MetodCombo->setCurrentIndex(2);
    QCOMPARE(tickable(w), (QList<int>{0}));
    w.MetodCombo->setCurrentIndex(1);
    QCOMPARE(tickable(w), QList<int>());
    w.MetodCombo->setCurrentIndex(0);
    tick(w, {0, 12});
    // Changing the year must drop the ticks: January exists in 2023 too, and a tick carried over
    // would select a record the user never chose.
    w.spinBox->setValue(2023);
    QCOMPARE(tickable(w), (QList<int>{0}));
    QCOMPARE(ticked(w), 0);
}

void TestArxiv::missingArchive()
{
    TestWorkDir wd;
    DialogRecorder rec;
    CDlgArxiv w(nullptr);
    // No file yet is an ordinary state and opens without a box, unlike a file of 0 bytes, which
    // emptyArchive expects to be announced.
    QCOMPARE(rec.count(), 0);
    QCOMPARE(tickable(w), QList<int>());
    w.DelButton->click();
    w.DelArxiv->click();
    // Neither button asks for confirmation here: with nothing selected the warning comes at once,
    // so no answer is queued.
    QCOMPARE(rec.texts(), (QStringList{"Не выбраны данные для удаления",
                                       "Нет данных для удаления за выбранный год"}));
    QCOMPARE(rec.titles(), (QStringList{"Предупреждение", "Предупреждение"}));
    QVERIFY(!wd.exists("arxivpot.xml"));
}

// A file of 0 bytes is an archive without records: the window says so
// once and lists nothing; deleting finds nothing and leaves the file alone.
void TestArxiv::emptyArchive()
{
    TestWorkDir wd;
    wd.write("arxivpot.xml", QByteArray());
    DialogRecorder rec;
    auto* w = new CDlgArxiv(nullptr);
    // The real clicks and keys below need a shown, active window. Showing it must not raise the
    // box of the constructor a second time.
    QVERIFY(showActive(w));
    QCOMPARE(rec.texts(), QStringList{"Архив потерь пуст"});
    QCOMPARE(tickable(*w), QList<int>());
    QTest::mouseClick(w->spinBox, Qt::LeftButton);
    // The click gives the year box the focus; Down then lowers 2024 to 2023. Filtering again must
    // not bring the box about the empty archive back, which the full list of texts below confirms.
    QTest::keyClick(w->spinBox, Qt::Key_Down);
    QCOMPARE(w->spinBox->value(), 2023);
    QTest::mouseClick(w->DelButton, Qt::LeftButton);
    QTest::mouseClick(w->DelArxiv, Qt::LeftButton);
    QCOMPARE(rec.texts(), (QStringList{"Архив потерь пуст", "Не выбраны данные для удаления",
                                       "Нет данных для удаления за выбранный год"}));
    QCOMPARE(wd.read("arxivpot.xml"), QByteArray());
    w->close();
}

// A damage between whole records: those before it are listed, the cut one
// is named, and the box says that what follows the damage is not shown.
void TestArxiv::damageInTheMiddleSaid()
{
    TestWorkDir wd;
    const QString jan = record(0, 2024, 0, row("A", "0", 1));
    const QString feb = record(1, 2024, 0, row("B", "0", 2));
    const QString after = record(2, 2024, 0, row("C", "0", 3)) + record(12, 2024, 0, row("D", "0", 4))
                          + record(0, 2024, 2, row("E", "0", 5));
    QString broken = feb;
    // The stray bracket sits in the row's tag, after the heading of the record has ended. Period,
    // year and method have been read by then, so the box can still name February 2024, while
    // parsing cannot go on.
    broken.replace("name=\"B\"", "name=\"B\" <");
    wd.write("arxivpot.xml", archive(jan + broken + after));
    DialogRecorder rec;
    auto* w = new CDlgArxiv(nullptr);
    QVERIFY(showActive(w));
    QCOMPARE(rec.texts(), QStringList{"Файл поврежден -" + wd.file("arxivpot.xml")
                                      + "\nНе показаны неполные записи: Февраль 2024 г. ("
                                      + TaskDescr[0] + ")"
                                      + "\nЗаписи архива после поврежденного места не показаны"});
    // The three records after the damage are well formed, yet not one of them is listed: reading
    // stops at the first error and does not look for a place to resume.
    QCOMPARE(keys(*w), QString("0/2024/0"));
    QCOMPARE(tickable(*w), QList<int>{0});
    w->close();
}

void TestArxiv::yearFromMainWindow_data()
{
    QTest::addColumn<QString>("year");
    QTest::addColumn<int>("shown");
    QTest::addColumn<QList<int>>("rows");
    // The box runs from 2000 to 2050. A year inside is taken as it is, "2100" is held at 2050, and
    // text that is no number ends at 2000.
    QTest::newRow("2023") << "2023" << 2023 << QList<int>{0};
    QTest::newRow("empty") << "" << 2000 << QList<int>();
    QTest::newRow("text") << "abc" << 2000 << QList<int>();
    QTest::newRow("beyond") << "2100" << 2050 << QList<int>();
}

void TestArxiv::yearFromMainWindow()
{
    QFETCH(QString, year);
    QFETCH(int, shown);
    QFETCH(QList<int>, rows);
    TestWorkDir wd;
    wd.copyFixture(fixture, "arxivpot.xml");
    QDir(wd.path()).mkdir("html");
    // Moves the January record of method 2 to the year 2000 and method 1. The rows that land on
    // 2000 thus have a record for that year, but of another method, and must still show nothing
    // tickable.
    wd.write("arxivpot.xml", wd.read("arxivpot.xml").replace("year=\"2024\" type=\"2\"",
                                                             "year=\"2000\" type=\"1\""));
    DialogRecorder rec;
    pYear = year;
    CDlgArxiv w(nullptr);
    QCOMPARE(w.spinBox->value(), shown);
    QCOMPARE(tickable(w), rows);
}

void TestArxiv::reportSumsTickedPeriods()
{
    TestWorkDir wd;
    wd.copyFixture(fixture, "arxivpot.xml");
    QDir(wd.path()).mkdir("html");
    DialogRecorder rec;
    CDlgArxiv w(nullptr);
    tick(w, {0, 1});
    w.ShowButton->click();
    QCOMPARE(rec.count("report"), 1);
    // The recorder keeps the caption the viewer was opened with, which has to match the name of
    // the page read further down.
    QCOMPARE(rec.dialogs.last().text, title0());

    // Sums worked out by hand from the fixture; "" counts as 0.
    const ShablonTable& t = w.workTable();
    // The work table is twice as long as the list of sums: two summed rows make 4 here, three make
    // 6 in rowsMatchedByKey. The sums come first, so t[0] and t[1] are the two rows of the
    // fixture.
    QCOMPARE(t.size(), 4);
    // Columns are added one by one, and a derived column is not worked out again from its parts.
    // The seventh value is 3.500, January's 2 plus the 1.5 that February takes from its
    // transformers because its own total is missing.
    QCOMPARE(t[0].mid(3), (QStringList{"15.000", "3.000", "18.000", "3.000", "0.000", "0.750",
                                       "3.500", "21.750", "750.000", "400.000", "95.250"}));
    QCOMPARE(t[1].mid(0, 3), (QStringList{"Всего по сети", "itog", "0"}));
    QCOMPARE(t[1].mid(3), (QStringList{"30.000", "7.000", "37.000", "6.000", "1.500", "0.500",
                                       "8.000", "45.000", "1600.000", "1400.000", "155.000"}));

    const QString page = QString::fromUtf8(wd.read("html/" + title0() + ".html"));
    // The ticked periods are joined by colons in row order and the year comes last.
    QVERIFY(page.contains("Расчетный период: Январь:Февраль:2024 года"));
    QVERIFY(page.contains("<th rowspan=\"3\"><br>Район, напряжение</th>"
                          "<th colspan=\"8\">Потери электроэнергии, тыс. кВтч / %</th>"));
    QVERIFY(page.contains("<th>в транс-<br>форматорах</th><th>в изоляции<br>кабельных<br>линий</th>"
                          "<th>на корону</th><th>cуммарные</th>\n</tr>\n<tr BGCOLOR = '#FFFFFF'>"));
    // The district name is escaped; only the total row is bold.
    QVERIFY(page.contains("<tr BGCOLOR = '#FFFFFF'><td align='center'>Северный &amp; &lt;Южный&gt; "
                          "- 110 кВ</span></p>\n<td align='center'>15.000</span></p>\n"));
    QVERIFY(page.contains("<tr BGCOLOR = '#FFFFFF'><td align='center'><span style=\" font-weight:600; "
                          "\">Всего по сети</span></p>\n<td align='center'><span style=\" "
                          "font-weight:600; \">30.000</span></p>\n"));
    QVERIFY(page.contains("155.000</span></p>\n</tr>\n</table>\n</body>"));
    // One bold mark for the caption and one for each of the 11 values of the total row; more would
    // mean that a district row was taken for a total.
    QCOMPARE(page.count("font-weight:600"), 12);

    // Showing again gives the same page.
    const QByteArray first = wd.read("html/" + title0() + ".html");
    // A second run has to start from empty sums. Added onto the first ones, the 15.000 above would
    // turn into 30.000 and the page would differ.
    w.ShowButton->click();
    QCOMPARE(wd.read("html/" + title0() + ".html"), first);
}

void TestArxiv::reportOfOneRecord()
{
    TestWorkDir wd;
    wd.copyFixture(fixture, "arxivpot.xml");
    QDir(wd.path()).mkdir("html");
    DialogRecorder rec;
    CDlgArxiv w(nullptr);
    // The row for the whole year stands alone here: its record holds its own figures and is not
    // the sum of the months.
    tick(w, {12});
    w.ShowButton->click();
    const QString page = QString::fromUtf8(wd.read("html/" + title0() + ".html"));
    QVERIFY(page.contains("Расчетный период: Год:2024 года"));
    QCOMPARE(w.workTable()[0].mid(3, 3), (QStringList{"300.000", "60.000", "360.000"}));
    // "0.0" is not the exact "0" of a total row.
    QVERIFY(!page.contains("font-weight:600"));
}

void TestArxiv::rowsMatchedByKey()
{
    TestWorkDir wd;
    QDir(wd.path()).mkdir("html");
    DialogRecorder rec;
    // The values are powers of two, so a wrong sum tells which rows went into it: 49 can only be 1
    // + 16 + 32. The second record has its rows in another order and lacks C, and February occurs
    // twice.
    wd.write("arxivpot.xml",
             archive(record(0, 2024, 0, row("A", "10", 1) + row("B", "0", 2) + row("C", "6", 4)) +
                     record(1, 2024, 0, row("B", "0", 8) + row("A", "10", 16)) +
                     record(1, 2024, 0, row("A", "10", 32))));
    CDlgArxiv w(nullptr);
    QVERIFY(showActive(&w));
    tick(w, {0, 1});
    w.ShowButton->click();
    // Three keys of three records, each summed over the records holding it,
    // in the order of the first record.
    const ShablonTable& t = w.workTable();
    // Row C is found in one record and still gets its own sum; a missing row counts as nothing and
    // does not drop the key.
    QCOMPARE(t.size(), 6);
    QCOMPARE(t[0].mid(0, 4), (QStringList{"A", "x", "10", "49.000"})); // 1 + 16 + 32
    QCOMPARE(t[1].mid(0, 4), (QStringList{"B", "x", "0", "10.000"}));  // 2 + 8
    QCOMPARE(t[2].mid(0, 4), (QStringList{"C", "x", "6", "4.000"}));
    const QString page = QString::fromUtf8(wd.read("html/" + title0() + ".html"));
    QCOMPARE(page.count("<tr BGCOLOR"), 3);
    // A period with two records is named twice.
    QVERIFY(page.contains("Расчетный период: Январь:Февраль:Февраль:2024 года"));
}

void TestArxiv::recordsOfOtherRowsSummedByKey_data()
{
    QTest::addColumn<QString>("button");
    // The strings are object names, looked up with findChild, so renaming a button in the form
    // breaks these rows.
    QTest::newRow("report page") << "ShowButton";
    QTest::newRow("workbook") << "ShowExcel";
}

// January has no 35 kV rows and no additional losses; February has both.
// Sums by hand from the fixture.
void TestArxiv::recordsOfOtherRowsSummedByKey()
{
    QFETCH(QString, button);
    TestWorkDir wd;
    // This archive also ends in a damaged March record, so the window opens with a warning; the
    // two whole months before it stay usable.
    wd.copyFixture("results/arxivpot_cut.xml", "arxivpot.xml");
    QDir(wd.path()).mkdir("html");
    DialogRecorder rec;
    CDlgArxiv w(nullptr);
    QVERIFY(showActive(&w));
    tick(w, {0, 1});
    clickButton(w.findChild<QPushButton*>(button));
    // The order is part of the expectation: the 35 kV rows known to February alone must stand
    // between the rows they follow there, not at the end. The totals fit their parts, 30.001 +
    // 64.001 = 94.002 and 94.002 + 1.000 = 95.002.
    const QList<QPair<QString, QString>> expected = {
        {"Северный РЭС-до 20 кВ", "30.001"},
        {"Северный РЭС-35 кВ", "64.001"},
        {"Всего по району", "94.002"},
        {"Вся сеть-до 20 кВ", "30.001"},
        {"Вся сеть-35 кВ", "64.001"},
        {"Дополнительные потери", "1.000"},
        {"Всего по сети", "95.002"},
        {"Поступление от балансирующих узлов", "0.000"},
    };
    if (button == "ShowButton") {
        const QString page = QString::fromUtf8(wd.read("html/" + title0() + ".html"));
        QCOMPARE(page.count("<tr BGCOLOR"), expected.size());
        int at = 0;
        for (const auto& e : expected) {
            // Each search starts where the last caption was found, so captions in another order
            // fail even when all of them are on the page.
            at = page.indexOf(e.first + "</span></p>\n", at);
            QVERIFY2(at >= 0, qPrintable(e.first));
            // The text is cut at the end of the table row; otherwise the same number in a later
            // row would satisfy the check.
            QVERIFY2(page.mid(at).section("</tr>", 0, 0).contains(">" + e.second + "</span>"),
                     qPrintable(e.first));
        }
        QVERIFY(page.contains(">300.000</span>"));
    } else {
        XlsxReader book;
        QVERIFY(book.open(wd.file(title0() + ".xlsx")));
        XlsxSheet reports;
        QVERIFY(book.readSheet(1, reports));
        for (int j = 0; j < expected.size(); ++j) {
            // Rows 1 to 9 of a sheet are the heading, so data begins at row 10, with the caption
            // in column 2 and the first value in column 3.
            QCOMPARE(reports.text(10 + j, 2), expected[j].first);
            // The last row is left out: its first value is compared on the page only, and for the
            // workbook its figure in column 11 is checked below.
            if (j + 1 < expected.size())
                QCOMPARE(reports.text(10 + j, 3), expected[j].second);
        }
        QCOMPARE(reports.text(17, 11), QString("300.000"));
        // Eight rows from row 10 end at 17, so row 18 must be empty.
        QCOMPARE(reports.text(18, 2), QString());
    }
}

void TestArxiv::cutRecordNamedNeverSummed()
{
    TestWorkDir wd;
    wd.copyFixture("results/arxivpot_cut.xml", "arxivpot.xml");
    QDir(wd.path()).mkdir("html");
    DialogRecorder rec;
    // The box comes from the constructor; nothing has been shown or clicked yet.
    CDlgArxiv w(nullptr);
    // The box names the record left out; only the whole ones are listed.
    QCOMPARE(rec.texts(), QStringList{"Файл поврежден -" + wd.file("arxivpot.xml")
                                      + "\nНе показаны неполные записи: Март 2024 г. ("
                                      + TaskDescr[0] + ")"
                                      + "\nЗаписи архива после поврежденного места не показаны"});
    QCOMPARE(rec.titles(), QStringList{"Предупреждение"});
    QCOMPARE(keys(w), QString("0/2024/0 1/2024/0"));
    QCOMPARE(tickable(w), (QList<int>{0, 1}));
    QVERIFY(showActive(&w));
    // Even ticked by force, March has no record to add.
    w.tableWidget->item(2, 1)->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    // tick() ignores flags, so March is really selected here along with February.
    tick(w, {1, 2});
    w.ShowButton->click();
    const QString page = QString::fromUtf8(wd.read("html/" + title0() + ".html"));
    // The heading names the periods of the records that were added, not the ticked rows, so March
    // must be missing from it.
    QVERIFY(page.contains("Расчетный период: Февраль:2024 года"));
    QVERIFY(page.contains(">85.001</span>"));
    QVERIFY(!page.contains(">30.000<"));
}

void TestArxiv::nothingTickedNothingWritten()
{
    TestWorkDir wd;
    wd.copyFixture(fixture, "arxivpot.xml");
    QDir(wd.path()).mkdir("html");
    DialogRecorder rec;
    CDlgArxiv w(nullptr);
    w.ShowButton->click();
    w.ShowExcel->click();
    // Both outputs stop at the check for a selection, before a file is created or a viewer opened.
    QCOMPARE(rec.texts(), (QStringList{"Не выбраны данные для вывода", "Не выбраны данные для вывода"}));
    QCOMPARE(rec.count("report"), 0);
    QVERIFY(!wd.exists("html/" + title0() + ".html"));
    QVERIFY(!wd.exists(title0() + ".xlsx"));
}

void TestArxiv::unwritablePageIsNotShown()
{
    TestWorkDir wd;
    wd.copyFixture(fixture, "arxivpot.xml");
    wd.write("html/" + title0() + ".html", "older page");
    DialogRecorder rec;
    CDlgArxiv w(nullptr);
    // The hook is asked with the path of the file about to be written, and true makes that write
    // fail. Matching the ending lets other files be written normally.
    SafeFile::setFailHook([](const QString& p) { return p.endsWith(".html"); });
    tick(w, {0});
    w.ShowButton->click();
    QCOMPARE(rec.texts(), QStringList{"Невозможно создать файл -" + wd.file("html/" + title0() + ".html")});
    QCOMPARE(rec.count("report"), 0);
    // The previous page must survive a failed write whole, and no viewer may open on it, as it
    // would show old figures under the new selection.
    QCOMPARE(wd.read("html/" + title0() + ".html"), QByteArray("older page"));
}

void TestArxiv::deleteTickedPeriods()
{
    TestWorkDir wd;
    DialogRecorder rec;
    // Two records of February: both go.
    wd.write("arxivpot.xml", archive(record(0, 2024, 0, row("A", "0", 1)) +
                                     record(1, 2024, 0, row("A", "0", 2)) +
                                     record(1, 2024, 0, row("A", "0", 3)) +
                                     record(1, 2024, 1, row("A", "0", 4)) +
                                     record(5, 2024, 0, QString())));
    CDlgArxiv w(nullptr);
    tick(w, {1});
    // Answers are used up in the order they were queued, one for each question, so this one must
    // be in place before the slot runs.
    rec.buttons << Dialogs::Yes;
    // The slot returns false when the records were deleted and true when nothing was changed, be
    // it because of a refusal, a damaged file or a failed write; the tests below rely on the same
    // meaning.
    QCOMPARE(w.slot_delRow(), false);
    QCOMPARE(rec.texts(), (QStringList{"Удалить выбранные данные?", "Данные удалены из архива"}));
    QCOMPARE(rec.titles(), (QStringList{"Предупреждение", "Предупреждение"}));
    QCOMPARE(rec.dialogs[0].defaultButton, int(Dialogs::No));
    // One ticked row stands for the records of that period, year and method: both of method 0 go,
    // while February of method 1 stays because the filter never selected it.
    QCOMPARE(keys(w), QString("0/2024/0 1/2024/1"));
    QCOMPARE(tickable(w), (QList<int>{0}));
    QCOMPARE(ticked(w), 0);
    // The marks choose what is summed and what is deleted. One left over would silently join the
    // next action.
    for (const RaionPot& r : w.records())
        QVERIFY(!r.marked);

    ArxivRead status;
    const QVector<RaionPoter> file = ReadArxivXML(wd.file("arxivpot.xml"), &status);
    QCOMPARE(status, ArxivRead::Ok);
    // Five records were written: two were deleted, the one without rows was dropped, so two
    // remain.
    QCOMPARE(file.size(), 2);
    QCOMPARE(file[1].type, 1);
    QCOMPARE(file[1].rows[0][3], QString("4"));
    // The record without rows is gone with the rewrite.
    QVERIFY(!wd.read("arxivpot.xml").contains("period=\"5\""));
    QVERIFY(wd.read("arxivpot.xml").contains("<ArxivPot created="));
}

void TestArxiv::declinedDeletionChangesNothing()
{
    TestWorkDir wd;
    wd.copyFixture(fixture, "arxivpot.xml");
    QDir(wd.path()).mkdir("html");
    const QByteArray before = wd.read("arxivpot.xml");
    DialogRecorder rec;
    CDlgArxiv w(nullptr);
    tick(w, {0});
    rec.buttons << Dialogs::No;
    // Once through the slot for its return value, once through the other button, since both
    // deletions ask their own question.
    QCOMPARE(w.slot_delRow(), true);
    rec.buttons << Dialogs::No;
    w.DelArxiv->click();
    QCOMPARE(rec.texts(), (QStringList{"Удалить выбранные данные?", "Удалить данные за выбранный год?"}));
    QCOMPARE(wd.read("arxivpot.xml"), before);
    for (const RaionPot& r : w.records())
        QVERIFY(!r.marked);
    // A later deletion removes only what it selects itself.
    w.tableWidget->item(0, 1)->setCheckState(Qt::Unchecked);
    // January is unticked and the year ticked. Had the declined deletion or the declined clearing
    // left marks, January or the whole of 2024 would go now as well.
    tick(w, {12});
    rec.buttons << Dialogs::Yes;
    w.DelButton->click();
    QCOMPARE(keys(w), QString("0/2024/0 1/2024/0 0/2024/2 0/2023/0"));
}

void TestArxiv::eraseYearOfEveryMethod()
{
    TestWorkDir wd;
    wd.copyFixture(fixture, "arxivpot.xml");
    QDir(wd.path()).mkdir("html");
    DialogRecorder rec;
    CDlgArxiv w(nullptr);
    rec.buttons << Dialogs::Yes;
    w.DelArxiv->click();
    QCOMPARE(rec.texts(), (QStringList{"Удалить данные за выбранный год?", "Данные удалены из архива"}));
    // The combo stands at method 0, but the January record of method 2 goes too: clearing looks at
    // the year and ignores the filter. Only 2023 is left, so nothing can be ticked while the box
    // still shows 2024.
    QCOMPARE(keys(w), QString("0/2023/0"));
    QCOMPARE(ReadArxivXML(wd.file("arxivpot.xml")).size(), 1);
    QCOMPARE(tickable(w), QList<int>());
}

void TestArxiv::deletionKeepsRecordsAddedMeanwhile()
{
    TestWorkDir wd;
    wd.copyFixture(fixture, "arxivpot.xml");
    QDir(wd.path()).mkdir("html");
    DialogRecorder rec;
    CDlgArxiv w(nullptr);
    // The main window archives March while the window is open.
    QByteArray grown = wd.read("arxivpot.xml");
    // The window has already read the file, so its own list knows nothing of March. A deletion
    // that wrote that list back would lose the record.
    grown.replace("</ArxivPot>", record(2, 2024, 0, row("Март", "0", 7)).toUtf8() + "</ArxivPot>");
    wd.write("arxivpot.xml", grown);
    tick(w, {1});
    rec.buttons << Dialogs::Yes;
    w.DelButton->click();
    // The removal is applied to the file as it is at that moment, and the list is then filled from
    // it: February is gone and March appears last, in its place in the file.
    QCOMPARE(keys(w), QString("0/2024/0 12/2024/0 0/2024/2 0/2023/0 2/2024/0"));
    QCOMPARE(tickable(w), (QList<int>{0, 2, 12}));
    QVERIFY(wd.read("arxivpot.xml").contains("name=\"Март\""));
}

void TestArxiv::damagedArchiveIsNeverRewritten()
{
    TestWorkDir wd;
    DialogRecorder rec;
    QByteArray cut = archive(record(0, 2024, 0, row("A", "0", 1)) + record(1, 2024, 0, row("B", "0", 2)));
    // The closing root tag and its line break take 12 bytes. The other 3 come off the end of the
    // second record's closing tag, so February is incomplete while January stays whole.
    cut.chop(15);
    wd.write("arxivpot.xml", cut);
    CDlgArxiv w(nullptr);
    QCOMPARE(rec.texts(), QStringList{"Файл поврежден -" + wd.file("arxivpot.xml")
                                      + "\nНе показаны неполные записи: Февраль 2024 г. ("
                                      + TaskDescr[0] + ")"
                                      + "\nЗаписи архива после поврежденного места не показаны"});
    // The whole record before the cut is listed.
    QCOMPARE(keys(w), QString("0/2024/0"));
    // Drops the warning of the opening, so that the list compared below holds only what the two
    // deletions say.
    rec.clear();
    tick(w, {0});
    rec.buttons << Dialogs::Yes;
    QCOMPARE(w.slot_delRow(), true);
    rec.buttons << Dialogs::Yes;
    w.DelArxiv->click();
    // The damage is reported after the question, as the file is read anew for the deletion.
    // January could be removed by itself, but a file rewritten from the readable part would lose
    // what is left of February.
    QCOMPARE(rec.texts(), (QStringList{"Удалить выбранные данные?",
                                       "Файл поврежден, архив не изменен -" + wd.file("arxivpot.xml"),
                                       "Удалить данные за выбранный год?",
                                       "Файл поврежден, архив не изменен -" + wd.file("arxivpot.xml")}));
    // Compared byte for byte with the cut document: even the broken tail must stay, as it may be
    // all that remains of the record.
    QCOMPARE(wd.read("arxivpot.xml"), cut);
    QCOMPARE(keys(w), QString("0/2024/0"));
}

void TestArxiv::failedRewriteKeepsFileAndList()
{
    TestWorkDir wd;
    wd.copyFixture(fixture, "arxivpot.xml");
    QDir(wd.path()).mkdir("html");
    const QByteArray before = wd.read("arxivpot.xml");
    DialogRecorder rec;
    CDlgArxiv w(nullptr);
    // Set after the window is open and matched to the archive's name, so that the rewrite of the
    // deletion fails and nothing else.
    SafeFile::setFailHook([](const QString& p) { return p.endsWith("arxivpot.xml"); });
    tick(w, {0});
    rec.buttons << Dialogs::Yes;
    QCOMPARE(w.slot_delRow(), true);
    QCOMPARE(rec.texts().last(), "Невозможно создать файл -" + wd.file("arxivpot.xml"));
    QCOMPARE(wd.read("arxivpot.xml"), before);
    // The list must go on matching the file. January may not vanish from the window while it is
    // still on disk, nor stay marked for the next attempt.
    QCOMPARE(keys(w), QString("0/2024/0 1/2024/0 12/2024/0 0/2024/2 0/2023/0"));
    for (const RaionPot& r : w.records())
        QVERIFY(!r.marked);
}

void TestArxiv::workbookSheets()
{
    TestWorkDir wd;
    wd.copyFixture(fixture, "arxivpot.xml");
    QDir(wd.path()).mkdir("html");
    DialogRecorder rec;
    CDlgArxiv w(nullptr);
    tick(w, {0});
    w.ShowExcel->click();
    const QString path = wd.file(title0() + ".xlsx");
    QCOMPARE(rec.texts(), QStringList{"Данные сохранены в файл " + path});
    QCOMPARE(rec.titles(), QStringList{"Информация"});

    XlsxReader book;
    QVERIFY2(book.open(path), qPrintable(book.errorString()));
    QCOMPARE(book.sheetNames(), (QStringList{"Сокращенная форма", "Форма для отчетов", "Полная форма"}));
    XlsxSheet s1, s2, s3;
    QVERIFY(book.readSheet(0, s1));
    QVERIFY(book.readSheet(1, s2));
    QVERIFY(book.readSheet(2, s3));
    // The three sheets share the same heading in rows 1 to 9 and differ in few captions, which are
    // checked one by one after the loop.
    for (const XlsxSheet* s : {&s1, &s2, &s3}) {
        QCOMPARE(s->text(1, 2), QString("Программа расчета потерь электроэнергии в радиальных сетях "
                                         "35-220 кВ Velmor"));
        QCOMPARE(s->text(3, 3), title0());
        QCOMPARE(s->text(4, 3), QString("Расчетный период: Январь:2024 года"));
        QCOMPARE(s->text(7, 2), QString("Район,"));
        QCOMPARE(s->text(8, 11), QString("в сеть,"));
        QCOMPARE(s->text(8, 10), QString("СУММАРНЫЕ"));
        QCOMPARE(s->text(9, 13), QString("тыс. кВтч"));
        QCOMPARE(s->text(6, 13), QString("Отпуск"));
    }
    QCOMPARE(s1.text(6, 8), QString("тыс. кВтч / %"));
    QCOMPARE(s2.text(6, 8), QString("тыс. кВтч"));
    QCOMPARE(s1.text(6, 5), QString("П О Т Е Р И"));
    QCOMPARE(s3.text(6, 4), QString("П О Т Е Р И"));
    QCOMPARE(s3.text(6, 9), QString("среднее/"));

    // Short form: values as text, then shares of the input (postup / 100).
    QCOMPARE(s1.text(10, 2), QString("Северный & <Южный> - 110 кВ"));
    QCOMPARE(s1.text(10, 3), QString("10.500"));
    // The short form stores its values as text, unlike the full form below, whose cells must be
    // real numbers.
    QVERIFY(!s1.cell(10, 3)->isNumber);
    QCOMPARE(s1.text(10, 13), QString("85.250"));
    // A share is the loss divided by a hundredth of the input. The total row has an input of 1000,
    // so 20 / 10 gives 2.00 %. The district has no insulation losses, and its share stays blank
    // instead of reading 0.00 %.
    const QStringList shareA = {"2.10 %", "0.45 %", "2.55 %", "0.30 %", "", "0.10 %", "0.40 %", "2.95 %"};
    const QStringList shareT = {"2.00 %", "0.50 %", "2.50 %", "0.30 %", "0.10 %", "0.05 %", "0.45 %", "2.95 %"};
    // Two sheet rows for each table row: values in 10 and 12, shares in 11 and 13. Shares exist
    // for the eight loss columns 3 to 10 only.
    for (int c = 3; c <= 10; ++c) {
        QCOMPARE(s1.text(11, c), shareA[c - 3]);
        QCOMPARE(s1.text(13, c), shareT[c - 3]);
    }
    QCOMPARE(s1.text(13, 11), QString());
    QCOMPARE(s1.text(12, 2), QString("Всего по сети"));
    // Nothing below the closing row, which holds only a border.
    QCOMPARE(s1.maxRow, 13);

    // The sheet for reports takes one row for each table row, so the total stands in row 11, where
    // the short form has it in 12.
    QCOMPARE(s2.text(11, 2), QString("Всего по сети"));
    QCOMPARE(s2.text(11, 12), QString("900.000"));
    QCOMPARE(s2.maxRow, 11);

    // Full form of the total row (rows 13 to 15): bounds worked out by hand.
    const double lo[8] = {17.84, 4.46, 22.774, 2.88, 0.86, 0.43, 4.302, 27.265};
    const double hi[8] = {22.16, 5.54, 27.226, 3.12, 1.14, 0.57, 4.698, 31.735};
    const double mid[11] = {20, 5, 25, 3, 1, 0.5, 4.5, 29.5, 1000, 900, 70.5};
    QCOMPARE(s3.text(14, 2), QString("Всего по сети"));
    QCOMPARE(s3.text(13, 2), QString());
    for (int c = 3; c <= 10; ++c) {
        QVERIFY(s3.cell(13, c)->isNumber);
        QCOMPARE(s3.cell(13, c)->number, lo[c - 3]);
        QCOMPARE(s3.cell(15, c)->number, hi[c - 3]);
    }
    // The middle row covers columns 3 to 13, the bounds stop at 10: the last three columns are not
    // losses and have no bounds, as the two empty cells below show.
    for (int c = 3; c <= 13; ++c)
        QCOMPARE(s3.cell(14, c)->number, mid[c - 3]);
    QCOMPARE(s3.text(13, 11), QString());
    QCOMPARE(s3.text(15, 13), QString());
    QCOMPARE(s3.maxRow, 15);

    // Exporting again replaces the workbook of the method.
    w.tableWidget->item(0, 1)->setCheckState(Qt::Unchecked);
    tick(w, {12});
    w.ShowExcel->click();
    XlsxReader again;
    QVERIFY(again.open(path));
    XlsxSheet s;
    QVERIFY(again.readSheet(1, s));
    QCOMPARE(s.text(4, 3), QString("Расчетный период: Год:2024 года"));
    QCOMPARE(s.text(10, 3), QString("300.000"));
    // The record of the whole year has a single row. If the old sheet had been written over
    // instead of replaced, its second row would still be there and the last row would be 11.
    QCOMPARE(s.maxRow, 10);
}

void TestArxiv::workbookOfTwoRecords()
{
    TestWorkDir wd;
    wd.copyFixture(fixture, "arxivpot.xml");
    QDir(wd.path()).mkdir("html");
    DialogRecorder rec;
    CDlgArxiv w(nullptr);
    tick(w, {0, 1});
    w.ShowExcel->click();
    XlsxReader book;
    QVERIFY(book.open(wd.file(title0() + ".xlsx")));
    XlsxSheet s1, s3;
    QVERIFY(book.readSheet(0, s1));
    QVERIFY(book.readSheet(2, s3));
    QCOMPARE(s1.text(10, 3), QString("15.000"));
    // 15 / 7.5 and 3 / 7.5; no insulation losses, no share.
    QCOMPARE(s1.text(11, 3), QString("2.00 %"));
    QCOMPARE(s1.text(11, 4), QString("0.40 %"));
    QCOMPARE(s1.text(11, 7), QString());
    // The sum of both months less its 10.8 percent: 15 - 1.62 = 13.38.
    QCOMPARE(s3.cell(10, 3)->number, 13.38);
    // January has 400 here and February an empty text, which counts as 0.
    QCOMPARE(s3.cell(11, 12)->number, 400.0);
}

void TestArxiv::failedWorkbookKeepsOldOne()
{
    TestWorkDir wd;
    wd.copyFixture(fixture, "arxivpot.xml");
    QDir(wd.path()).mkdir("html");
    wd.write(title0() + ".xlsx", "old workbook");
    DialogRecorder rec;
    CDlgArxiv w(nullptr);
    SafeFile::setFailHook([](const QString& p) { return p.endsWith(".xlsx"); });
    tick(w, {0});
    w.ShowExcel->click();
    QCOMPARE(rec.texts(), QStringList{"Невозможно создать файл -" + wd.file(title0() + ".xlsx")});
    // The text is no workbook at all, so its survival shows that the old file was neither opened
    // for change nor emptied before the failure.
    QCOMPARE(wd.read(title0() + ".xlsx"), QByteArray("old workbook"));
}

// The order of the summed rows, placed the plain way: a key new to the list
// goes right after the row that stood before it in its record.
static QStringList plainOrder(const QVector<RaionPot>& records)
{
    QStringList order;
    for (const RaionPot& r : records) {
        // Records that are not marked must not influence the order either, even if their rows
        // would have come first.
        if (!r.marked)
            continue;
        // Counted anew for each record: the first row of a key gets the suffix 0, the second 1, so
        // a repeated row is matched to the repeated row of another record and not added to the
        // first.
        QHash<QString, int> occurrence;
        // Minus one places a new key that opens its record at the head of the list, since it is
        // inserted at after + 1.
        int after = -1;
        for (const QStringList& row : r.rows) {
            QString key = row[ArxId] + "|" + row[ArxUnom];
            key += "|" + QString::number(occurrence[key]++);
            int at = order.indexOf(key);
            // With A, B in the list, a record A, C, B finds A at 0, inserts C at 1 and then finds
            // B at 2, giving A, C, B. Had C been appended, it would stand after B. The plain
            // search is slow but easy to trust as a model.
            if (at < 0)
                order.insert(at = after + 1, key);
            after = at;
        }
    }
    return order;
}

// Records of random districts in random orders, some rows missing from
// some records: the sums come in the plain list's order with the plain sums.
void TestArxiv::summedOrderAsPlainList()
{
    // A fixed seed gives the same records on each run, so a failure can be repeated.
    QRandomGenerator rnd(20261212);
    for (int run = 0; run < 40; ++run) {
        QVector<RaionPot> records(1 + int(rnd.bounded(5)));
        QHash<QString, double> expectedSum;
        for (RaionPot& r : records) {
            // About three records in four are marked, and a marked one may have no rows at all;
            // both cases must leave the order and the sums intact.
            r.marked = rnd.bounded(4) != 0;
            const int rows = int(rnd.bounded(12));
            for (int j = 0; j < rows; ++j) {
                QStringList row;
                for (int c = 0; c < ArxColumns; ++c)
                    row << "0";
                // Six ids and two classes make twelve keys for up to 11 rows, so repeats inside a
                // record and matches between records are both frequent.
                row[ArxId] = QString::number(rnd.bounded(6));
                row[ArxUnom] = rnd.bounded(2) ? "10" : "0";
                // Whole numbers add up exactly in a double, so the sums do not depend on the order
                // in which they are added.
                row[ArxPotLin] = QString::number(int(rnd.bounded(1000)));
                r.rows << row;
            }
            // A district and class met twice in a record is told apart by
            // its caption, here the count of its meetings.
            QHash<QString, int> seen;
            for (QStringList& row : r.rows)
                row[ArxName] = "o" + QString::number(seen[row[ArxId] + "|" + row[ArxUnom]]++);
        }
        const QStringList order = plainOrder(records);
        for (const RaionPot& r : records) {
            if (!r.marked)
                continue;
            QHash<QString, int> occurrence;
            for (const QStringList& row : r.rows) {
                QString key = row[ArxId] + "|" + row[ArxUnom];
                key += "|" + QString::number(occurrence[key]++);
                // The key is built just as in plainOrder, so the sums can be looked up by the
                // strings of the order list.
                expectedSum[key] += row[ArxPotLin].toDouble();
            }
        }
        ShablonTable table;
        // The loop below goes by the returned count of sums and not by the size of the table,
        // which may be larger.
        const int n = sumMarkedRows(records, table);
        QCOMPARE(n, order.size());
        for (int j = 0; j < n; ++j) {
            // Dropping the first letter of the caption turns "o1" into 1, the count of the
            // meeting, and rebuilds the key of the model.
            const QString key = table[j][ArxId] + "|" + table[j][ArxUnom] + "|" + table[j][ArxName].mid(1);
            QCOMPARE(key, order[j]);
            QCOMPARE(table[j][ArxPotLin], QString::number(expectedSum[key], 'f', 3));
        }
    }
}

void TestArxiv::queuedClicksRunOnce_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("kind");
    QTest::newRow("report page") << "ShowButton" << "report";
    // A finished workbook is announced by a message box, a finished page by the viewer, so each
    // button is counted by another kind of event.
    QTest::newRow("workbook") << "ShowExcel" << "box";
}

// A second click waiting behind the first while the page or workbook is
// made starts nothing.
void TestArxiv::queuedClicksRunOnce()
{
    QFETCH(QString, button);
    QFETCH(QString, kind);
    TestWorkDir wd;
    wd.copyFixture(fixture, "arxivpot.xml");
    QDir(wd.path()).mkdir("html");
    DialogRecorder rec;
    CDlgArxiv w(nullptr);
    QVERIFY(showActive(&w));
    tick(w, {0, 1});
    QPushButton* b = w.findChild<QPushButton*>(button);
    // Both clicks are queued before either is handled, so the second is already waiting while the
    // first one's work runs. Two direct clicks would run one after the other and rightly give two
    // reports.
    postClick(b);
    postClick(b);
    QCoreApplication::processEvents();
    QCOMPARE(rec.count(kind), 1);
}

// The wait cursor runs from the click until the page's viewer is open: no
// plain arrow between the page written and its viewer shown.
void TestArxiv::busySignUntilViewerShown()
{
    TestWorkDir wd;
    wd.copyFixture(fixture, "arxivpot.xml");
    QDir(wd.path()).mkdir("html");
    DialogRecorder rec;
    QList<bool> busy;
    // Called at the moment the viewer opens. The override cursor is null when none is set, so that
    // is checked before its shape.
    rec.onReport = [&busy](const QString&, bool) {
        const QCursor* c = QGuiApplication::overrideCursor();
        busy << (c && c->shape() == Qt::WaitCursor);
    };
    CDlgArxiv w(nullptr);
    QVERIFY(showActive(&w));
    tick(w, {0, 1});
    QTest::mouseClick(w.ShowButton, Qt::LeftButton);
    // A list of one true value says two things: the viewer opened once, and the wait cursor was
    // still on at that moment.
    QCOMPARE(busy, QList<bool>{true});
    // The cursor has to be given back after the viewer is open; an override left behind would
    // cover the whole application.
    QVERIFY(!QGuiApplication::overrideCursor());
}

void TestArxiv::unreadableCellNamedNeverSummed_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("line"); // empty: the comma is the point
    QTest::newRow("comma") << "400,0" << QString();
    QTest::newRow("text") << "abc"
                          << "Не число в файле arxivpot.xml: Февраль 2024 г. (" + TaskDescr[0] + "), строка 1, столбец p_sob = \"abc\"";
    QTest::newRow("nan") << "nan"
                         << "Не число в файле arxivpot.xml: Февраль 2024 г. (" + TaskDescr[0] + "), строка 1, столбец p_sob = \"nan\"";
    QTest::newRow("1e999") << "1e999"
                           << "Не число в файле arxivpot.xml: Февраль 2024 г. (" + TaskDescr[0] + "), строка 1, столбец p_sob = \"1e999\"";
}

// A record holding a number that is none is named once, not listed (so
// never summed), and kept in the file by a deletion of its year.
void TestArxiv::unreadableCellNamedNeverSummed()
{
    QFETCH(QString, text);
    QFETCH(QString, line);
    TestWorkDir wd;
    wd.copyFixture(fixture, "arxivpot.xml");
    QDir(wd.path()).mkdir("html");
    QByteArray doc = wd.read("arxivpot.xml");
    // The first empty p_sob of the fixture is the one in February's first row, as the expected
    // messages say. The 8 replaced below is the length of the attribute with its empty quotes.
    const int at = doc.indexOf("p_sob=\"\"");
    QVERIFY(at > 0);
    doc.replace(at, 8, "p_sob=\"" + text.toUtf8() + "\"");
    wd.write("arxivpot.xml", doc);
    DialogRecorder rec;
    CDlgArxiv w(nullptr);
    if (line.isEmpty()) {
        QCOMPARE(rec.count(), 0);
        QCOMPARE(keys(w), QString("0/2024/0 1/2024/0 12/2024/0 0/2024/2 0/2023/0"));
        tick(w, {0, 1});
        w.ShowButton->click();
        // A decimal comma is read as a point: January's 400 plus the 400,0 put in here is 800,
        // where the untouched fixture gives 400.
        QCOMPARE(w.workTable()[0].value(12), QString("800.000"));
        return;
    }
    QCOMPARE(rec.texts(), QStringList{line + "\nВсего ячеек, не читаемых как число: 1\n"
                                             "Записи, которые не удалось прочитать, показаны серым: "
                                             "их можно только удалить"});
    // Listed greyed, and it can be ticked.
    QCOMPARE(keys(w), QString("0/2024/0 1/2024/0 12/2024/0 0/2024/2 0/2023/0"));
    QCOMPARE(w.tableWidget->item(1, 0)->foreground().color(), QColor(Qt::gray));
    QVERIFY(w.tableWidget->item(1, 1)->flags() & Qt::ItemIsUserCheckable);
    // The readable neighbour must keep its default colour, so the grey marks the record and not
    // the whole table.
    QVERIFY(w.tableWidget->item(0, 0)->foreground().style() == Qt::NoBrush);
    // Never summed: January and February give January's report, and the
    // box names February by its period.
    tick(w, {0});
    w.ShowButton->click();
    // A copy is needed, since the next report fills the window's table anew.
    const ShablonTable january = w.workTable();
    rec.clear();
    tick(w, {0, 1});
    w.ShowButton->click();
    QCOMPARE(rec.texts().value(0), "Записи, которые не удалось прочитать, не показаны: Февраль "
                                   "2024 г. (" + TaskDescr[0] + ")");
    QCOMPARE(w.workTable(), january);
    // Deleted as any record.
    rec.clear();
    rec.buttons << Dialogs::Yes;
    // The ticks are still there after a report. January is unticked so that the deletion meets the
    // unreadable February alone.
    w.tableWidget->item(0, 1)->setCheckState(Qt::Unchecked);
    w.DelButton->click();
    QCOMPARE(rec.texts(), (QStringList{"Удалить выбранные данные?", "Данные удалены из архива"}));
    QCOMPARE(keys(w), QString("0/2024/0 12/2024/0 0/2024/2 0/2023/0"));
    const QVector<RaionPoter> left = ReadArxivXML(wd.file("arxivpot.xml"));
    QCOMPARE(left.size(), 4);
    QVERIFY(!wd.read("arxivpot.xml").contains("p_sob=\"" + text.toUtf8() + "\""));
}

// An attribute of no column in a record's heading or in one of its rows is
// named once, in the box and in task.log; the records are listed and summed
// as the intact ones are.
void TestArxiv::otherAttributeNamedStillSummed()
{
    TestWorkDir wd;
    wd.copyFixture(fixture, "arxivpot.xml");
    QDir(wd.path()).mkdir("html");
    ShablonTable intact;
    {
        DialogRecorder quiet;
        CDlgArxiv w(nullptr);
        tick(w, {0, 1});
        w.ShowButton->click();
        intact = w.workTable();
        QCOMPARE(quiet.count("report"), 1);
    }
    QByteArray doc = wd.read("arxivpot.xml");
    const QByteArray february = "<PoteriEn period=\"1\" year=\"2024\" type=\"0\"";
    const QByteArray januaryRow = "p_sob=\"400\" otpusk=\"85.25\"";
    // The replacements below change each occurrence, so both pieces of text must stand in the file
    // exactly once or more than one attribute would be named.
    QCOMPARE(doc.count(february), 1);
    QCOMPARE(doc.count(januaryRow), 1);
    doc.replace(february, february + " author=\"Иванов\"");
    doc.replace(januaryRow, januaryRow + " comment=\"проверено\"");
    wd.write("arxivpot.xml", doc);

    DialogRecorder rec;
    CDlgArxiv w(nullptr);
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // January comes first because the messages follow the file: its row is read before February's
    // heading. A row attribute is given with its row number, a heading attribute without.
    const QString first = "Неизвестный атрибут в файле arxivpot.xml: Январь 2024 г. (" + TaskDescr[0]
                          + "), строка 1, атрибут comment = \"проверено\"";
    const QString second = "Неизвестный атрибут в файле arxivpot.xml: Февраль 2024 г. (" + TaskDescr[0]
                           + "), атрибут author = \"Иванов\"";
    QCOMPARE(rec.texts(), QStringList{refusedBox({first, second}, "Эти атрибуты не прочитаны")});
    QCOMPARE(QString::fromUtf8(wd.read("task.log")), first + "\n" + second + "\n");
    QCOMPARE(keys(w), QString("0/2024/0 1/2024/0 12/2024/0 0/2024/2 0/2023/0"));
    QCOMPARE(tickable(w), (QList<int>{0, 1, 12}));
    rec.clear();
    tick(w, {0, 1});
    QTest::mouseClick(w.ShowButton, Qt::LeftButton);
    QCOMPARE(rec.count("report"), 1);
    // The count without a kind leaves report viewers out, so it is 0 beside one report. The
    // foreign attributes were named on opening and are not brought up again by a report.
    QCOMPARE(rec.count(), 0);
    QCOMPARE(w.workTable(), intact);
}

// "Очистить архив" removes every record of its year, unreadable ones too,
// and names the records it kept because their year cannot be read.
void TestArxiv::eraseTakesUnreadableRecords()
{
    TestWorkDir wd;
    wd.copyFixture(fixture, "arxivpot.xml");
    QByteArray doc = wd.read("arxivpot.xml");
    const int at = doc.indexOf("p_sob=\"\"");
    QVERIFY(at > 0);
    doc.replace(at, 8, "p_sob=\"abc\"");
    // The 2023 record's year unreadable.
    QVERIFY(doc.contains("year=\"2023\""));
    // Only the year is spoilt; month and method still read, and the closing message uses them to
    // name the record.
    doc.replace("year=\"2023\"", "year=\"20x3\"");
    wd.write("arxivpot.xml", doc);
    DialogRecorder rec;
    CDlgArxiv w(nullptr);
    w.spinBox->setValue(2024);
    rec.clear();
    rec.buttons << Dialogs::Yes;
    w.DelArxiv->click();
    // The place is counted in the archive after the deletion: the records of 2024 that stood
    // before this one are gone, so it is record 1.
    QCOMPARE(rec.texts(), (QStringList{"Удалить данные за выбранный год?", "Данные удалены из архива",
                                       "Оставлены записи, год которых не читается: запись 1 (Январь, "
                                           + TaskDescr[0] + ")"}));
    const QByteArray left = wd.read("arxivpot.xml");
    QVERIFY(!left.contains("year=\"2024\""));
    QVERIFY(left.contains("year=\"20x3\""));
}

void TestArxiv::unreadableShownSummedNeverDeletedAlone_data()
{
    QTest::addColumn<QByteArray>("spoilt");
    QTest::addColumn<bool>("fits");
    QTest::addColumn<QString>("label");   // "#": its place
    QTest::addColumn<QString>("name");
    // The kinds come from a shared list, so a new kind of damage added there runs through this
    // test and eraseYearOfUnreadable alike.
    for (const UnreadableKind& k : unreadableKinds())
        QTest::newRow(qPrintable(k.tag)) << k.record << k.fits << k.label << k.name;
}

// Each kind of unreadable record is shown greyed (beside February when its
// period, year and method read, under the thirteen otherwise), never summed
// nor named on a page, never taken for the readable February, and deleted
// alone; the rewrites in between keep its text byte for byte.
void TestArxiv::unreadableShownSummedNeverDeletedAlone()
{
    QFETCH(QByteArray, spoilt);
    QFETCH(bool, fits);
    QFETCH(QString, label);
    QFETCH(QString, name);
    TestWorkDir wd;
    QDir(wd.path()).mkdir("html");
    // The spoilt record is second in the file, so the sign "#" in its texts stands for 2 until
    // January is deleted. The readable February follows it, so a mix-up of the two would show.
    wd.write("arxivpot.xml", arxivDocument({readableRecord(0, 2025, 0, 1), spoilt,
                                            readableRecord(1, 2025, 0, 2),
                                            readableRecord(11, 2024, 0, 8)}));
    pYear = "2025";
    DialogRecorder rec;
    auto* w = new CDlgArxiv(nullptr);
    QVERIFY(showActive(w));
    QCOMPARE(rec.count(), 1);
    // Only the end is compared, as the lines before it depend on the kind of damage.
    QVERIFY2(rec.texts()[0].endsWith("\nЗаписи, которые не удалось прочитать, показаны серым: их "
                                     "можно только удалить"), qPrintable(rec.texts()[0]));
    const auto at = [&](int place) { return QString(name).replace('#', QString::number(place)); };
    // Row 1 is the readable February. A record that fits gets a row of its own right below it and
    // pushes March down; one that does not goes under the thirteen period rows. The table has 14
    // rows either way.
    const int grey = fits ? 2 : 13;
    QCOMPARE(w->tableWidget->rowCount(), 14);
    QCOMPARE(greyRows(*w), QList<int>{grey});
    QCOMPARE(tickable(*w), (QList<int>{0, 1, grey}));
    QCOMPARE(w->tableWidget->item(grey, 0)->text(),
             fits ? QString("Февраль") : QString(label).replace('#', "2"));
    QVERIFY(w->tableWidget->item(grey, 0)->toolTip().contains(at(2)));
    // Another method: one that fits no period row stays in sight.
    QTest::mouseClick(w->MetodCombo, Qt::LeftButton);
    QTest::keyClick(w->MetodCombo->view(), Qt::Key_Down);
    // The method is chosen through the popup: the click opens it, Down moves from method 0 to 1,
    // Return takes it.
    QTest::keyClick(w->MetodCombo->view(), Qt::Key_Return);
    QCOMPARE(w->MetodCombo->currentIndex(), 1);
    // A record that fits belongs to method 0 and leaves with it. One that fits no period row
    // cannot be filtered, and would never be reachable for deletion if it were hidden.
    QCOMPARE(tickable(*w), fits ? QList<int>() : QList<int>{13});
    w->MetodCombo->setCurrentIndex(0);

    // Report and workbook of February with it ticked: February alone,
    // named alone.
    rec.clear();
    clickTick(*w, 1);
    clickTick(*w, grey);
    QTest::mouseClick(w->ShowButton, Qt::LeftButton);
    const QString skipped = "Записи, которые не удалось прочитать, не показаны: " + at(2);
    QCOMPARE(rec.texts(), QStringList{skipped});
    QCOMPARE(rec.count("report"), 1);
    const QString page = QString::fromUtf8(wd.read("html/" + title0() + ".html"));
    QVERIFY(page.contains("Расчетный период: Февраль:2025 года"));
    QCOMPARE(w->workTable()[0].mid(3, 1), QStringList{"2.000"});
    rec.clear();
    QTest::mouseClick(w->ShowExcel, Qt::LeftButton);
    // The workbook says what it skipped just as the page does, and the ticks need no repeating
    // between the two.
    QCOMPARE(rec.texts(), (QStringList{skipped, "Данные сохранены в файл " + wd.file(title0() + ".xlsx")}));
    XlsxReader book;
    QVERIFY(book.open(wd.file(title0() + ".xlsx")));
    XlsxSheet sheet;
    QVERIFY(book.readSheet(1, sheet));
    QCOMPARE(sheet.text(4, 3), QString("Расчетный период: Февраль:2025 года"));
    QCOMPARE(sheet.text(10, 3), QString("2.000"));

    // The readable February goes alone.
    clickTick(*w, grey);
    rec.clear();
    rec.buttons << Dialogs::Yes;
    QTest::mouseClick(w->DelButton, Qt::LeftButton);
    QCOMPARE(rec.texts(), (QStringList{"Удалить выбранные данные?", "Данные удалены из архива"}));
    // Counting the exact bytes shows that the rewrite copied the record's text and did not build
    // it again from what could be read.
    QCOMPARE(wd.read("arxivpot.xml").count(spoilt), 1);
    QCOMPARE(readableInFile(wd), QString("0/2025/0:1 11/2024/0:8"));
    // Now it stands in February's own row when it fits it.
    const int grey2 = fits ? 1 : 13;
    QCOMPARE(greyRows(*w), QList<int>{grey2});
    // With the readable February gone, a record that fits no longer needs an extra row and takes
    // February's own.
    QCOMPARE(tickable(*w), (QList<int>{0, grey2}));

    // January goes; the grey one is named by its new place.
    clickTick(*w, 0);
    rec.clear();
    rec.buttons << Dialogs::Yes;
    QTest::mouseClick(w->DelButton, Qt::LeftButton);
    QCOMPARE(rec.count(), 2);
    QCOMPARE(wd.read("arxivpot.xml").count(spoilt), 1);
    QCOMPARE(readableInFile(wd), QString("11/2024/0:8"));
    // January stood before it, so its place drops from 2 to 1, and the caption and tooltip have to
    // follow.
    QVERIFY(w->tableWidget->item(grey2, 0)->toolTip().contains(at(1)));
    if (!fits)
        QCOMPARE(w->tableWidget->item(grey2, 0)->text(), QString(label).replace('#', "1"));

    // It goes alone, and the readable record stays as it was.
    clickTick(*w, grey2);
    rec.clear();
    rec.buttons << Dialogs::Yes;
    QTest::mouseClick(w->DelButton, Qt::LeftButton);
    QCOMPARE(rec.texts(), (QStringList{"Удалить выбранные данные?", "Данные удалены из архива"}));
    QVERIFY(!wd.read("arxivpot.xml").contains("правлено"));
    QCOMPARE(readableInFile(wd), QString("11/2024/0:8"));
    // readableInFile() would hide an unreadable record left behind, so the size of the full list
    // is checked too.
    QCOMPARE(ReadArxivXML(wd.file("arxivpot.xml")).size(), 1);
    QCOMPARE(greyRows(*w), QList<int>());
    QCOMPARE(w->tableWidget->rowCount(), 13);
    w->close();
}

void TestArxiv::eraseYearOfUnreadable_data()
{
    QTest::addColumn<QByteArray>("spoilt");
    QTest::addColumn<bool>("yearReads");
    QTest::addColumn<QString>("name");
    for (const UnreadableKind& k : unreadableKinds())
        QTest::newRow(qPrintable(k.tag)) << k.record << k.yearReads << k.nameAt(1);
}

// "Очистить архив" keeps an unreadable record byte for byte while clearing
// another year, takes it with the year its year reads as, and keeps one
// whose year cannot be read, naming it by its place at that moment.
void TestArxiv::eraseYearOfUnreadable()
{
    QFETCH(QByteArray, spoilt);
    QFETCH(bool, yearReads);
    QFETCH(QString, name);
    TestWorkDir wd;
    // February has method 2 here, so clearing 2025 while the combo shows method 0 also proves that
    // the filter plays no part.
    wd.write("arxivpot.xml", arxivDocument({readableRecord(0, 2025, 0, 1), spoilt,
                                            readableRecord(1, 2025, 2, 2),
                                            readableRecord(11, 2024, 0, 8)}));
    pYear = "2024";
    DialogRecorder rec;
    auto* w = new CDlgArxiv(nullptr);
    QVERIFY(showActive(w));
    const QStringList done{"Удалить данные за выбранный год?", "Данные удалены из архива"};
    const QString keptText = "Оставлены записи, год которых не читается: ";
    // Another year: kept whatever it is, and named where its year is unreadable.
    rec.clear();
    rec.buttons << Dialogs::Yes;
    QTest::mouseClick(w->DelArxiv, Qt::LeftButton);
    // January 2025 is still in front of the spoilt record at this point, so its place is 2, while
    // the name from the data row is written for place 1.
    QCOMPARE(rec.texts(), yearReads ? done : done + QStringList{keptText + QString(name).replace("запись 1", "запись 2")});
    QCOMPARE(wd.read("arxivpot.xml").count(spoilt), 1);
    QCOMPARE(readableInFile(wd), QString("0/2025/0:1 1/2025/2:2"));

    QTest::mouseClick(w->spinBox, Qt::LeftButton);
    QTest::keyClick(w->spinBox, Qt::Key_Up);
    QCOMPARE(w->spinBox->value(), 2025);
    rec.clear();
    rec.buttons << Dialogs::Yes;
    QTest::mouseClick(w->DelArxiv, Qt::LeftButton);
    QCOMPARE(rec.texts(), yearReads ? done : done + QStringList{keptText + name});
    // After the second clearing the record is gone if its year reads, here as 2025, and untouched
    // if it does not.
    QCOMPARE(wd.read("arxivpot.xml").count(spoilt), yearReads ? 0 : 1);
    QCOMPARE(readableInFile(wd), QString());
    // Without a readable year it can belong to no period row, so it stands in the first row below
    // the thirteen.
    QCOMPARE(greyRows(*w), yearReads ? QList<int>() : QList<int>{13});
    w->close();
}

// A readable record of a year the box cannot be set to is named when read,
// listed under the thirteen rows whatever the filter, never summed into a
// report of the year shown, and deleted alone.
void TestArxiv::yearOutsideTheBoxListedBelow()
{
    TestWorkDir wd;
    QDir(wd.path()).mkdir("html");
    // The years lie just outside the limits of the box, 2000 and 2050, one on each side. No
    // setting of the filter could ever reach these records.
    wd.write("arxivpot.xml", arxivDocument({readableRecord(0, 2025, 0, 1), readableRecord(2, 1999, 0, 5),
                                            readableRecord(1, 2051, 3, 7)}));
    pYear = "2025";
    DialogRecorder rec;
    auto* w = new CDlgArxiv(nullptr);
    QVERIFY(showActive(w));
    const QString mar1999 = "Март 1999 г. (" + TaskDescr[0] + ")";
    const QString feb2051 = "Февраль 2051 г. (" + TaskDescr[3] + ")";
    QCOMPARE(rec.texts(), QStringList{"Записи за годы, которые нельзя выбрать, показаны под периодами: их "
                                      "можно только удалить: " + mar1999 + ", " + feb2051});
    QCOMPARE(w->tableWidget->rowCount(), 15);
    // The caption carries the year, as the year box does not tell it for these rows. They are
    // readable and therefore not grey.
    QCOMPARE(w->tableWidget->item(13, 0)->text(), QString("Март 1999"));
    QCOMPARE(w->tableWidget->item(14, 0)->text(), QString("Февраль 2051"));
    QCOMPARE(greyRows(*w), QList<int>());
    QCOMPARE(tickable(*w), (QList<int>{0, 13, 14}));
    QVERIFY(w->tableWidget->item(13, 0)->toolTip().contains(mar1999));
    // Any method and year shows them.
    w->MetodCombo->setCurrentIndex(2);
    QCOMPARE(tickable(*w), (QList<int>{13, 14}));
    w->MetodCombo->setCurrentIndex(0);

    // Ticked beside January: the report is January's, and says what it left.
    clickTick(*w, 0);
    clickTick(*w, 13);
    rec.clear();
    QTest::mouseClick(w->ShowButton, Qt::LeftButton);
    // Such a record could be summed, but its figures belong to another year than the heading
    // gives, so it is left out and named.
    QCOMPARE(rec.texts(), QStringList{"Записи за годы, которые нельзя выбрать, не показаны: " + mar1999});
    QCOMPARE(rec.count("report"), 1);
    QCOMPARE(w->workTable()[0].mid(3, 1), QStringList{"1.000"});

    // Deleted alone.
    clickTick(*w, 0);
    rec.clear();
    rec.buttons << Dialogs::Yes;
    QTest::mouseClick(w->DelButton, Qt::LeftButton);
    QCOMPARE(rec.texts(), (QStringList{"Удалить выбранные данные?", "Данные удалены из архива"}));
    QCOMPARE(readableInFile(wd), QString("0/2025/0:1 1/2051/3:7"));
    QCOMPARE(w->tableWidget->rowCount(), 14);
    // The row below moves up from 14 to 13 once the table has been filled again.
    QCOMPARE(w->tableWidget->item(13, 0)->text(), QString("Февраль 2051"));
    QCOMPARE(ticked(*w), 0);
    w->close();
}

// A file whose root is not the archive's (another table copied over it)
// lists nothing, says so, and no deletion rewrites it.
void TestArxiv::foreignFileShowsNothingNeverRewritten()
{
    TestWorkDir wd;
    // Checked here because without the file the window would open as for a missing archive, and
    // the deletion below would give the same warning for another reason.
    QVERIFY(wd.copyFixture("netfile/work/uzl.xml", "arxivpot.xml"));
    const QByteArray before = wd.read("arxivpot.xml");
    pYear = "2025";
    DialogRecorder rec;
    auto* w = new CDlgArxiv(nullptr);
    QVERIFY(showActive(w));
    QCOMPARE(rec.texts(), QStringList{"Файл не является архивом потерь -" + wd.file("arxivpot.xml")});
    QCOMPARE(w->records().size(), 0);
    QCOMPARE(tickable(*w), QList<int>());
    rec.clear();
    // No question is expected. Should one appear, this answer would accept it, and the comparison
    // of the file would then show whether it was rewritten.
    rec.buttons << Dialogs::Yes;
    QTest::mouseClick(w->DelArxiv, Qt::LeftButton);
    QCOMPARE(rec.texts(), QStringList{"Нет данных для удаления за выбранный год"});
    QCOMPARE(wd.read("arxivpot.xml"), before);
    w->close();
}

// The class is declared in a source file, so the code moc generates for it has to be included at
// the end, after the class is known.
VELMOR_TEST_MAIN_GUI(TestArxiv)
#include "tst_arxiv.moc"

