// Corona input data, its monthly split and the corona calculation.

#include "cdlgkorona.h"
#include "helper_reference.h"
#include "safefile.h"
#include "tablegrid.h"
#include "vocabulary.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest>
#include <memory>

namespace {

// Order in which xmlRows hands back a korona row, so every expected row lists its values this way.
// It also matches the table columns used in the tests: 2 is urab, 5 is konstr, and 8 to 10 are w1
// to w3. Reordering it breaks the expected lists and the mid(8) checks.
const QStringList korAttrs = {"name", "raion", "urab", "otkl", "S", "konstr",
                              "dl",   "npl",   "w1",   "w2",   "w3"};
// Twelve monthly shares followed by god, the share of the whole year: an expected split has
// thirteen values, with god at index 12.
const QStringList distrAttrs = {"d1", "d2", "d3", "d4",  "d5",  "d6", "d7",
                                "d8", "d9", "d10", "d11", "d12", "god"};

// Constructions stored as 3, as no number and outside the list.
QByteArray korona()
{
    // Expected on loading: konstr 3 shows the construction with that index, "x" shows the same
    // text as a new row, and 20 lies beyond the 14 choices and gives index -1. The last row also
    // has no weather, which shows whether blanks survive a save.
    return tableXml(
        "kors", "korona",
        {"name=\"ВЛ-110 Северная\" raion=\"1\" urab=\"115\" otkl=\"0\" S=\"120\" konstr=\"3\" "
         "dl=\"10\" npl=\"1\" w1=\"12.5\" w2=\"5\" w3=\"2\"",
         "name=\"ВЛ-220 Южная\" raion=\"2\" urab=\"230\" otkl=\"10\" S=\"300\" konstr=\"x\" "
         "dl=\"50.5\" npl=\"2\" w1=\"10\" w2=\"5\" w3=\"0\"",
         "name=\"ВЛ-500\" raion=\"1\" urab=\"510\" otkl=\"0\" S=\"1200\" konstr=\"20\" dl=\"100\" "
         "npl=\"1\" w1=\"\" w2=\"\" w3=\"\""});
}

// The lines as a calculation takes them: every construction in the table
// and both districts in the district list.
QByteArray calcKorona(TestWorkDir& wd)
{
    // The district list is written here as a side effect, while the korona bytes are only
    // returned; the caller writes those itself. The numbers 1 and 2 match the raion values of the
    // three lines.
    wd.write("region.xml", tableXml("regions", "region",
                                    {"number=\"1\" name=\"Север\" print=\"1\" color=\"\"",
                                     "number=\"2\" name=\"Юг\" print=\"1\" color=\"\""}));
    // replace() leaves the bytes alone when the pattern is absent, so these attribute texts must
    // match korona() to the letter. 6 and 12 both lie within the 14 choices.
    return korona().replace("konstr=\"x\"", "konstr=\"6\"").replace("konstr=\"20\"", "konstr=\"12\"");
}

// The shares are passed as text so that a test can give a decimal comma or a value out of range.
// The ten fixed months add up to 81, so the split makes 100 when d1 and d3 give 19: "10" and "9"
// do, while "10" and "7" make 98.
QByteArray distr(const QString& d1, const QString& d3, const QString& god)
{
    // god is independent of the months: nothing here makes it agree with their sum.
    return tableXml("DistrKor", "Distr",
                    {"d1=\"" + d1 + "\" d2=\"10\" d3=\"" + d3 + "\" d4=\"8\" d5=\"7\" d6=\"6\" "
                     "d7=\"6\" d8=\"7\" d9=\"8\" d10=\"9\" d11=\"10\" d12=\"10\" god=\"" + god + "\""});
}

struct Kor {
    std::unique_ptr<CDlgKorona> w{new CDlgKorona(nullptr)};
    // Must stay declared after w: members are initialised in the order of declaration, and this
    // one searches the window that w has just created.
    QTableWidget* table = w->findChild<QTableWidget*>("tableWgt");
    // The text shown in the construction column. The item is used unchecked, so the row must
    // exist.
    QString konstr(int r) const { return w->grid()->table()->item(r, 5)->text(); }
    QSpinBox* spin(const char* name) const { return w->findChild<QSpinBox*>(name); }
    QLabel* sum() const { return w->findChild<QLabel*>("label_5"); }
    // Reads the boxes, so a share comes back as the whole number shown and not as the decimal
    // stored: 10.5 is returned as 11.
    QList<int> months() const
    {
        QList<int> v;
        for (QSpinBox* s : w->monthSpins())
            v << s->value();
        return v;
    }
};

} // namespace

// Each test works in its own TestWorkDir. Answers are queued in rec.buttons before the action that
// asks for them, and rec.texts() then gives the messages in the order they appeared. slot_Save
// returns false once the files are written and true when the user declines or a write fails;
// slot_Calc returns true when a page was made.
class TestKorona : public QObject {
    Q_OBJECT
private slots:
    // QTest runs this before each test and each data row, so a write failure arranged by one of
    // them does not spoil the saves of the next.
    void init() { SafeFile::setFailHook(nullptr); }
    void constructionsAndWeatherFromTheFile();
    void calculationStartsOnce();
    void weatherAppliedToEveryRow();
    void copyAndAdd();
    void missingFilesGiveOneRowAndTheDefaultSplit();
    void monthlySplit();
    void untouchedSharesKeepTheirDecimals();
    void splitSumOtherThan100AsksOtherwise();
    void eachMonthCaptionStandsOverItsBox();
    void emptiedListIsWrittenEmpty();
    void failedWriteIsNotAnnounced_data();
    void failedWriteIsNotAnnounced();
    void calculationUsesTheSavedList();
    void calculationWithoutPageShowsNoOldPage();
    void voltageTheFormulaDoesNotServe();
};

// Follows one set of files from loading to saving: what the table and the weather boxes show, then
// a single edited cell, and finally what reached the disk. Values shown rounded or replaced in the
// window must still be saved as the file had them.
void TestKorona::constructionsAndWeatherFromTheFile()
{
    TestWorkDir wd;
    wd.write("korona.xml", korona());
    wd.write("distrkor.xml", distr("10", "9", "100"));
    DialogRecorder rec;
    Kor k;
    QCOMPARE(rec.count(), 0);
    QCOMPARE(k.w->windowTitle(), QString("Данные для расета потерь на корону"));
    QCOMPARE(k.w->pos(), QPoint(300, 60));
    QCOMPARE(k.table->rowCount(), 3);
    QCOMPARE(k.w->grid()->choiceItems(5).size(), 14);
    QCOMPARE(k.konstr(0), QString("110жб/2ц-1х120"));
    QCOMPARE(k.konstr(1), QString("110ст-1х120"));
    // 20 is past the last of the 14 choices, so the cell has no choice at all instead of falling
    // back to the first one.
    QCOMPARE(k.w->grid()->choiceIndex(2, 5), -1);
    QVERIFY(k.w->grid()->table()->columnWidth(5) >= 105);
    // The first row's weather in whole-number boxes: "12.5" shows as 13,
    // not as 0.
    QCOMPARE(k.spin("spinRain")->value(), 13);
    QCOMPARE(k.spin("spinSnow")->value(), 5);
    QCOMPARE(k.spin("spinCold")->value(), 2);
    // The window itself is not shown in this test, so isVisible() would be false whatever the
    // state of the box; isVisibleTo() tells whether it would appear along with the window.
    QVERIFY(!k.w->findChild<QGroupBox*>("DistrBox")->isVisibleTo(k.w.get()));
    // Without a space this is the label's starting text. slot_DistrSum writes "100 %" with a
    // space, so the two spellings tell whether the sum has been worked out yet.
    QCOMPARE(k.sum()->text(), QString("100%"));

    // Edited to 110.0 the voltage is saved as 110.
    QVERIFY(typeIntoCell(k.table, 0, 2, "110.0"));
    rec.buttons << Dialogs::Yes;
    QCOMPARE(k.w->slot_Save(), false);
    QCOMPARE(rec.texts(), (QStringList{"Сохранить изменения?", "Данные сохранены"}));
    const QByteArray file = wd.read("korona.xml");
    QVERIFY(file.contains("<kors created=\""));
    // Constructions nobody chose keep the file's text.
    QCOMPARE(xmlColumn(file, "korona", "konstr"), (QStringList{"3", "x", "20"}));
    // Only urab differs from the file: w1 is still 12.5 although its box shows 13.
    QCOMPARE(xmlRows(file, "korona", korAttrs).value(0),
             (QStringList{"ВЛ-110 Северная", "1", "110", "0", "120", "3", "10", "1", "12.5", "5",
                          "2"}));
    // The backup holds the previous file byte for byte.
    QCOMPARE(wd.read("korona.bak"), korona());
}

// The button copies the three boxes into columns 8 to 10 of all rows, whatever stood there,
// including the last row's blanks.
void TestKorona::weatherAppliedToEveryRow()
{
    TestWorkDir wd;
    wd.write("korona.xml", korona());
    wd.write("distrkor.xml", distr("10", "9", "100"));
    DialogRecorder rec;
    Kor k;
    k.spin("spinRain")->setValue(15);
    k.spin("spinSnow")->setValue(5);
    k.spin("spinCold")->setValue(0);
    clickButton(k.w.get(), "ProcButt");
    for (int r = 0; r < 3; ++r)
        QCOMPARE(k.w->grid()->rowTexts(r).mid(8), (QStringList{"15", "5", "0"}));
    QCOMPARE(rec.count(), 0);
    // Applying the weather changes the table alone; the file waits for a save.
    QCOMPARE(wd.read("korona.xml"), korona());
}

void TestKorona::copyAndAdd()
{
    TestWorkDir wd;
    wd.write("korona.xml", korona());
    wd.write("distrkor.xml", distr("10", "9", "100"));
    DialogRecorder rec;
    Kor k;
    // A freshly opened window has no current row, so there is nothing to copy and the call reports
    // false.
    QVERIFY(!k.w->slot_copyRow());
    QCOMPARE(k.table->rowCount(), 3);
    // Gives the row a choice that differs from its file text "x", so the copy must carry the
    // chosen construction and not the stored one.
    k.w->grid()->setChoiceIndex(1, 5, 11);
    k.table->setCurrentCell(1, 0);
    QVERIFY(k.w->slot_copyRow());
    // The copy is appended after the three loaded rows, at index 3, and becomes the current row.
    QCOMPARE(k.table->currentRow(), 3);
    QCOMPARE(k.konstr(3), QString("330-2х400"));
    QCOMPARE(k.w->grid()->rowTexts(3), k.w->grid()->rowTexts(1));
    // A new row is neither selected nor focused.
    clickButton(k.w.get(), "AddButton");
    QCOMPARE(k.table->rowCount(), 5);
    QCOMPARE(k.table->currentRow(), 3);
    // A new row starts with the first construction, index 0.
    QCOMPARE(k.konstr(4), QString("110ст-1х120"));
    // A row without a construction is copied without one.
    k.table->setCurrentCell(2, 0);
    QVERIFY(k.w->slot_copyRow());
    // Three loaded rows, one copy and one added row make five, so this second copy stands at index
    // 5.
    QCOMPARE(k.w->grid()->choiceIndex(5, 5), -1);
    QCOMPARE(k.w->grid()->rowTexts(5), k.w->grid()->rowTexts(2));
}

// With neither file present the window names both, lines first, and still opens with a usable
// start: one blank row and a split that adds up to 100. Saving that start creates both files.
void TestKorona::missingFilesGiveOneRowAndTheDefaultSplit()
{
    TestWorkDir wd;
    DialogRecorder rec;
    Kor k;
    QCOMPARE(rec.texts(), (QStringList{"Отсутствует файл -" + wd.file("korona.xml"),
                                      "Отсутствует файл -" + wd.file("distrkor.xml")}));
    QCOMPARE(k.table->rowCount(), 1);
    QCOMPARE(k.konstr(0), QString("110ст-1х120"));
    QCOMPARE(k.months(), (QList<int>{10, 10, 9, 8, 7, 6, 6, 7, 8, 9, 10, 10}));
    rec.clear();
    rec.buttons << Dialogs::Yes;
    QCOMPARE(k.w->slot_Save(), false);
    // The blank row is written with empty attributes except konstr, which gets 0 for the
    // construction the new row shows.
    QCOMPARE(xmlRows(wd.read("korona.xml"), "korona", korAttrs),
             (QVector<QStringList>{{"", "", "", "", "", "0", "", "", "", "", ""}}));
    const QByteArray split = wd.read("distrkor.xml");
    QVERIFY(split.contains("<DistrKor created=\""));
    QCOMPARE(xmlRows(split, "Distr", distrAttrs),
             (QVector<QStringList>{
                 {"10", "10", "9", "8", "7", "6", "6", "7", "8", "9", "10", "10", "100"}}));
}

void TestKorona::monthlySplit()
{
    TestWorkDir wd;
    wd.write("korona.xml", korona());
    // 150 is clamped to 99; 7.5 shows as 8 in its whole-number box; a year
    // other than 100.
    wd.write("distrkor.xml", distr("150", "7.5", "50"));
    DialogRecorder rec;
    Kor k;
    // The out-of-range 150 becomes 99, the upper limit of the box, and is not dropped or reset to
    // a default.
    QCOMPARE(k.months(), (QList<int>{99, 10, 8, 8, 7, 6, 6, 7, 8, 9, 10, 10}));
    auto* box = k.w->findChild<QGroupBox*>("DistrBox");
    auto* show = k.w->findChild<QCheckBox*>("DistrButton");
    show->click();
    QVERIFY(box->isVisibleTo(k.w.get()));
    show->click();
    QVERIFY(!box->isVisibleTo(k.w.get()));
    // Hidden, the split is saved all the same.
    k.w->monthSpins()[0]->setValue(10);
    // The box shows 8 for the stored 7.5, so 9 is a real change and replaces the stored share.
    k.w->monthSpins()[2]->setValue(9);
    // The ten fixed months give 81, and 10 and 9 bring that to 100.
    QCOMPARE(k.w->slot_DistrSum(), 100);
    QCOMPARE(k.sum()->text(), QString("100 %"));
    QCOMPARE(k.sum()->palette().color(QPalette::Active, QPalette::WindowText), QColor(Qt::black));
    rec.buttons << Dialogs::Yes;
    QCOMPARE(k.w->slot_Save(), false);
    // The year's share is written as 100 although the file had 50.
    QCOMPARE(xmlRows(wd.read("distrkor.xml"), "Distr", distrAttrs).value(0),
             (QStringList{"10", "10", "9", "8", "7", "6", "6", "7", "8", "9", "10", "10", "100"}));
    QCOMPARE(wd.read("distrkor.bak"), distr("150", "7.5", "50"));
}

void TestKorona::untouchedSharesKeepTheirDecimals()
{
    // The whole-number boxes showed 10.5 and 8.5 as 11 and 9: the sum came
    // to 101 and a save wrote 11 and 9 where the engine reads 10.5 and 8.5.
    TestWorkDir wd;
    wd.write("korona.xml", korona());
    wd.write("distrkor.xml", distr("10.5", "8,5", "100"));
    DialogRecorder rec;
    Kor k;
    // Halves are rounded up, so the boxes alone would add up to 81 + 11 + 9 = 101.
    QCOMPARE(k.months(), (QList<int>{11, 10, 9, 8, 7, 6, 6, 7, 8, 9, 10, 10}));
    // The sum is taken from the stored shares of untouched months, 81 + 10.5 + 8.5 = 100. The
    // decimal comma in "8,5" is read as a number here.
    QCOMPARE(k.w->slot_DistrSum(), 100);
    QCOMPARE(k.sum()->text(), QString("100 %"));
    QCOMPARE(k.sum()->palette().color(QPalette::Active, QPalette::WindowText), QColor(Qt::black));
    rec.buttons << Dialogs::Yes;
    QCOMPARE(k.w->slot_Save(), false);
    QCOMPARE(rec.texts(), (QStringList{"Сохранить изменения?", "Данные сохранены"}));
    // Untouched shares go back as the text they came in, comma included.
    QCOMPARE(xmlRows(wd.read("distrkor.xml"), "Distr", distrAttrs).value(0),
             (QStringList{"10.5", "10", "8,5", "8", "7", "6", "6", "7", "8", "9", "10", "10", "100"}));
    // The rounded weather box must not leak into the first row, and the last row's blank stays
    // blank.
    QCOMPARE(xmlColumn(wd.read("korona.xml"), "korona", "w1"), (QStringList{"12.5", "10", ""}));

    // The weather applied from boxes nobody changed is the first row's as
    // it stood, not the 13 the box shows; a changed box gives its own.
    Kor k3;
    QCOMPARE(k3.spin("spinRain")->value(), 13);
    k3.spin("spinSnow")->setValue(6);
    clickButton(k3.w.get(), "ProcButt");
    for (int r = 0; r < 3; ++r)
        QCOMPARE(k3.w->grid()->rowTexts(r).mid(8), (QStringList{"12.5", "6", "2"}));

    // A month the user sets is written as set; the others stay as stored.
    Kor k2;
    k2.w->monthSpins()[0]->setValue(12);
    // 81 + 12 + 8.5 = 101.5: the returned whole number is rounded to 102, while the label keeps
    // the decimal.
    QCOMPARE(k2.w->slot_DistrSum(), 102);
    QCOMPARE(k2.sum()->text(), QString("101.5 %"));
    rec.buttons << Dialogs::Yes;
    QCOMPARE(k2.w->slot_Save(), false);
    // The recorder was not cleared after the first save, whose two messages have indexes 0 and 1,
    // so this question is the third.
    QCOMPARE(rec.texts().value(2),
             QString("Сумма распределения потерь по месяцам не равна 100%. Все равно сохранить?"));
    QCOMPARE(xmlRows(wd.read("distrkor.xml"), "Distr", distrAttrs).value(0).mid(0, 3),
             (QStringList{"12", "10", "8,5"}));
}

// A share typed under a caption goes into that caption's month: every
// month's caption stands over its own spin box, and the sum's over its label.
void TestKorona::eachMonthCaptionStandsOverItsBox()
{
    // No input files are needed: the default row and split are enough to lay the window out. The
    // messages about the absent files are recorded and not checked.
    TestWorkDir wd;
    DialogRecorder rec;
    Kor k;
    k.w->show();
    // Positions mean something only after the window has been shown and laid out, so this test
    // cannot work on a hidden window as most of the others do.
    QVERIFY(QTest::qWaitForWindowActive(k.w.get()));
    QTest::mouseClick(k.w->findChild<QCheckBox*>("DistrButton"), Qt::LeftButton);
    auto* box = k.w->findChild<QGroupBox*>("DistrBox");
    QVERIFY(box->isVisible());
    // Lets the layout requested by opening the group finish before any position is read.
    QApplication::processEvents();
    const QList<QSpinBox*> spins = k.w->monthSpins();
    // The month boxes followed by the sum label, in the same order as the captions below, so that
    // one index pairs a caption with what stands under it.
    QList<QWidget*> boxes;
    for (QSpinBox* s : spins)
        boxes << s;
    boxes << k.sum();
    const QStringList captions = Period.mid(0, 12) + QStringList{"Сумма за год"};
    for (int m = 0; m < captions.size(); ++m) {
        QLabel* caption = nullptr;
        for (QLabel* l : box->findChildren<QLabel*>())
            if (l->text() == captions[m] && l->isVisible())
                caption = l;
        QVERIFY2(caption, qPrintable(captions[m]));
        // Both rectangles are mapped into the group box, because widgets with different parents
        // have positions that cannot be compared directly.
        const QRect c = QRect(caption->mapTo(box, QPoint(0, 0)), caption->size());
        const QRect b = QRect(boxes[m]->mapTo(box, QPoint(0, 0)), boxes[m]->size());
        QVERIFY2(c.bottom() < b.top(), qPrintable(captions[m]));
        QVERIFY2(b.left() <= c.center().x() && c.center().x() <= b.right(), qPrintable(captions[m]));
        // The whole caption is readable, within its own column.
        QVERIFY2(caption->width() >= caption->sizeHint().width(), qPrintable(captions[m]));
        // The sum's column is the last and has no neighbour to run into.
        if (m + 1 < boxes.size())
            QVERIFY2(c.right() < boxes[m + 1]->mapTo(box, QPoint(0, 0)).x(), qPrintable(captions[m]));
    }
}

void TestKorona::splitSumOtherThan100AsksOtherwise()
{
    TestWorkDir wd;
    wd.write("korona.xml", korona());
    wd.write("distrkor.xml", distr("10", "7", "100")); // 98
    DialogRecorder rec;
    Kor k;
    // Not refreshed until the sum is asked for.
    QCOMPARE(k.sum()->text(), QString("100%"));
    clickButton(k.w.get(), "sumButton");
    QCOMPARE(k.sum()->text(), QString("98 %"));
    // This is the colour group of a window without focus; the warning must stay red there too.
    QCOMPARE(k.sum()->palette().color(QPalette::Inactive, QPalette::WindowText), QColor(Qt::red));
    rec.buttons << Dialogs::No;
    QCOMPARE(k.w->slot_Save(), true);
    QCOMPARE(rec.texts(),
             QStringList{"Сумма распределения потерь по месяцам не равна 100%. Все равно сохранить?"});
    QCOMPARE(wd.read("korona.xml"), korona());
    QCOMPARE(wd.read("distrkor.xml"), distr("10", "7", "100"));
    // A refused save stops before the backup, so no .bak file appears.
    QVERIFY(!wd.exists("korona.bak"));
    // Yes writes the split as it stands.
    rec.buttons << Dialogs::Yes;
    QCOMPARE(k.w->slot_Save(), false);
    QCOMPARE(xmlColumn(wd.read("distrkor.xml"), "Distr", "d3"), QStringList{"7"});
}

// Lines removed from the list must not go on being calculated: an emptied
// list is written without rows.
void TestKorona::emptiedListIsWrittenEmpty()
{
    TestWorkDir wd;
    wd.write("korona.xml", korona());
    wd.write("distrkor.xml", distr("10", "9", "100"));
    DialogRecorder rec;
    Kor k;
    // Every deletion works on the current row and asks first, so each round selects row 0 again
    // and queues one more answer.
    while (k.table->rowCount()) {
        k.table->setCurrentCell(0, 0);
        rec.buttons << Dialogs::Yes;
        QVERIFY(k.w->slot_delRow());
    }
    rec.clear();
    rec.buttons << Dialogs::Yes;
    QCOMPARE(k.w->slot_Save(), false);
    QCOMPARE(rec.texts(), (QStringList{"Сохранить изменения?", "Данные сохранены"}));
    const QByteArray file = wd.read("korona.xml");
    QVERIFY(file.contains("<kors created=\""));
    QCOMPARE(xmlCount(file, "korona"), 0);
}

// The same expectations hold for both rows: whichever of the two files fails, neither may change.
void TestKorona::failedWriteIsNotAnnounced_data()
{
    QTest::addColumn<QString>("failing");
    QTest::newRow("lines") << "korona.xml";
    QTest::newRow("split") << "distrkor.xml";
}

void TestKorona::failedWriteIsNotAnnounced()
{
    QFETCH(QString, failing);
    TestWorkDir wd;
    wd.write("korona.xml", korona());
    wd.write("distrkor.xml", distr("10", "9", "100"));
    DialogRecorder rec;
    Kor k;
    // 11 and 9 replace 10 and 10, so the split differs from the file while its sum stays 100 and
    // the ordinary save question is asked.
    k.w->monthSpins()[0]->setValue(11);
    k.w->monthSpins()[1]->setValue(9);
    // Returning true for a path makes the write of that file fail.
    SafeFile::setFailHook([failing](const QString& p) { return p.endsWith(failing); });
    rec.buttons << Dialogs::Yes;
    QCOMPARE(k.w->slot_Save(), true);
    QCOMPARE(rec.texts(), (QStringList{"Сохранить изменения?",
                                      "Невозможно создать файл -" + wd.file(failing)}));
    // The lines and their split are written together or not at all.
    QCOMPARE(wd.read("distrkor.xml"), distr("10", "9", "100"));
    QCOMPARE(wd.read("korona.xml"), korona());
}

// The calculation reads the saved list, not the window.
void TestKorona::calculationUsesTheSavedList()
{
    TestWorkDir wd;
    wd.write("korona.xml", calcKorona(wd));
    wd.write("distrkor.xml", distr("10", "9", "100"));
    writeSettings(wd);
    DialogRecorder rec;
    Kor k;
    // Changes the cell without saving, so the window and the file now disagree about the name of
    // the first line.
    k.table->item(0, 0)->setText("Не сохранено");
    const QString page = "Расчет потерь электроэнергии на корону";
    QVERIFY(k.w->slot_Calc());
    QCOMPARE(reportsOf(rec, page), 1);
    const QString html = QString::fromUtf8(wd.read("html/" + page + ".html"));
    QVERIFY(html.contains("ВЛ-110 Северная"));
    QVERIFY(!html.contains("Не сохранено"));
}

// A second click waiting behind the first starts nothing.
void TestKorona::calculationStartsOnce()
{
    TestWorkDir wd;
    wd.write("korona.xml", calcKorona(wd));
    wd.write("distrkor.xml", distr("10", "9", "100"));
    writeSettings(wd);
    DialogRecorder rec;
    Kor k;
    k.w->show();
    QVERIFY(QTest::qWaitForWindowActive(k.w.get()));
    auto* button = k.w->findChild<QAbstractButton*>("CalcAllButton");
    QVERIFY(button);
    rec.clear();
    // Both clicks are queued before any event is processed, so the second is already waiting while
    // the first one calculates.
    postClick(button);
    postClick(button);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(reportsOf(rec, "Расчет потерь электроэнергии на корону"), 1);
    // The wait cursor must have been given back once the calculation is over.
    QVERIFY(!QGuiApplication::overrideCursor());
}

void TestKorona::calculationWithoutPageShowsNoOldPage()
{
    TestWorkDir wd;
    wd.write("korona.xml", calcKorona(wd));
    wd.write("distrkor.xml", distr("10", "9", "100"));
    writeSettings(wd);
    const QString page = "Расчет потерь электроэнергии на корону";
    // The page folder does not exist yet, and the earlier page has to be in place before the
    // calculation.
    QDir(wd.path()).mkpath("html");
    wd.write("html/" + page + ".html", "<html>прежний расчет</html>");
    DialogRecorder rec;
    Kor k;
    // Fails the page alone by the end of its name, so task.log can still be written and shown.
    SafeFile::setFailHook([](const QString& p) { return p.endsWith("на корону.html"); });
    rec.clear();
    QVERIFY(!k.w->slot_Calc());
    // task.log says why; the old page is not shown as the new one.
    QCOMPARE(rec.count("report"), 1);
    QCOMPARE(reportsOf(rec, "task.log"), 1);
    QVERIFY(rec.texts().contains("Ошибка записи файла html/" + page + ".html"));
    QCOMPARE(wd.read("html/" + page + ".html"), QByteArray("<html>прежний расчет</html>"));
}

// The window takes 90 kV as typed; the calculation names the line and its
// district (the loss formula books a negative loss there) and writes no page.
void TestKorona::voltageTheFormulaDoesNotServe()
{
    TestWorkDir wd;
    wd.write("korona.xml", calcKorona(wd));
    wd.write("distrkor.xml", distr("10", "9", "100"));
    writeSettings(wd);
    const QString page = "Расчет потерь электроэнергии на корону";
    DialogRecorder rec;
    Kor k;
    k.w->show();
    QVERIFY(QTest::qWaitForWindowActive(k.w.get()));
    QVERIFY(typeIntoCell(k.table, 0, 2, "90"));
    QCOMPARE(k.w->grid()->text(0, 2), QString("90"));
    rec.buttons << Dialogs::Yes;
    QCOMPARE(k.w->slot_Save(), false);
    QVERIFY(wd.read("korona.xml").contains("urab=\"90\""));
    rec.clear();
    QVERIFY(!k.w->slot_Calc());
    QCOMPARE(rec.count("box"), 1);
    const QString box = rec.texts().value(0);
    QVERIFY2(box.startsWith("Рабочее напряжение вне области формулы потерь на корону"), qPrintable(box));
    // The message has to lead the user to the cell: line, district, column and the value as typed.
    QVERIFY2(box.contains("линия ВЛ-110 Северная, район 1, столбец urab = \"90\""), qPrintable(box));
    QCOMPARE(reportsOf(rec, "task.log"), 1);
    QVERIFY(!wd.exists("html/" + page + ".html"));
}

// The moc output is included after this because the Q_OBJECT class is declared in a .cpp file.
VELMOR_TEST_MAIN_GUI(TestKorona)
#include "tst_korona.moc"
