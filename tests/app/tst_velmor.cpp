/*
 * Builds the real main window in a scratch directory, works it through its form's widgets and
 * checks what it leaves behind. A test sets up the directory and a dialog recorder, writes any
 * input file, and only then creates the window, because the constructor is what reads
 * taskparam.xml. Results are read from four places: the widgets, the recorded boxes, the files
 * written, and globals such as TmRas, NaviW and NamePeriod. Those globals outlive a window, so a
 * test that must prove a value was loaded first overwrites it. Saving goes through the form's
 * buttons, and the written attributes are compared as text.
 */
#include "c_urtask.h"
#include "cdlgaboutprg.h"
#include "cfiledeldlg.h"
#include "cfiledlg.h"
#include "helper_app.h"
#include "safefile.h"
#include "tasksettings.h"
#include "ui_velmor.h"
#include "velmor.h"
#include "vocabulary.h"

#include <QLabel>
#include <QScreen>
#include <QTabBar>
#include <QToolButton>
#include <QToolBar>
#include <QtTest>

namespace {

// The attributes go in verbatim, so the caller supplies the quotes and any escaping. Params lands
// on the third line of the text, yet the messages expected below say "строка 1": they count rows,
// not lines of the file.
QByteArray params(const QString& attrs)
{
    return ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TaskTool created=\"01.01.2024 00:00:00\" "
            "modeling_authority=\"TARNO\">\n  <Params " + attrs + "/>\n</TaskTool>\n").toUtf8();
}

// A window that, like the later windows, reaches back into the main window
// from its destructor.
class BackPointer : public QWidget {
public:
    // Qt::Window keeps the widget a separate window even with a parent, while the parent still
    // owns it. The main window is passed apart from the parent so that a parentless window can
    // reach it too.
    BackPointer(QObject* main, QWidget* parent, bool* alive)
        : QWidget(parent, Qt::Window), m_main(main), m_alive(alive) {}
    // Once ~Velmor has finished, the object is only a QWidget and then a QObject, and qobject_cast
    // gives null. True therefore means that this window went while the Velmor part was still
    // whole.
    ~BackPointer() override { *m_alive = qobject_cast<Velmor*>(m_main) != nullptr; }

private:
    // Not owned, and a plain pointer: the main window's memory must still be there when this
    // widget is destroyed.
    QObject* m_main;
    // Belongs to the test, since the answer is read after the widget has gone.
    bool* m_alive;
};

// The settings the calculation reads, as a task built now takes them, in
// the order of taskSettingNames.
QVector<double> calculationSettings()
{
    // A new task on each call, so that calls before and after a save can be compared. The values
    // are matched to taskSettingNames by position alone: a name added or moved there needs the
    // same change in this list.
    C_URtask t;
    return {double(t.print), t.pQreg, t.korPn, t.korQn, double(t.period), double(t.year),
            t.kz, t.temp, t.kfor, double(t.useKf), t.Tay, double(t.useTay), t.kholi, t.tgfi,
            t.dPLin, t.dPtr, t.dPxx, double(t.Izol), double(t.Korona)};
}

} // namespace

// Qt Test runs the private slots in the order declared, and pairs a slot with the one of the same
// name ending in _data, which supplies its rows.
class TestVelmor : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function and each data row. The hook is shared by the whole process,
    // so a row must not inherit one from an earlier row.
    void init() { SafeFile::setFailHook(nullptr); }
    void firstStartInEmptyDirectory();
    void existingNetFolderCreatesNothing();
    void periodDaysAtStart_data();
    void periodDaysAtStart();
    void monthComboSetsPeriodOnly();
    void savedDefaultsInOrder();
    void settingsRoundTripThroughTab();
    void storedValuesEdgeCases_data();
    void storedValuesEdgeCases();
    void failedSaveKeepsSettings();
    void missingSettingIsTheCalculations_data();
    void missingSettingIsTheCalculations();
    void layout();
    void everyTabShows();
    void archiveFromBothControls_data();
    void archiveFromBothControls();
    void aboutWindowIsReused();
    void fileDialogsOfTheMainWindow();
    void windowsGoBeforeTheMainWindow();
};

// With no taskparam.xml the window creates its folders, reports the file once and keeps the form's
// values. It must not write the file by itself; that waits for a save.
void TestVelmor::firstStartInEmptyDirectory()
{
    // Locals are destroyed in reverse order, so the window goes first, while the recorder and the
    // directory are still in place.
    TestWorkDir wd;
    DialogRecorder rec;
    Velmor w;
    for (const char* folder : {"net", "html", "sxema", "regim", "arxives"})
        QVERIFY2(QFileInfo(wd.file(folder)).isDir(), folder);
    QCOMPARE(Velmor_PATH, wd.path());
    QCOMPARE(w.taskParamPath(), wd.file("taskparam.xml"));
    QCOMPARE(OS, QString("UNIX"));
    QCOMPARE(pTaskPot, 0);
    // The trailing space belongs to the title, and the comparison is exact.
    QCOMPARE(w.windowTitle(), QString("Программа Velmor (Версия V1.05.25) "));
    // Only the missing settings are reported; the form's defaults stand.
    QCOMPARE(rec.texts(), QStringList{"Отсутствует файл -" + wd.file("taskparam.xml")});
    QCOMPARE(w.period(), 0);
    QCOMPARE(TmRas, 31);
    QCOMPARE(w.form()->Period->value(), 2023);
    QCOMPARE(pYear, QString("2023"));
    // Pages count from 0, so 2 is "Схемы", the third one. The same number is saved as Ntab.
    QCOMPARE(w.form()->tabMain1->currentIndex(), 2);
    QCOMPARE(NaviW, 400);
    // The model's name follows two spaces and is empty here, so the text ends in them; with
    // Model="base" it ends in "  base".
    QCOMPARE(w.statusLabel()->text(), QString("Расчетный период: Январь 2023 год. Модель сети  "));
    QCOMPARE(w.form()->label_korona->text(), QString("Район по погоде - 6"));
    QVERIFY(!wd.exists("taskparam.xml"));
}

// The net folder alone decides: if it exists, the other folders are not created even when they are
// missing.
void TestVelmor::existingNetFolderCreatesNothing()
{
    TestWorkDir wd;
    DialogRecorder rec;
    QDir(wd.path()).mkdir("net");
    Velmor w;
    QVERIFY(!wd.exists("html"));
    QVERIFY(!wd.exists("regim"));
}

void TestVelmor::periodDaysAtStart_data()
{
    // A period counts months from 0, so 1 is February and 10 is November; 12 stands for the whole
    // year. Both the month and the year total depend on leap years: 2024 gives 29 days for period
    // 1, and 2020 gives 366 for period 12.
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("period");
    QTest::addColumn<int>("days");
    QTest::newRow("January") << 2023 << 0 << 31;
    QTest::newRow("leap February") << 2024 << 1 << 29;
    QTest::newRow("February") << 2023 << 1 << 28;
    QTest::newRow("leap year") << 2020 << 12 << 366;
    QTest::newRow("year") << 2023 << 12 << 365;
    QTest::newRow("November") << 2024 << 10 << 30;
}

void TestVelmor::periodDaysAtStart()
{
    QFETCH(int, year);
    QFETCH(int, period);
    QFETCH(int, days);
    TestWorkDir wd;
    DialogRecorder rec;
    wd.write("taskparam.xml", params(QString("period=\"%1\" year=\"%2\"").arg(period).arg(year)));
    // A value no period can give, so that a count left by an earlier window cannot pass for this
    // one's.
    TmRas = -1;
    Velmor w;
    QCOMPARE(w.period(), period);
    QCOMPARE(w.form()->MonthCombo->currentIndex(), period);
    QCOMPARE(TmRas, days);
    QCOMPARE(pYear, QString::number(year));
    // The file holds only two attributes, and the absent ones are not reported.
    QCOMPARE(rec.count(), 0);
}

// Choosing a month changes the period and TmRas at once, while the status line and NamePeriod wait
// for a save.
void TestVelmor::monthComboSetsPeriodOnly()
{
    TestWorkDir wd;
    DialogRecorder rec;
    wd.write("taskparam.xml", params("period=\"0\" year=\"2024\" Model=\"base\""));
    Velmor w;
    const QString status = w.statusLabel()->text();
    QCOMPARE(status, QString("Расчетный период: Январь 2024 год. Модель сети  base"));

    w.form()->MonthCombo->setCurrentIndex(1);
    QCOMPARE(w.period(), 1);
    QCOMPARE(TmRas, 29);
    // The day table follows the stored year until the next start.
    w.form()->Period->setValue(2025);
    w.form()->MonthCombo->setCurrentIndex(12);
    // The stored 2024 is a leap year and gives 366; the 2025 now in the box would give 365.
    // February below tells them apart the same way, 29 against 28.
    QCOMPARE(TmRas, 366);
    w.form()->MonthCombo->setCurrentIndex(1);
    QCOMPARE(TmRas, 29);
    QCOMPARE(w.statusLabel()->text(), status);
    QCOMPARE(NamePeriod, status);

    // The save brings in both pending changes, the month and the year, and the model's name stays.
    w.form()->SaveToolButt->click();
    QCOMPARE(w.statusLabel()->text(), QString("Расчетный период: Февраль 2025 год. Модель сети  base"));
    QCOMPARE(NamePeriod, w.statusLabel()->text());
}

// The attributes are compared as an ordered list of texts, so their order and the number of
// decimals are checked along with the values: 0.4 must be written as 0.40, and 15 degrees as 15.0.
void TestVelmor::savedDefaultsInOrder()
{
    TestWorkDir wd;
    DialogRecorder rec;
    Velmor w;
    // Drops the start-up box about the missing file, so that only the save's own box is counted.
    rec.clear();
    w.form()->SaveToolButt->click();
    QCOMPARE(rec.texts(), QStringList{"Настроечные параметры сохранены"});
    QCOMPARE(rec.titles(), QStringList{"Информация"});
    const QByteArray file = wd.read("taskparam.xml");
    QVERIFY(file.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    const QStringList root = elementAttributes(file, "TaskTool");
    QCOMPARE(root.size(), 2);
    // The first eight characters are "created=", and the rest must parse as a date and time. The
    // size check above returns on failure, so root[0] exists here.
    QVERIFY(QDateTime::fromString(root[0].mid(8), "dd.MM.yyyy hh:mm:ss").isValid());
    QCOMPARE(root[1], QString("modeling_authority=TARNO"));
    // This is the file's order, not that of taskSettingNames: tgfi follows year here but kholi
    // there. The file also holds path_sx, Ntab, NaviW and Model, which the calculation's list
    // lacks.
    const QStringList expected = {
        "path_sx=", "print=1", "pQreg=50", "korPn=1.00", "korQn=1.00", "period=0",
        "year=2023", "tgfi=0.40", "kz=0.70", "temp=15.0", "kfor=1.20", "useKf=0",
        "Tay=560", "useTay=0", "kholi=0.80", "dPLin=0", "dPtr=0", "dPxx=0",
        "Izol=0", "Korona=0", "Ntab=2", "NaviW=400", "Model="};
    QCOMPARE(elementAttributes(file, "Params"), expected);
    QVERIFY(file.contains("\n  <Params "));
}

// Saves changed values from one window and loads them in a second, then saves again to show that
// nothing drifts on the way through the file.
void TestVelmor::settingsRoundTripThroughTab()
{
    TestWorkDir wd;
    DialogRecorder rec;
    {
        // The enclosing block destroys this window before the second is built, so the widgets'
        // values can come back only through the file.
        Velmor w;
        Ui_Velmor* ui = w.form();
        ui->URprint->setValue(3);
        ui->Qreg->setValue(120);
        ui->kPn->setValue(1.15);
        ui->kQn->setValue(0.95);
        ui->MonthCombo->setCurrentIndex(5);
        ui->Period->setValue(2026);
        ui->TgFi->setValue(0.33);
        ui->kZn->setValue(0.61);
        ui->TempMec->setValue(-12.5);
        ui->Kf2->setValue(1.35);
        ui->pKf2->setChecked(true);
        ui->Tay->setValue(2100);
        ui->pTay->setChecked(true);
        ui->kHoliday->setValue(0.72);
        ui->dPLin->setValue(150);
        ui->dPtr->setValue(75);
        // Seven digits: Qt's default six-digit format for a double would write 1.23457e+06 and
        // fail the comparison below.
        ui->dPxx->setValue(1234567);
        ui->checkIzol->setChecked(true);
        ui->checkKorona->setChecked(true);
        // The two check boxes set their globals as soon as they are ticked, before any save. NaviW
        // is checked only after the save, because a failed one must leave it alone.
        QCOMPARE(p_Iz, 1);
        QCOMPARE(p_Kor, 1);
        ui->spinTab->setValue(5);
        ui->spinNavi->setValue(640);
        // The button of the steady-state page saves the same settings.
        ui->SaveURbutt->click();
        QCOMPARE(NaviW, 640);
    }
    const QStringList expected = {
        "path_sx=", "print=3", "pQreg=120", "korPn=1.15", "korQn=0.95", "period=5",
        "year=2026", "tgfi=0.33", "kz=0.61", "temp=-12.5", "kfor=1.35", "useKf=1",
        "Tay=2100", "useTay=1", "kholi=0.72", "dPLin=150", "dPtr=75", "dPxx=1234567",
        "Izol=1", "Korona=1", "Ntab=5", "NaviW=640", "Model="};
    QCOMPARE(elementAttributes(wd.read("taskparam.xml"), "Params"), expected);

    // Cleared so that the checks on the second window prove it set these globals from the file.
    p_Iz = p_Kor = 0;
    NaviW = 0;
    rec.clear();
    Velmor w;
    QCOMPARE(rec.count(), 0);
    Ui_Velmor* ui = w.form();
    QCOMPARE(ui->URprint->value(), 3);
    QCOMPARE(ui->Qreg->value(), 120);
    QCOMPARE(ui->kPn->value(), 1.15);
    QCOMPARE(ui->kQn->value(), 0.95);
    QCOMPARE(w.period(), 5);
    QCOMPARE(ui->MonthCombo->currentText(), QString("Июнь"));
    QCOMPARE(ui->Period->value(), 2026);
    QCOMPARE(ui->TgFi->value(), 0.33);
    QCOMPARE(ui->kZn->value(), 0.61);
    QCOMPARE(ui->TempMec->value(), -12.5);
    QCOMPARE(ui->Kf2->value(), 1.35);
    QVERIFY(ui->pKf2->isChecked());
    QCOMPARE(ui->Tay->value(), 2100);
    QVERIFY(ui->pTay->isChecked());
    QCOMPARE(ui->kHoliday->value(), 0.72);
    QCOMPARE(ui->dPLin->value(), 150);
    QCOMPARE(ui->dPtr->value(), 75);
    QCOMPARE(ui->dPxx->value(), 1234567);
    QVERIFY(ui->checkIzol->isChecked());
    QVERIFY(ui->checkKorona->isChecked());
    QCOMPARE(p_Iz, 1);
    QCOMPARE(p_Kor, 1);
    QCOMPARE(ui->spinTab->value(), 5);
    // The stored page number goes to two places, the spin box and the page opened at start.
    QCOMPARE(ui->tabMain1->currentIndex(), 5);
    QCOMPARE(NaviW, 640);
    // Period 5 is June, counting from 0, hence 30 days.
    QCOMPARE(TmRas, 30);
    // Saving again without a change writes the same values.
    ui->SaveToolButt->click();
    QCOMPARE(elementAttributes(wd.read("taskparam.xml"), "Params"), expected);
}

// A row gives the attributes in the file, the object name of the widget to look at, its value as
// text, the attribute expected after a save, and the complaint if one is due. Out-of-range values
// are corrected silently; unreadable ones are named and leave the form's value.
void TestVelmor::storedValuesEdgeCases_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("saved");
    QTest::addColumn<QString>("named"); // the box's first line, or empty for none
    // The fraction is cut, not rounded to 51. For print, further down, a fraction is refused
    // instead.
    QTest::newRow("range cut") << "pQreg=\"50.9\"" << "Qreg" << "50" << "pQreg=50" << QString();
    // 2020 is the nearest allowed year and not the form's own 2023, so the value is limited rather
    // than dropped.
    QTest::newRow("year below range") << "year=\"2019\"" << "Period" << "2020" << "year=2020"
                                      << QString();
    // A file without the attribute gives 100, while a start without any file leaves 400.
    QTest::newRow("missing NaviW") << "year=\"2023\"" << "spinNavi" << "100" << "NaviW=100"
                                   << QString();
    QTest::newRow("flag above 1") << "useKf=\"2\"" << "pKf2" << "1" << "useKf=1" << QString();
    QTest::newRow("comma") << "kz=\"0,65\"" << "kZn" << "0.65" << "kz=0.65" << QString();
    QTest::newRow("whole written with a fraction") << "Ntab=\"4,0\"" << "tabMain1" << "4"
                                                   << "Ntab=4" << QString();
    // A cell that is none is named; the field keeps the form's value.
    QTest::newRow("text") << "print=\"abc\"" << "URprint" << "1" << "print=1"
                          << "Не число в файле taskparam.xml: строка 1, столбец print = \"abc\"";
    QTest::newRow("fraction of a whole") << "print=\"1.5\"" << "URprint" << "1" << "print=1"
                                         << "Не целое число в файле taskparam.xml: строка 1, "
                                            "столбец print = \"1.5\"";
    QTest::newRow("nan") << "kz=\"nan\"" << "kZn" << "0.7" << "kz=0.70"
                         << "Не число в файле taskparam.xml: строка 1, столбец kz = \"nan\"";
    // A valid double, but too large for an int, so the complaint is about size. The next row's
    // 1e999 overflows the double itself and is reported as not a number.
    QTest::newRow("huge losses") << "dPLin=\"1e12\"" << "dPLin" << "0" << "dPLin=0"
                                 << "Слишком большое число в файле taskparam.xml: строка 1, столбец "
                                    "dPLin = \"1e12\"";
    QTest::newRow("past double") << "dPLin=\"1e999\"" << "dPLin" << "0" << "dPLin=0"
                                 << "Не число в файле taskparam.xml: строка 1, столбец dPLin = "
                                    "\"1e999\"";
    // The list ends at 12. A period outside it falls back to January at both ends, whereas a page
    // number too high stops at the last page.
    QTest::newRow("period out of list") << "period=\"13\"" << "MonthCombo" << "0" << "period=0"
                                        << QString();
    QTest::newRow("negative period") << "period=\"-1\"" << "MonthCombo" << "0" << "period=0"
                                     << QString();
    // An attribute of no setting is named at start-up; a look-alike leaves
    // its setting at the value the calculation takes without it.
    QTest::newRow("Temp for temp") << "Temp=\"-8.0\"" << "TempMec" << "15" << "temp=15.0"
                                   << "Неизвестный атрибут в файле taskparam.xml: строка 1, "
                                      "атрибут Temp = \"-8.0\" (возможно, столбец temp)";
    QTest::newRow("note") << "temp=\"-8.0\" note=\"x\"" << "TempMec" << "-8" << "temp=-8.0"
                          << "Неизвестный атрибут в файле taskparam.xml: строка 1, "
                             "атрибут note = \"x\"";
    QTest::newRow("page") << "Ntab=\"4\"" << "tabMain1" << "4" << "Ntab=4" << QString();
    // Eight pages are numbered 0 to 7, so 9 becomes 7, and that is also what gets saved.
    QTest::newRow("page out of range") << "Ntab=\"9\"" << "tabMain1" << "7" << "Ntab=7" << QString();
}

void TestVelmor::storedValuesEdgeCases()
{
    QFETCH(QString, stored);
    QFETCH(QString, widget);
    QFETCH(QString, shown);
    QFETCH(QString, saved);
    QFETCH(QString, named);
    TestWorkDir wd;
    DialogRecorder rec;
    wd.write("taskparam.xml", params(stored));
    Velmor w;
    // The count says what it counts; an attribute of no setting has the
    // tables' box.
    const QString counted = named.startsWith("Неизвестный атрибут")
                                ? "\nВсего неизвестных атрибутов: 1\nЭти атрибуты не прочитаны"
                            : named.startsWith("Не число")
                                ? "\nВсего ячеек, не читаемых как число: 1\nДля них оставлены значения формы"
                                : "\nВсего неверных ячеек: 1\nДля них оставлены значения формы";
    // One box holds the complaint, the count and what was done about it. The ending worked out
    // above is used only when the row expects a complaint.
    QCOMPARE(rec.texts(), named.isEmpty() ? QStringList() : QStringList{named + counted});
    QObject* o = w.findChild<QObject*>(widget);
    QVERIFY(o);
    // Stays empty if the widget is of none of the classes below, which fails the comparison, as no
    // row expects an empty value. Doubles are shown without trailing zeros, hence "0.7" here but
    // "kz=0.70" in the saved text.
    QString value;
    if (auto* spin = qobject_cast<QSpinBox*>(o))
        value = QString::number(spin->value());
    else if (auto* dspin = qobject_cast<QDoubleSpinBox*>(o))
        value = QString::number(dspin->value());
    else if (auto* check = qobject_cast<QCheckBox*>(o))
        value = check->isChecked() ? "1" : "0";
    else if (auto* combo = qobject_cast<QComboBox*>(o))
        value = QString::number(combo->currentIndex());
    else if (auto* tab = qobject_cast<QTabWidget*>(o))
        value = QString::number(tab->currentIndex());
    QCOMPARE(value, shown);
    if (widget == "spinNavi")
        QCOMPARE(NaviW, 100);
    // With no year stored the form's 2023 stands, and the fallback to January gives 31 days.
    if (widget == "MonthCombo")
        QCOMPARE(TmRas, 31);
    w.form()->SaveToolButt->click();
    // The list is searched for the whole text, so "Ntab=4" would not match "Ntab=40".
    QVERIFY2(elementAttributes(wd.read("taskparam.xml"), "Params").contains(saved),
             qPrintable(elementAttributes(wd.read("taskparam.xml"), "Params").join(' ')));
}

// A save that cannot be written must leave the old file byte for byte, report one error naming the
// file, and not touch the status line or NaviW.
void TestVelmor::failedSaveKeepsSettings()
{
    TestWorkDir wd;
    DialogRecorder rec;
    const QByteArray old = params("period=\"2\" year=\"2024\" NaviW=\"500\"");
    wd.write("taskparam.xml", old);
    Velmor w;
    const QString status = w.statusLabel()->text();
    w.form()->MonthCombo->setCurrentIndex(7);
    w.form()->spinNavi->setValue(700);
    // Refuses only paths ending in taskparam.xml.
    SafeFile::setFailHook([](const QString& p) { return p.endsWith("taskparam.xml"); });
    rec.clear();
    w.form()->SaveToolButt->click();
    // Cleared before the checks, because a failing QCOMPARE returns from the function at once.
    SafeFile::setFailHook(nullptr);
    QCOMPARE(wd.read("taskparam.xml"), old);
    QCOMPARE(rec.titles(), QStringList{"Ошибка"});
    QVERIFY(rec.texts().first().contains(wd.file("taskparam.xml")));
    QVERIFY(!rec.texts().contains("Настроечные параметры сохранены"));
    QCOMPARE(w.statusLabel()->text(), status);
    // The stored 500 stands, though the spin box already shows 700.
    QCOMPARE(NaviW, 500);
}

// Two rows for each setting, one with the attribute absent and one with it present but empty; both
// must save the same default.
void TestVelmor::missingSettingIsTheCalculations_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("empty");
    QTest::addColumn<QString>("saved");
    // Worked out from the settings form: what "Сохранить" writes for the
    // value the calculation takes.
    const QStringList saved = {"print=1", "pQreg=50", "korPn=1.00", "korQn=1.00", "period=0",
                               "year=2023", "kz=0.70", "temp=15.0", "kfor=1.20", "useKf=0",
                               "Tay=560", "useTay=0", "kholi=0.80", "tgfi=0.40", "dPLin=0",
                               "dPtr=0", "dPxx=0", "Izol=0", "Korona=0"};
    // The two lists are paired by position, so a setting added to one alone stops here, before
    // saved[k] can run past the end.
    QCOMPARE(saved.size(), taskSettingNames.size());
    for (int k = 0; k < taskSettingNames.size(); ++k) {
        const QString& name = taskSettingNames[k];
        QTest::newRow(qPrintable(name + " missing")) << name << false << saved[k];
        QTest::newRow(qPrintable(name + " empty")) << name << true << saved[k];
    }
}

// Guards against a save changing results: when a setting is left out, the form must write the very
// value the calculation was already using by default.
void TestVelmor::missingSettingIsTheCalculations()
{
    QFETCH(QString, name);
    QFETCH(bool, empty);
    QFETCH(QString, saved);
    TestWorkDir wd;
    DialogRecorder rec;
    // Every other setting away from its default, so that the one left out
    // is the only default.
    const QStringList given = {"print=\"3\"", "pQreg=\"120\"", "korPn=\"1.15\"", "korQn=\"0.95\"",
                               "period=\"5\"", "year=\"2026\"", "kz=\"0.61\"", "temp=\"-12.5\"",
                               "kfor=\"1.35\"", "useKf=\"1\"", "Tay=\"2100\"", "useTay=\"1\"",
                               "kholi=\"0.72\"", "tgfi=\"0.33\"", "dPLin=\"150\"", "dPtr=\"75\"",
                               "dPxx=\"1234\"", "Izol=\"0\"", "Korona=\"0\""};
    QStringList attrs;
    for (const QString& a : given) {
        // The "=" makes this a match on the whole name. A missing setting is simply not added; an
        // empty one is added with no value.
        if (!a.startsWith(name + "="))
            attrs << a;
        else if (empty)
            attrs << name + "=\"\"";
    }
    wd.write("taskparam.xml", params(attrs.join(' ')));
    // Taken before the window exists, so it reflects the file as given.
    const QVector<double> before = calculationSettings();
    const int k = taskSettingNames.indexOf(name);
    // Confirms that the calculation really uses the default for the omitted setting, so the
    // comparison after the save means something.
    QCOMPARE(before[k], taskSettingDefault(name));

    Velmor w;
    w.form()->SaveURbutt->click();
    const QStringList written = elementAttributes(wd.read("taskparam.xml"), "Params");
    QVERIFY2(written.contains(saved), qPrintable(written.join(' ')));
    // The next calculation takes what it took before the save.
    QCOMPARE(calculationSettings(), before);
}

void TestVelmor::layout()
{
    TestWorkDir wd;
    DialogRecorder rec;
    Velmor w;
    Ui_Velmor* ui = w.form();
    const QStringList titles = {"Настройки", "Узлы и ветви", "Схемы", "Метод СН",
                                "Расчет УР", "Метод МП", "Справочники", "Анализ"};
    // The object names are not in numeric order: Page5 comes before Page4. The tab's index, not
    // the number in the name, is its position.
    const QStringList pages = {"tabMain1Page1", "tabMain1Page2", "tabMain1Page3", "tabMain1Page5",
                               "tabMain1Page4", "tabMain1Page6", "tabMain1Page7", "tabMain1Page8"};
    QCOMPARE(ui->tabMain1->count(), 8);
    for (int i = 0; i < 8; ++i) {
        QCOMPARE(ui->tabMain1->tabText(i), titles[i]);
        QCOMPARE(ui->tabMain1->widget(i)->objectName(), pages[i]);
    }
    QCOMPARE(ui->tabMain1->tabToolTip(3), QString("Расчеты методом средних нагрузок"));

    // Toolbar: thirteen actions, a separator after the first eight and after the log.
    QStringList bar;
    // Separators become bars, so one text comparison covers both the order and the grouping of the
    // actions.
    for (QAction* a : ui->mainToolBar->actions())
        bar << (a->isSeparator() ? QString("|") : a->objectName());
    QCOMPARE(bar.join(' '),
             QString("Info_Trans | Info_Line | EditNodes | EditBranches | Edit_Load | Show_Metod2 | "
                     "Run_UR | ViewGraph | Save_Arhives Load_Arhives RegimShow ShowLog | AboutPrg"));
    QCOMPARE(ui->Show_Metod2->toolTip(), QString("Расчет методом средних нагрузок"));
    QCOMPARE(ui->Run_UR->text(), QString("Расчет установившегося режима"));
    // Every named icon is drawn and reachable from the library.
    for (QAction* a : ui->mainToolBar->actions())
        if (!a->isSeparator())
            QVERIFY2(!a->icon().pixmap(24, 24).isNull(), qPrintable(a->objectName()));
    QVERIFY(!w.windowIcon().pixmap(32, 32).isNull());
    QVERIFY(!ui->SaveURbutt->icon().pixmap(24, 24).isNull());
    QCOMPARE(ui->UR_Calc->text(), QString("Расчет установившегося\nрежима сети"));
    QCOMPARE(ui->MetodMid->text(), QString("Расчет потерь методом\n средних нагрузок"));
    QCOMPARE(ui->label_41->text(),
             QString("Все изменения в параметрах вступят в силу только после  сохранения настроек"));
    QCOMPARE(ui->label_41->palette().color(QPalette::Active, QPalette::WindowText), QColor(170, 0, 0));
    // Twelve months and the whole year, whose index 12 is the period value for a year.
    QCOMPARE(ui->MonthCombo->count(), 13);
    QCOMPARE(ui->MonthCombo->itemText(12), QString("Год"));
}

// Sizes are read only once the window is exposed, since the layout is not settled before that.
// Both the tab bar's arrows and the captions' rectangles are checked.
void TestVelmor::everyTabShows()
{
    TestWorkDir wd;
    DialogRecorder rec;
    Velmor w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QTabBar* bar = w.form()->tabMain1->tabBar();
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    // When this variable is set, it is the path a picture of the window is saved to; otherwise
    // nothing is written.
    const QString png = qEnvironmentVariable("VELMOR_MAIN_PNG");
    if (!png.isEmpty())
        w.grab().save(png);
    // A screen narrower than the tabs gets the window as wide as it is.
    if (bar->sizeHint().width() + 20 > room.width()) {
        // Here the captions cannot all fit, so only the window's width is checked and the test
        // ends.
        QVERIFY(w.frameGeometry().width() >= room.width());
        return;
    }
    // No scroll arrows: every caption stands whole in the bar.
    for (const QToolButton* arrow : bar->findChildren<QToolButton*>())
        QVERIFY(!arrow->isVisible());
    for (int i = 0; i < bar->count(); ++i)
        QVERIFY2(bar->rect().contains(bar->tabRect(i)), qPrintable(bar->tabText(i)));
    QCOMPARE(bar->tabText(7), QString("Анализ"));
}

// The two object names lead to the same job: Save_Arhives is the toolbar's action and SaveArxiv
// the button on the form.
void TestVelmor::archiveFromBothControls_data()
{
    QTest::addColumn<QString>("control");
    QTest::newRow("toolbar") << "Save_Arhives";
    QTest::newRow("button") << "SaveArxiv";
}

void TestVelmor::archiveFromBothControls()
{
    QFETCH(QString, control);
    TestWorkDir wd;
    DialogRecorder rec;
    Velmor w;
    // An action and a button are triggered by different calls. The name is looked up among the
    // actions first, and if none has it, it is taken to be a button's.
    const auto press = [&] {
        if (auto* a = w.findChild<QAction*>(control))
            a->trigger();
        else
            w.findChild<QAbstractButton*>(control)->click();
    };
    rec.clear();
    press();
    QCOMPARE(rec.texts(), QStringList{"Отсутствует файл -" + wd.file("poteri.xml")});

    // The figures agree with one another: 1.5 + 0.5 gives the 2.0 of pot_nagr, adding 0.3 gives
    // the 2.3 of pot_sum, and 90 + 10 gives the 100 of postup. The empty pot_iz and pot_kor must
    // not stop the archiving.
    const QByteArray poteri =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ArxivPot created=\"01.02.2025 10:00:00\" "
        "modeling_authority=\"TARNO\">\n  <PoteriEn period=\"0\" year=\"2025\" type=\"0\">\n"
        "    <RaionU name=\"Всего по сети\" id=\"itog\" unom=\"0\" pot_lin=\"1.5\" pot_tr=\"0.5\" "
        "pot_nagr=\"2.0\" pot_xx=\"0.3\" pot_iz=\"\" pot_kor=\"\" potx_sum=\"0.3\" pot_sum=\"2.3\" "
        "postup=\"100\" p_sob=\"90\" otpusk=\"10\"/>\n  </PoteriEn>\n</ArxivPot>\n";
    wd.write("poteri.xml", poteri);
    rec.clear();
    press();
    QVERIFY(wd.exists("arxivpot.xml"));
    QVERIFY(wd.read("arxivpot.xml").contains("name=\"Всего по сети\""));
}

// The window exists, hidden, from the start, and closing it only hides it, so a second request
// shows the same object again.
void TestVelmor::aboutWindowIsReused()
{
    TestWorkDir wd;
    DialogRecorder rec;
    Velmor w;
    CDlgAboutPrg* about = w.aboutWindow();
    QVERIFY(about);
    QVERIFY(!about->isVisible());
    QVERIFY(!about->parentWidget());
    QVERIFY(about->windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(about->windowTitle(), QString("О прогамме Velmor"));
    QCOMPARE(about->LineInfo->text(), QString("Программа Velmor (Версия V1.05.25) "));
    w.form()->AboutPrg->trigger();
    QVERIFY(about->isVisible());
    about->close();
    QVERIFY(!about->isVisible());
    w.form()->AboutPrg->trigger();
    QCOMPARE(w.aboutWindow(), about);
    QVERIFY(about->isVisible());
}

void TestVelmor::fileDialogsOfTheMainWindow()
{
    TestWorkDir wd;
    DialogRecorder rec;
    // Written before the window is built. There is no net folder yet, so the start still creates
    // the others, including the empty sxema used below.
    wd.write("regim/r1.xml", "x");
    wd.write("regim/r2.xml", "y");
    Velmor w;
    CFileDlg* chooser = w.fileDlg();
    QVERIFY(chooser);
    QVERIFY(!chooser->isVisible());
    QCOMPARE(chooser->parentWidget(), &w);
    w.File_Dlg(0, wd.file("regim/"), wd.file("regim.xml"));
    QVERIFY(chooser->isVisible());
    QCOMPARE(chooser->windowTitle(), QString("Сохранение файла"));
    QCOMPARE(chooser->entries(), (QStringList{"r1.xml", "r2.xml"}));

    // Unlike the chooser, the deletion window does not exist until it is first asked for.
    QVERIFY(!w.fileDelDlg());
    w.File_DelDlg(wd.file("regim/"));
    // A QPointer turns null when its object is destroyed. Comparing addresses would prove less, as
    // a new window may be given the old one's memory.
    QPointer<CFileDelDlg> first = w.fileDelDlg();
    QVERIFY(first && first->isVisible());
    QCOMPARE(first->entries(), (QStringList{"r1.xml", "r2.xml"}));
    w.File_DelDlg(wd.file("sxema/"));
    // The old window must be gone by the time the call returns, not at some later turn of the
    // event loop.
    QVERIFY(!first);
    QVERIFY(w.fileDelDlg());
    QVERIFY(w.fileDelDlg()->entries().isEmpty());
}

// Qt deletes remaining children in ~QObject, after ~Velmor has finished, when a window reaching
// back would no longer find a Velmor. The main window therefore has to destroy its windows
// earlier, in its own destructor.
void TestVelmor::windowsGoBeforeTheMainWindow()
{
    TestWorkDir wd;
    DialogRecorder rec;
    // Both flags start false, so a window that is never destroyed fails the test as well.
    bool childSawMain = false;
    bool adoptedSawMain = false;
    QPointer<QWidget> adopted;
    {
        auto* w = new Velmor;
        new BackPointer(w, w, &childSawMain);
        auto* parentless = new BackPointer(w, nullptr, &adoptedSawMain);
        adopted = parentless;
        // Without a parent Qt would not delete this window; adopting it makes the main window
        // responsible for that.
        w->adoptWindow(parentless);
        delete w;
    }
    QVERIFY(childSawMain);
    QVERIFY(adoptedSawMain);
    // Shows that the adopted window was really destroyed and not merely closed.
    QVERIFY(!adopted);
}

VELMOR_TEST_MAIN_GUI(TestVelmor)
#include "tst_velmor.moc"
