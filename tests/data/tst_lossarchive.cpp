/*
 * Checks how the last loss calculation in poteri.xml is merged into the archive arxivpot.xml, and
 * how archive text is parsed and written. Most tests put both files in a TestWorkDir, queue
 * answers in a DialogRecorder, call SaveArxiv and compare its result, the dialog texts and the
 * archive bytes. Others call parseArxivXML and arxivXML directly on documents built in memory. A
 * record is identified by period, year and type together, with periods counted from 0, so 2 is
 * March. Files and answers must be in place before SaveArxiv runs, since it reads both.
 */
#include "arxivkinds.h"
#include "lossarchive.h"
#include "safefile.h"
#include "testsupport.h"
#include "vocabulary.h"

#include <QRegularExpression>
#include <QtTest>

// Qt Test finds the private slots by name: a slot ending in _data runs first and fills a table,
// then its partner runs once for each row. Renaming one of a pair without the other breaks that
// link.
class TestLossArchive : public QObject {
    Q_OBJECT
private slots:
    // Runs after every test function and every data row, even when a check failed and returned
    // early. The hook is static state of SafeFile, so one left set would make later saves fail
    // too.
    void cleanup() { SafeFile::setFailHook(nullptr); }
    void firstSaveCopiesWithoutQuestion();
    void sameKeyAsksAndReplaces();
    void otherMethodAppends();
    void declineChangesNothing_data();
    void declineChangesNothing();
    void refusals_data();
    void refusals();
    void failedWriteKeepsArchive_data();
    void failedWriteKeepsArchive();
    void exactLayout();
    void onlyWholeRecordsRead_data();
    void onlyWholeRecordsRead();
    void numberCells_data();
    void numberCells();
    void blankArchiveIsEmpty_data();
    void blankArchiveIsEmpty();
    void unreadableRecordKeptAsItStands_data();
    void unreadableRecordKeptAsItStands();
    void everyUnreadableKindKeptByArchiving_data();
    void everyUnreadableKindKeptByArchiving();
    void unreadableBesideReadableOfItsPeriod();
    void keptTextsAreExact_data();
    void keptTextsAreExact();
    void keptTextReadableOnlyInItsFile();
    void elementsOfNoneOfItsNames_data();
    void elementsOfNoneOfItsNames();
    void foreignRootHasNoRecords_data();
    void foreignRootHasNoRecords();
};

namespace {

// The wording for period 2, year 2023, type 0. It is compared in full, so a change of month name,
// year or method text in the program shows up here.
const char* const question =
    "Сохранить данные последнего расчета в архив? Расчетный период: Март 2023 г. "
    "Расчет проведен методом средних нагрузок";

// A result file holding one "PoteriEn" per item, with one row each.
QByteArray poteriDoc(const QList<QByteArray>& records, bool withRow = true)
{
    // The header and the row are fixed text because several tests edit the result with replace(),
    // above all the cell pot_sum="5.0000000", which occurs once per record. Changing that cell
    // here would turn those edits into silent no-ops.
    QByteArray d = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<ArxivPot created=\"31.03.2023 17:40:12\" modeling_authority=\"TARNO\">\n";
    for (const QByteArray& attrs : records) {
        d += "  <PoteriEn " + attrs + ">\n";
        // Without a row the record is still well-formed XML, which lets a test tell "no rows"
        // apart from "cut off".
        if (withRow)
            d += "    <RaionU name=\"Всего по сети\" id=\"itog\" unom=\"0\" pot_sum=\"5.0000000\"/>\n";
        d += "  </PoteriEn>\n";
    }
    return d + "</ArxivPot>\n";
}

// Turns a list of records into one line in file order, period/year/type:rows, so that a single
// comparison checks identity, order and row counts. For example "0/2023/0:2 2/2023/0:1" is January
// with two rows, then March with one.
QString keys(const QVector<RaionPoter>& recs)
{
    QStringList k;
    for (const RaionPoter& r : recs)
        k << QString("%1/%2/%3:%4").arg(r.period).arg(r.year).arg(r.type).arg(r.rows.size());
    return k.join(' ');
}

} // namespace

// Two saves in a row: the first finds no archive and copies the result, the second finds the copy
// and has to ask.
void TestLossArchive::firstSaveCopiesWithoutQuestion()
{
    TestWorkDir wd;
    QVERIFY(wd.copyFixture("archive/poteri.xml", "poteri.xml"));
    DialogRecorder rec;
    QCOMPARE(SaveArxiv(), 0);
    QCOMPARE(rec.dialogs.size(), 0);
    // Bytes are compared rather than parsed records: a first save is a plain copy, so even the
    // created stamp must be the same in both files.
    QCOMPARE(wd.read("arxivpot.xml"), wd.read("poteri.xml"));

    // From now on there is an archive, so the same result is asked about.
    rec.buttons << Dialogs::Yes;
    QCOMPARE(SaveArxiv(), 0);
    QCOMPARE(rec.texts(), (QStringList{question, "Данные добалены в архив"}));
    QCOMPARE(rec.titles(), (QStringList{"Сохранение данных в архив потерь", "Информация"}));
    // No is the default, so confirming the dialog without choosing leaves the archive alone.
    QCOMPARE(rec.dialogs[0].defaultButton, int(Dialogs::No));
    const QVector<RaionPoter> a = ReadArxivXML(wd.file("arxivpot.xml"));
    // Still one record after the second save: it replaced the equal key instead of adding a second
    // March.
    QCOMPARE(keys(a), QString("2/2023/0:3"));
}

// Covers what a full rewrite does to the archive: the record with the same key is replaced, the
// others are carried over, and what the format has no column for is dropped and reported.
void TestLossArchive::sameKeyAsksAndReplaces()
{
    TestWorkDir wd;
    QVERIFY(wd.copyFixture("archive/arxivpot.xml", "arxivpot.xml"));
    QVERIFY(wd.copyFixture("archive/poteri_again.xml", "poteri.xml"));
    DialogRecorder rec;
    rec.buttons << Dialogs::Yes;
    QCOMPARE(SaveArxiv(), 0);
    // The attribute of no column the rewrite dropped is named.
    const QString note = "Неизвестный атрибут в файле arxivpot.xml: Январь 2023 г. (" + TaskDescr[0]
                         + "), строка 1, атрибут note = \"лишний\"";
    // Order matters here: the report on the dropped attribute comes after the success message, as
    // a third dialog.
    QCOMPARE(rec.texts(), (QStringList{question, "Данные добалены в архив",
                                       note + "\nВсего неизвестных атрибутов: 1 (подробности в task.log)\n"
                                              "Эти атрибуты не прочитаны"}));
    QCOMPARE(QString::fromUtf8(wd.read("task.log")), note + "\n");

    // Starts from a value other than the expected one, so the comparison with Ok proves that the
    // read has set it. The other tests preset their status in the same way.
    ArxivRead st = ArxivRead::Missing;
    const QVector<RaionPoter> a = ReadArxivXML(wd.file("arxivpot.xml"), &st);
    QCOMPARE(st, ArxivRead::Ok);
    // Replaced in place; the record without rows is gone.
    QCOMPARE(keys(a), QString("0/2023/0:2 2/2023/0:2 12/2022/1:1"));
    // The result file is read with the same reader, so the replaced rows must match cell for cell.
    // The fixed number after it guards against both sides being wrong alike.
    const QVector<RaionPoter> pot = ReadArxivXML(wd.file("poteri.xml"));
    QCOMPARE(a[1].rows, pot[0].rows);
    QCOMPARE(a[1].rows[0][3], QString("398.0000000"));
    // Untouched records keep their cells (trimmed), short rows get all
    // fourteen attributes, foreign ones are dropped.
    QCOMPARE(a[0].rows[0], (QStringList{"Южный - 35 кВ", "2", "5", "12.5000000", "", "", "", "",
                                         "", "", "", "", "", ""}));
    QCOMPARE(a[0].rows[1][3], QString("12.5000000"));
    // Cells are addressed by their position in attrArx: 0 to 2 are name, id and unom, 3 is pot_lin
    // and 10 is pot_sum.
    QCOMPARE(a[2].rows[0][10], QString("6422.000"));
    const QString text = QString::fromUtf8(wd.read("arxivpot.xml"));
    QVERIFY(!text.contains("note="));
    QVERIFY(text.contains("<RaionU name=\"Южный - 35 кВ\" id=\"2\" unom=\"5\" pot_lin=\"12.5000000\" "
                          "pot_tr=\"\" pot_nagr=\"\" pot_xx=\"\" pot_iz=\"\" pot_kor=\"\" "
                          "potx_sum=\"\" pot_sum=\"\" postup=\"\" p_sob=\"\" otpusk=\"\"/>"));
    QVERIFY(!text.contains("01.01.2020 00:00:00"));
}

// The method is part of the key. A March 2023 result of type 1 does not touch the March 2023
// record of type 0 but goes in as a new record at the end.
void TestLossArchive::otherMethodAppends()
{
    TestWorkDir wd;
    QVERIFY(wd.copyFixture("archive/arxivpot.xml", "arxivpot.xml"));
    QVERIFY(wd.copyFixture("archive/poteri_max.xml", "poteri.xml"));
    DialogRecorder rec;
    rec.buttons << Dialogs::Yes;
    QCOMPARE(SaveArxiv(), 0);
    QCOMPARE(rec.texts().value(0),
             QString("Сохранить данные последнего расчета в архив? Расчетный период: Март 2023 г. "
                     "Расчет проведен методом максимальных нагрузок"));
    const QVector<RaionPoter> a = ReadArxivXML(wd.file("arxivpot.xml"));
    QCOMPARE(keys(a), QString("0/2023/0:2 2/2023/0:1 12/2022/1:1 2/2023/1:1"));
    // The old March record keeps 1.0000000 while the appended one carries 611.2000000, so the two
    // were not mixed up.
    QCOMPARE(a[1].rows[0][3], QString("1.0000000"));
    QCOMPARE(a[3].rows[0][3], QString("611.2000000"));
}

void TestLossArchive::declineChangesNothing_data()
{
    QTest::addColumn<bool>("explicitNo");
    QTest::newRow("default button") << false;
    QTest::newRow("No") << true;
}

void TestLossArchive::declineChangesNothing()
{
    // When false, no answer is queued and the recorder falls back on the dialog's default button,
    // which is No.
    QFETCH(bool, explicitNo);
    TestWorkDir wd;
    QVERIFY(wd.copyFixture("archive/arxivpot.xml", "arxivpot.xml"));
    QVERIFY(wd.copyFixture("archive/poteri_again.xml", "poteri.xml"));
    const QByteArray before = wd.read("arxivpot.xml");
    DialogRecorder rec;
    if (explicitNo)
        rec.buttons << Dialogs::No;
    // Declining is a normal outcome, so the result is 0 as after a save; a refusal or a failed
    // write gives 1.
    QCOMPARE(SaveArxiv(), 0);
    QCOMPARE(rec.texts(), QStringList{question});
    QCOMPARE(wd.read("arxivpot.xml"), before);
}

// Every refusal leaves the archive as it was (or absent), asks nothing and
// says why, since the caller ignores the result.
void TestLossArchive::refusals_data()
{
    // An empty text in the first two columns means that the file is not created at all. An empty
    // pathOf means that the message carries no path and is compared as it stands.
    QTest::addColumn<QByteArray>("poteri");   // "" : no poteri.xml
    QTest::addColumn<QString>("archive");     // fixture, or "" for none
    QTest::addColumn<QString>("text");        // before the path
    QTest::addColumn<QString>("pathOf");
    QTest::addColumn<QString>("title");

    const QByteArray cut = fixtureBytes("archive/poteri_cut.xml");
    const QString damaged = "Файл поврежден, архив не изменен -";
    const QString wrong = "Ошибочный период или метод расчета в файле -";
    const QString arx = "archive/arxivpot.xml";

    QTest::newRow("no result") << QByteArray() << arx << "Отсутствует файл -" << "poteri.xml"
                               << "Предупреждение";
    QTest::newRow("result cut off") << cut << arx << damaged << "poteri.xml" << "Ошибка";
    // The shortcut of copying when there is no archive must not skip the checks, or a damaged
    // result would become the archive.
    QTest::newRow("result cut off, no archive") << cut << "" << damaged << "poteri.xml" << "Ошибка";
    // Here the result is good and the archive is cut. The message has to name arxivpot.xml, since
    // that is the file the user must look at.
    QTest::newRow("archive cut off") << poteriDoc({"period=\"2\" year=\"2023\" type=\"0\""})
                                     << "archive/arxivpot_cut.xml" << damaged << "arxivpot.xml"
                                     << "Ошибка";
    // The reader drops records without rows, yet a result with nothing to store is refused as
    // damaged rather than copied.
    QTest::newRow("result without rows")
        << poteriDoc({"period=\"2\" year=\"2023\" type=\"0\""}, false) << arx << damaged
        << "poteri.xml" << "Ошибка";
    // A result has to hold exactly one record; with two there is no telling which one the question
    // would be about.
    QTest::newRow("two results")
        << poteriDoc({"period=\"2\" year=\"2023\" type=\"0\"", "period=\"3\" year=\"2023\" type=\"0\""}) << arx << damaged
        << "poteri.xml" << "Ошибка";
    // Periods 13 and -1 lie just outside the range; 12 is still valid and occurs in the fixture
    // archive. These are proper whole numbers, so the message speaks of a wrong period and not of
    // an unreadable cell.
    QTest::newRow("period 13") << poteriDoc({"period=\"13\" year=\"2023\" type=\"0\""}) << arx
                               << wrong << "poteri.xml" << "Ошибка";
    QTest::newRow("period 13, no archive") << poteriDoc({"period=\"13\" year=\"2023\" type=\"0\""})
                                           << "" << wrong << "poteri.xml" << "Ошибка";
    QTest::newRow("period -1") << poteriDoc({"period=\"-1\" year=\"2023\" type=\"0\""}) << arx
                               << wrong << "poteri.xml" << "Ошибка";
    QTest::newRow("type 7") << poteriDoc({"period=\"12\" year=\"2023\" type=\"7\""}) << arx << wrong
                            << "poteri.xml" << "Ошибка";
    // A missing type is not taken as 0, which would be a valid method and would file the result
    // under the wrong key.
    QTest::newRow("type absent") << poteriDoc({"period=\"12\" year=\"2023\""}) << arx << wrong
                                 << "poteri.xml" << "Ошибка";
    // Ends the messages about cells that are no number. Those messages name the file themselves,
    // so their rows leave pathOf empty.
    const QString tail = "\nВсего ячеек, не читаемых как число: 1\nАрхив не изменен";
    // With the period unreadable, the record is named by its place and by what is left: "запись 1"
    // with year and method.
    QTest::newRow("period not a number")
        << poteriDoc({"period=\"март\" year=\"2023\" type=\"0\""}) << arx
        << "Не число в файле poteri.xml: запись 1 (2023 г., " + TaskDescr[0] + "), столбец period = \"март\"" + tail << ""
        << "Ошибка";
    // 2.5 is a number but not a whole one, so it gets wording of its own instead of being rounded
    // to March or April.
    QTest::newRow("period with a fraction")
        << poteriDoc({"period=\"2.5\" year=\"2023\" type=\"0\""}) << arx
        << "Не целое число в файле poteri.xml: запись 1 (2023 г., " + TaskDescr[0]
               + "), столбец period = \"2.5\"\nВсего неверных ячеек: 1\nАрхив не изменен"
        << ""
        << "Ошибка";
    // 1e999 is too large for a double. It is reported as no number, and the name now shows month
    // and method because only the year is lost.
    QTest::newRow("year past int")
        << poteriDoc({"period=\"2\" year=\"1e999\" type=\"0\""}) << arx
        << "Не число в файле poteri.xml: запись 1 (Март, " + TaskDescr[0] + "), столбец year = \"1e999\"" + tail << ""
        << "Ошибка";
    // Common number parsers accept "nan", so it needs an explicit refusal. The key is readable
    // here, and the message can give month, row and column.
    QTest::newRow("loss not a number")
        << poteriDoc({"period=\"2\" year=\"2023\" type=\"0\""}).replace("pot_sum=\"5.0000000\"",
                                                                       "pot_sum=\"nan\"")
        << arx << "Не число в файле poteri.xml: Март 2023 г. (" + TaskDescr[0] + "), строка 1, столбец pot_sum = \"nan\"" + tail
        << "" << "Ошибка";
    // The root is right and closed but holds no record, so the complaint is about the period and
    // method, not about damage.
    QTest::newRow("no record") << poteriDoc({}) << arx << wrong << "poteri.xml" << "Ошибка";
    const QString foreign = "Файл не является архивом потерь, архив не изменен -";
    QTest::newRow("archive of another table") << poteriDoc({"period=\"2\" year=\"2023\" type=\"0\""})
                                              << "netfile/work/uzl.xml" << foreign << "arxivpot.xml"
                                              << "Ошибка";
    QTest::newRow("result of another table") << fixtureBytes("netfile/work/uzl.xml") << arx << foreign
                                             << "poteri.xml" << "Ошибка";
    // The bytes D1 96 are the UTF-8 form of U+0456, a Cyrillic letter that looks like a Latin i.
    // The added element passes for RaionU on screen but has another name. It comes after the
    // existing row, hence row 2.
    QTest::newRow("row element look-alike in the result")
        << poteriDoc({"period=\"2\" year=\"2023\" type=\"0\""})
               .replace("</PoteriEn>", "  <Ra\xD1\x96onU name=\"Северный\" pot_sum=\"1\"/>\n  </PoteriEn>")
        << arx
        << "Неизвестный элемент в файле poteri.xml: Март 2023 г. (" + TaskDescr[0]
               + "), строка 2, элемент \"Ra\u0456onU\"\nАрхив не изменен"
        << "" << "Ошибка";
}

void TestLossArchive::refusals()
{
    QFETCH(QByteArray, poteri);
    QFETCH(QString, archive);
    QFETCH(QString, text);
    QFETCH(QString, pathOf);
    QFETCH(QString, title);

    TestWorkDir wd;
    // An empty byte array stands for "no file", so the "no result" row leaves poteri.xml out.
    if (!poteri.isEmpty())
        QVERIFY(wd.write("poteri.xml", poteri));
    if (!archive.isEmpty())
        QVERIFY(wd.copyFixture(archive, "arxivpot.xml"));
    const QByteArray before = wd.read("arxivpot.xml");
    DialogRecorder rec;
    // Yes is queued although no question is expected. If one were asked, the save would go ahead
    // and the checks on texts and bytes below would notice.
    rec.buttons << Dialogs::Yes;
    QCOMPARE(SaveArxiv(), 1);
    // The whole list is compared, so exactly one dialog appeared and it was not the question.
    QCOMPARE(rec.texts(), QStringList{pathOf.isEmpty() ? text : text + wd.file(pathOf)});
    QCOMPARE(rec.titles(), QStringList{title});
    // Existence is checked apart from the content, so that an empty archive created by mistake
    // does not pass for a missing one.
    QCOMPARE(wd.exists("arxivpot.xml"), !archive.isEmpty());
    QCOMPARE(wd.read("arxivpot.xml"), before);
}

void TestLossArchive::failedWriteKeepsArchive_data()
{
    QTest::addColumn<bool>("haveArchive");
    QTest::newRow("replace") << true;
    QTest::newRow("first save") << false;
}

void TestLossArchive::failedWriteKeepsArchive()
{
    QFETCH(bool, haveArchive);
    TestWorkDir wd;
    if (haveArchive)
        QVERIFY(wd.copyFixture("archive/arxivpot.xml", "arxivpot.xml"));
    QVERIFY(wd.copyFixture("archive/poteri_again.xml", "poteri.xml"));
    const QByteArray before = wd.read("arxivpot.xml");
    // Makes writes fail for the archive alone. The hook sees the full path, so matching its end is
    // enough, and poteri.xml stays unaffected.
    SafeFile::setFailHook([](const QString& p) { return p.endsWith("arxivpot.xml"); });
    DialogRecorder rec;
    rec.buttons << Dialogs::Yes;
    QCOMPARE(SaveArxiv(), 1);
    QStringList expected;
    // A first save asks nothing, so its failure message is the only dialog.
    if (haveArchive)
        expected << question;
    expected << "Невозможно создать файл -" + wd.file("arxivpot.xml");
    QCOMPARE(rec.texts(), expected);
    QCOMPARE(rec.titles().last(), QString("Предупреждение"));
    QCOMPARE(wd.exists("arxivpot.xml"), haveArchive);
    QCOMPARE(wd.read("arxivpot.xml"), before);
    // Only the files put there by the test remain: archive and result, or the result alone. A
    // leftover partial file or a task.log would raise the count.
    QCOMPARE(QDir(wd.path()).entryList(QDir::Files).size(), haveArchive ? 2 : 1);
}

// Pins the written text character by character, then reads it back to show that writer and reader
// agree.
void TestLossArchive::exactLayout()
{
    RaionPoter r;
    r.period = 12;
    r.year = 2024;
    r.type = 6;
    // The name holds a quote, an ampersand and angle brackets, which must be escaped inside an
    // attribute. Four of the fourteen cells are given, so the writer has to fill in the rest as
    // empty attributes.
    r.rows << QStringList{"Район \"А\" & <Б> - 110 кВ", "3", "6", "1.2500000"};
    QVector<RaionPoter> recs{r};
    // The initializer goes by field order, which is year, period, type, rows: this is period 0 of
    // 2023, type 4. With no rows it is written as a self-closed element.
    recs << RaionPoter{2023, 0, 4, {}};
    QString out = QString::fromUtf8(arxivXML(recs));
    // The created stamp changes with each run. Its shape is checked first and then it is replaced
    // by T, so that everything else can be compared exactly.
    const QRegularExpression stamp("created=\"(\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d)\"");
    QVERIFY(stamp.match(out).hasMatch());
    out.replace(stamp, "created=\"T\"");
    QCOMPARE(out,
             QString("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<ArxivPot created=\"T\" modeling_authority=\"TARNO\">\n"
                     "  <PoteriEn period=\"12\" year=\"2024\" type=\"6\">\n"
                     "    <RaionU name=\"Район &quot;А&quot; &amp; &lt;Б&gt; - 110 кВ\" id=\"3\" "
                     "unom=\"6\" pot_lin=\"1.2500000\" pot_tr=\"\" pot_nagr=\"\" pot_xx=\"\" "
                     "pot_iz=\"\" pot_kor=\"\" potx_sum=\"\" pot_sum=\"\" postup=\"\" p_sob=\"\" "
                     "otpusk=\"\"/>\n"
                     "  </PoteriEn>\n"
                     "  <PoteriEn period=\"0\" year=\"2023\" type=\"4\"/>\n"
                     "</ArxivPot>\n"));
    // Read back: same cells, and the record without rows is dropped.
    ArxivRead st = ArxivRead::Missing;
    const QVector<RaionPoter> back = parseArxivXML(out.toUtf8(), &st);
    QCOMPARE(st, ArxivRead::Ok);
    QCOMPARE(back.size(), 1);
    // Only the first four cells were given; reading back pads the row with empty cells to the
    // length of attrArx.
    QCOMPARE(back[0].rows[0].mid(0, 4), r.rows[0]);
    QCOMPARE(back[0].rows[0].size(), attrArx.size());
    // With the third argument true, records without rows are returned as well, so the same text
    // gives two.
    QCOMPARE(parseArxivXML(out.toUtf8(), nullptr, true).size(), 2);
}

void TestLossArchive::onlyWholeRecordsRead_data()
{
    QTest::addColumn<int>("cutAt");    // bytes kept of the document
    QTest::addColumn<QString>("whole"); // periods of the records returned
    QTest::addColumn<QString>("cut");   // periods of the records left out
    // The test function builds the same document again. The two must stay identical, because the
    // offsets taken here are applied there.
    const QByteArray doc = poteriDoc({"period=\"1\" year=\"2024\" type=\"0\"",
                                      "period=\"2\" year=\"2024\" type=\"0\""});
    QTest::newRow("whole file") << doc.size() << "1 2" << "";
    // Both records are closed, so both are returned, although the file as a whole counts as
    // damaged.
    QTest::newRow("root end missing") << doc.indexOf("</ArxivPot>") << "1 2" << "";
    QTest::newRow("inside the second row") << doc.lastIndexOf("pot_sum") << "1" << "2";
    // All rows of the second record are present, but without its end tag there is no proof of
    // that, so it is left out.
    QTest::newRow("second record's end missing") << doc.lastIndexOf("</PoteriEn>") << "1" << "2";
    // The cut falls inside the start tag, so the second record never opened. It is neither
    // returned nor listed as left out.
    QTest::newRow("inside the second start tag") << doc.lastIndexOf("year=") << "1" << "";
}

void TestLossArchive::onlyWholeRecordsRead()
{
    QFETCH(int, cutAt);
    QFETCH(QString, whole);
    QFETCH(QString, cut);
    const QByteArray doc = poteriDoc({"period=\"1\" year=\"2024\" type=\"0\"",
                                      "period=\"2\" year=\"2024\" type=\"0\""});
    QVector<RaionPoter> left;
    ArxivRead st = ArxivRead::Ok;
    // The fourth argument collects records that were begun but not closed, apart from the whole
    // ones that are returned.
    const QVector<RaionPoter> read = parseArxivXML(doc.left(cutAt), &st, false, &left);
    const auto periods = [](const QVector<RaionPoter>& v) {
        QStringList out;
        for (const RaionPoter& r : v)
            out << QString::number(r.period);
        return out.join(' ');
    };
    QCOMPARE(periods(read), whole);
    QCOMPARE(periods(left), cut);
    QCOMPARE(st, cutAt == doc.size() ? ArxivRead::Ok : ArxivRead::Damaged);
    // A record left out can still be named, because its key was read from the start tag before the
    // cut: period 2 of 2024 gives March.
    if (!left.isEmpty())
        QCOMPARE(arxivRecordName(left[0]), "Март 2024 г. (" + TaskDescr[0] + ")");
}

void TestLossArchive::numberCells_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("line"); // empty: read as the number with a point
    // Skips name, id and unom, which are not read as numbers: the total row's id is "itog". Eleven
    // loss columns remain.
    const QStringList numbers = attrArx.mid(3);
    for (const QString& c : QStringList{"period", "year", "type"} + numbers) {
        const bool key = !numbers.contains(c);
        // A record is named by its period, or by its place and what can
        // be read when its period, year or method cannot.
        const QString row = c == "period" ? "запись 1 (2023 г., " + TaskDescr[0] + ")"
                            : c == "year" ? "запись 1 (Март, " + TaskDescr[0] + ")"
                            : c == "type" ? QString("запись 1 (Март, 2023 г.)")
                                          : "Март 2023 г. (" + TaskDescr[0] + "), строка 1";
        // Keys must be whole, so they get "2,0", which reads as 2; the loss columns get "12,5",
        // which reads as 12.5.
        QTest::addRow("%s comma", qPrintable(c)) << c << (key ? "2,0" : "12,5") << QString();
        QTest::addRow("%s x", qPrintable(c))
            << c << "x" << "Не число в файле poteri.xml: " + row + ", столбец " + c + " = \"x\"";
        QTest::addRow("%s nan", qPrintable(c))
            << c << "nan" << "Не число в файле poteri.xml: " + row + ", столбец " + c + " = \"nan\"";
        QTest::addRow("%s 1e999", qPrintable(c))
            << c << "1e999"
            << "Не число в файле poteri.xml: " + row + ", столбец " + c + " = \"1e999\"";
    }
}

// Every number of the format goes through the tables' rule: a comma is the
// point, anything else is named by file, record, row and column.
void TestLossArchive::numberCells()
{
    QFETCH(QString, column);
    QFETCH(QString, text);
    QFETCH(QString, line);
    const bool key = column == "period" || column == "year" || column == "type";
    QByteArray doc = poteriDoc({"period=\"2\" year=\"2023\" type=\"0\""});
    // A key is changed in the record's start tag, for example period="2" becomes period="2,0". A
    // loss column takes the place of pot_sum in the row, so the cell under test is the row's only
    // number besides unom.
    if (key)
        doc.replace(column.toUtf8() + "=\"" + (column == "period" ? "2" : column == "year" ? "2023" : "0") + "\"",
                    column.toUtf8() + "=\"" + text.toUtf8() + "\"");
    else
        doc.replace("pot_sum=\"5.0000000\"", column.toUtf8() + "=\"" + text.toUtf8() + "\"");
    ArxivRead st = ArxivRead::Damaged;
    ArxivUnreadable bad;
    const QVector<RaionPoter> read = parseArxivXML(doc, &st, false, nullptr, &bad, "poteri.xml");
    // A bad cell does not make the file damaged: the record is still returned, and the trouble is
    // reported through bad.
    QCOMPARE(st, ArxivRead::Ok);
    QCOMPARE(read.size(), 1);
    if (line.isEmpty()) {
        QCOMPARE(bad.cells.size(), 0);
        QCOMPARE(bad.records, QVector<int>());
        // "2,0" was put into whichever key is tested, so year and type are expected to be 2 as
        // well.
        if (key)
            QCOMPARE(column == "period" ? read[0].period : column == "year" ? read[0].year : read[0].type, 2);
        else
            QCOMPARE(arxivNumber(read[0].rows[0], attrArx.indexOf(column)), 12.5);
        return;
    }
    // Indexes in bad.records count from 0, while the message counts from 1: index 0 is "запись 1".
    QCOMPARE(bad.records, QVector<int>{0});
    QCOMPARE(bad.cells.size(), 1);
    QCOMPARE(badNumberLine(bad.cells[0]), line);
}

void TestLossArchive::blankArchiveIsEmpty_data()
{
    QTest::addColumn<QByteArray>("archive");
    // None of these contents has a root element, which XML would normally call an error. They must
    // come out as Empty instead of Damaged, or the archive could not be started again.
    QTest::newRow("0 bytes") << QByteArray();
    QTest::newRow("one newline") << QByteArray("\n");
    QTest::newRow("white space") << QByteArray(" \r\n\t\n");
    const QByteArray decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF");
    QTest::newRow("declaration") << decl;
    QTest::newRow("declaration and line end") << decl + "\n";
    QTest::newRow("byte-order mark and declaration") << "\xEF\xBB\xBF" + decl + "\r\n";
}

// An archive with no record at all is an empty one wherever it is read: the
// next result starts it as a missing archive would.
void TestLossArchive::blankArchiveIsEmpty()
{
    QFETCH(QByteArray, archive);
    ArxivRead st = ArxivRead::Ok;
    QCOMPARE(parseArxivXML(archive, &st).size(), 0);
    QCOMPARE(st, ArxivRead::Empty);

    TestWorkDir wd;
    QVERIFY(wd.copyFixture("archive/poteri.xml", "poteri.xml"));
    QVERIFY(wd.write("arxivpot.xml", archive));
    st = ArxivRead::Ok;
    QCOMPARE(ReadArxivXML(wd.file("arxivpot.xml"), &st).size(), 0);
    QCOMPARE(st, ArxivRead::Empty);
    DialogRecorder rec;
    QCOMPARE(SaveArxiv(), 0);
    // No question and a plain copy, as with a missing archive. The old byte-order mark or
    // declaration does not survive in front of the new text.
    QCOMPARE(rec.dialogs.size(), 0);
    QCOMPARE(wd.read("arxivpot.xml"), wd.read("poteri.xml"));
}

// An archived record with a cell that is no number no longer stops the
// archive: it is kept as it stands (its unreadable period too) and named;
// the one of the new record's period, year and method is replaced only on Yes.
void TestLossArchive::unreadableRecordKeptAsItStands_data()
{
    QTest::addColumn<QByteArray>("spoilt");  // the record that cannot be read
    QTest::addColumn<int>("answer");         // to its own question, 0: none asked
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("keys");        // the archive's records afterwards
    const QString other = "Записи архива, которые не удалось прочитать, оставлены без изменений: ";
    const QString own = "Запись архива Март 2023 г. (" + TaskDescr[0]
                        + ") не удалось прочитать. Заменить ее данными последнего расчета?";
    // The spoilt record has another key than the result, so it raises no question of its own. The
    // result is added after it, and a third dialog names what was kept.
    QTest::newRow("another period") << QByteArray("period=\"1\" year=\"2023\" type=\"0\"") << 0
                                    << QStringList{question, "Данные добалены в архив",
                                                   other + "Февраль 2023 г. (" + TaskDescr[0] + ")"}
                                    << "1/2023/0:1 2/2023/0:1";
    // The unreadable period shows as 0 in the keys although it is not January, so the key alone
    // must not be trusted for such a record.
    QTest::newRow("unreadable period") << QByteArray("period=\"abc\" year=\"2023\" type=\"0\"") << 0
                                       << QStringList{question, "Данные добалены в архив",
                                                      other + "запись 1 (2023 г., " + TaskDescr[0] + ")"}
                                       << "0/2023/0:1 2/2023/0:1";
    // Once the spoilt record is replaced nothing unreadable is left, so the list of kept records
    // does not appear.
    QTest::newRow("its own period, replaced")
        << QByteArray("period=\"2\" year=\"2023\" type=\"0\"") << int(Dialogs::Yes)
        << QStringList{question, own, "Данные добалены в архив"} << "2/2023/0:1";
    // The second answer is No after a first Yes. Empty keys tell the test to expect the archive
    // unchanged byte for byte.
    QTest::newRow("its own period, kept")
        << QByteArray("period=\"2\" year=\"2023\" type=\"0\"") << int(Dialogs::No)
        << QStringList{question, own, "Архив не изменен"} << "";
}

void TestLossArchive::unreadableRecordKeptAsItStands()
{
    QFETCH(QByteArray, spoilt);
    QFETCH(int, answer);
    QFETCH(QStringList, texts);
    QFETCH(QString, keys);
    TestWorkDir wd;
    QVERIFY(wd.write("poteri.xml", poteriDoc({"period=\"2\" year=\"2023\" type=\"0\""})));
    // The second pot_lin value, 1.2.3, is what makes the archived record unreadable; the result
    // file keeps its good cell.
    QVERIFY(wd.write("arxivpot.xml", poteriDoc({spoilt}).replace("pot_sum=\"5.0000000\"",
                                                                  "pot_sum=\"5.0000000\" pot_lin=\"1.2.3\"")));
    const QByteArray before = wd.read("arxivpot.xml");
    DialogRecorder rec;
    // Answers are used in the order of the questions: the first agrees to the save, the second, if
    // there is one, decides about the unreadable record.
    rec.buttons << Dialogs::Yes;
    if (answer)
        rec.buttons << answer;
    QCOMPARE(SaveArxiv(), 0);
    QCOMPARE(rec.texts(), texts);
    if (keys.isEmpty()) {
        QCOMPARE(wd.read("arxivpot.xml"), before);
        return;
    }
    ArxivRead st = ArxivRead::Damaged;
    const QVector<RaionPoter> after = ReadArxivXML(wd.file("arxivpot.xml"), &st);
    QCOMPARE(st, ArxivRead::Ok);
    // The fetched variable keys hides the helper of that name, hence the leading colons.
    QCOMPARE(::keys(after), keys);
    const QByteArray file = wd.read("arxivpot.xml");
    // Kept as it stands: its text and its period as they were.
    QCOMPARE(file.contains("pot_lin=\"1.2.3\""), answer != int(Dialogs::Yes));
    if (spoilt.contains("abc"))
        QVERIFY(file.contains("period=\"abc\""));
}

void TestLossArchive::everyUnreadableKindKeptByArchiving_data()
{
    QTest::addColumn<QByteArray>("spoilt");
    QTest::addColumn<QString>("name");
    // The name is asked for at place 2 because the test puts the spoilt record second in the
    // document, and a record with an unreadable key is named by its place.
    for (const UnreadableKind& k : unreadableKinds())
        QTest::newRow(qPrintable(k.tag)) << k.record << k.nameAt(2);
}

// Whatever makes a record unreadable, it is read as one (never as another
// period, year or method), and every save into the archive puts it back
// byte for byte, naming it by what can be read of it.
void TestLossArchive::everyUnreadableKindKeptByArchiving()
{
    QFETCH(QByteArray, spoilt);
    QFETCH(QString, name);
    // The last argument ends up as the pot_lin cell, so each readable record carries a number by
    // which it can be followed through the rewrites.
    const QByteArray jan = readableRecord(0, 2025, 0, 1), feb = readableRecord(1, 2025, 0, 2);
    const QByteArray doc = arxivDocument({jan, spoilt, feb});

    ArxivRead st = ArxivRead::Damaged;
    ArxivUnreadable bad;
    const QVector<RaionPoter> read = parseArxivXML(doc, &st, false, nullptr, &bad, "arxivpot.xml");
    QCOMPARE(st, ArxivRead::Ok);
    QCOMPARE(read.size(), 3);
    QVERIFY(!read[0].unreadable && !read[2].unreadable);
    QVERIFY(read[1].unreadable);
    // The raw text must equal the source exactly, from the start of the record to its end, since
    // the writer puts it back unchanged.
    QCOMPARE(read[1].raw, spoilt);
    QCOMPARE(arxivRecordName(read[1]), name);
    QCOMPARE(bad.records, QVector<int>{1});
    // Named: a cell, a heading or an element that is none of the archive's.
    QCOMPARE(bad.cells.size() + bad.elements.size() > 0, true);
    QVERIFY(!read[1].why.isEmpty());

    TestWorkDir wd;
    QVERIFY(wd.write("arxivpot.xml", doc));
    // March is added, then February's result replaces the readable February.
    for (int period : {2, 1}) {
        // The new value is 10 plus the period: 12 for March and 11 for February. The second pass
        // works on the archive the first one wrote, so the spoilt record goes through two
        // rewrites.
        QVERIFY(wd.write("poteri.xml", arxivDocument({readableRecord(period, 2025, 0, 10 + period)})));
        DialogRecorder rec;
        rec.buttons << Dialogs::Yes;
        QCOMPARE(SaveArxiv(), 0);
        QCOMPARE(rec.texts(),
                 (QStringList{"Сохранить данные последнего расчета в архив? Расчетный период: "
                                  + Period[period] + " 2025 г. Расчет проведен " + TaskDescr[0],
                              "Данные добалены в архив",
                              "Записи архива, которые не удалось прочитать, оставлены без "
                              "изменений: " + name}));
        const QByteArray file = wd.read("arxivpot.xml");
        QCOMPARE(file.count(spoilt), 1);
        const QVector<RaionPoter> after = parseArxivXML(file, &st);
        QCOMPARE(st, ArxivRead::Ok);
        // Four records after both passes: March brings the count from three to four, and February
        // replaces a record without adding one.
        QCOMPARE(after.size(), 4);
        QCOMPARE(after[1].raw, spoilt);
        QStringList readable;
        for (const RaionPoter& r : after)
            if (!r.unreadable)
                readable << QString("%1/%2/%3:%4").arg(r.period).arg(r.year).arg(r.type).arg(r.rows[0][3]);
        // After the March save February still has its old 2. After the February save it has 11,
        // and March keeps the 12 from the pass before.
        QCOMPARE(readable.join(' '), period == 2 ? QString("0/2025/0:1 1/2025/0:2 2/2025/0:12")
                                                 : QString("0/2025/0:1 1/2025/0:11 2/2025/0:12"));
    }
}

// A result of the period of an unreadable record only: asked first, as
// before; with a readable record of that period there, that one takes the
// result and the unreadable one stays as it stood.
void TestLossArchive::unreadableBesideReadableOfItsPeriod()
{
    const QByteArray spoilt = unreadableKinds()[0].record;
    TestWorkDir wd;
    QVERIFY(wd.write("arxivpot.xml", arxivDocument({spoilt, readableRecord(1, 2025, 0, 2)})));
    QVERIFY(wd.write("poteri.xml", arxivDocument({readableRecord(1, 2025, 0, 5)})));
    DialogRecorder rec;
    rec.buttons << Dialogs::Yes;
    QCOMPARE(SaveArxiv(), 0);
    // The question, the success message and the list of kept records. There is no extra question
    // about the unreadable record, because a readable one can take the result.
    QCOMPARE(rec.count(), 3);
    const QByteArray file = wd.read("arxivpot.xml");
    QCOMPARE(file.count(spoilt), 1);
    const QVector<RaionPoter> after = parseArxivXML(file);
    QCOMPARE(after.size(), 2);
    // The value went from 2 to 5 at index 1, so the readable record was replaced where it stood,
    // behind the unreadable one.
    QCOMPARE(after[1].rows[0][3], QString("5"));
}

void TestLossArchive::keptTextsAreExact_data()
{
    QTest::addColumn<QByteArray>("document");
    const QByteArray spoilt = unreadableKinds().last().record;
    // Two records with the same text stand side by side, so a reader that searched for the text to
    // find its position would confuse them.
    const QByteArray doc = arxivDocument({readableRecord(0, 2025, 0, 1), spoilt, spoilt,
                                          readableRecord(1, 2025, 0, 2)});
    QTest::newRow("as written") << doc;
    // The mark shifts every byte offset by three, which shows if positions are counted from the
    // text after it.
    QTest::newRow("byte-order mark") << "\xEF\xBB\xBF" + doc;
    QByteArray crlf = doc;
    // replace() changes the array in place, so each variant works on a copy of its own and leaves
    // doc alone for the rows that follow.
    QTest::newRow("line ends CR LF") << crlf.replace("\n", "\r\n");
    QTest::newRow("no declaration") << doc.mid(doc.indexOf('\n') + 1);
    QByteArray tight = doc;
    QTest::newRow("no line ends") << tight.replace("\n", "");
}

// Two equal unreadable records among readable ones, in files laid out in
// several ways: each is written back exactly where it stood.
void TestLossArchive::keptTextsAreExact()
{
    QFETCH(QByteArray, document);
    ArxivRead st = ArxivRead::Damaged;
    const QVector<RaionPoter> read = parseArxivXML(document, &st);
    QCOMPARE(st, ArxivRead::Ok);
    QCOMPARE(read.size(), 4);
    // XML names are case-sensitive: "Period" with a capital occurs in the spoilt records and not
    // in the readable ones, so this search finds just those two.
    const int first = document.indexOf("<PoteriEn Period");
    const int second = document.indexOf("<PoteriEn Period", first + 1);
    // 12 is the length of "</PoteriEn >". The blank before the bracket is legal XML, but a
    // regenerated end tag would lose it, so the text must come from the source bytes.
    const int end1 = document.indexOf("</PoteriEn >", first) + 12;
    const int end2 = document.indexOf("</PoteriEn >", second) + 12;
    QCOMPARE(read[1].raw, document.mid(first, end1 - first));
    QCOMPARE(read[2].raw, document.mid(second, end2 - second));
    // Layout around the records may change on writing, but the kept texts may not: with CR LF
    // input they keep their CR LF inside the new file.
    const QByteArray written = arxivXML(read);
    QCOMPARE(written.count(read[1].raw), 2);
    const QVector<RaionPoter> back = parseArxivXML(written, &st);
    QCOMPARE(st, ArxivRead::Ok);
    QCOMPARE(back.size(), 4);
    QCOMPARE(back[1].raw, read[1].raw);
    QCOMPARE(back[2].raw, read[2].raw);
    QCOMPARE(back[3].rows, read[3].rows);
}

// A kept record whose text needs its old file's entity would spoil the new
// file: the archive is not rewritten and says so.
void TestLossArchive::keptTextReadableOnlyInItsFile()
{
    // The record is unreadable because of pot_lin="x", and its name uses an entity that is
    // declared in the document type of this one file.
    const QByteArray spoilt = "<PoteriEn period=\"1\" year=\"2025\" type=\"0\"><RaionU name=\"&r;\" "
                              "pot_lin=\"x\"/></PoteriEn>";
    QByteArray doc = arxivDocument({readableRecord(0, 2025, 0, 1), spoilt});
    doc.replace("<ArxivPot ", "<!DOCTYPE ArxivPot [<!ENTITY r \"Южный\">]>\n<ArxivPot ");
    TestWorkDir wd;
    QVERIFY(wd.write("arxivpot.xml", doc));
    ArxivRead st = ArxivRead::Damaged;
    const QVector<RaionPoter> read = ReadArxivXML(wd.file("arxivpot.xml"), &st);
    QCOMPARE(st, ArxivRead::Ok);
    QCOMPARE(read.size(), 2);
    // The raw text still holds the reference itself and not the name it stands for.
    QCOMPARE(read[1].raw, spoilt);
    // The new file is written without the document type, so the reference would be undefined there
    // and make the whole archive unreadable. The save must fail before it touches the old file.
    QVERIFY(!saveArxivXML(wd.file("arxivpot.xml"), read));
    QVERIFY(wd.write("poteri.xml", arxivDocument({readableRecord(2, 2025, 0, 3)})));
    DialogRecorder rec;
    rec.buttons << Dialogs::Yes;
    QCOMPARE(SaveArxiv(), 1);
    QCOMPARE(rec.texts().last(), "Невозможно создать файл -" + wd.file("arxivpot.xml"));
    QCOMPARE(wd.read("arxivpot.xml"), doc);
}

void TestLossArchive::elementsOfNoneOfItsNames_data()
{
    QTest::addColumn<QByteArray>("element");
    QTest::addColumn<bool>("record");  // it stands for a record: kept as one
    QTest::addColumn<QString>("line"); // as reading names it
    const QString feb = "Февраль 2025 г. (" + TaskDescr[0] + ")";
    const QByteArray row = "<RaionU name=\"Северный РЭС-до 20 кВ\" id=\"1\" unom=\"1\" pot_lin=\"37.84\"/>";
    // The bytes D1 96 encode U+0456, which looks like a Latin i; lookAlike differs from a proper
    // row by that one letter.
    const QByteArray lookAlike = QByteArray(row).replace("<RaionU", "<Ra\xD1\x96onU");
    const QByteArray lower = QByteArray(row).replace("<RaionU", "<raionu");
    const QByteArray head = "<PoteriEn period=\"1\" year=\"2025\" type=\"0\">";
    const QByteArray first = "<RaionU name=\"Всего по сети\" id=\"itog\" unom=\"0\" pot_lin=\"1502.8\"/>";
    QTest::newRow("row look-alike") << head + first + lookAlike + "</PoteriEn>" << true
                                    << "Неизвестный элемент в файле arxivpot.xml: " + feb
                                           + ", строка 2, элемент \"Ra\u0456onU\"";
    QTest::newRow("row in lower case") << head + first + lower + "</PoteriEn>" << true
                                       << "Неизвестный элемент в файле arxivpot.xml: " + feb
                                              + ", строка 2, элемент \"raionu\"";
    // The strange row comes first here, so the message says row 1, and the proper row after it
    // must not hide it.
    QTest::newRow("row look-alike first") << head + lookAlike + first + "</PoteriEn>" << true
                                          << "Неизвестный элемент в файле arxivpot.xml: " + feb
                                                 + ", строка 1, элемент \"Ra\u0456onU\"";
    // The bytes D0 95 encode U+0415, a Cyrillic capital that looks like a Latin E. Since the
    // element is not a PoteriEn, its attributes are not used as a key and the message gives its
    // place and name.
    QTest::newRow("record look-alike")
        << "<Poteri\xD0\x95n period=\"1\" year=\"2025\" type=\"0\">" + first + "</Poteri\xD0\x95n>" << true
        << "Не запись архива в файле arxivpot.xml: запись 2 (элемент \"Poteri\u0415n\")";
    QTest::newRow("record look-alike, empty") << QByteArray("<Poteri\xD0\x95n/>") << true
        << "Не запись архива в файле arxivpot.xml: запись 2 (элемент \"Poteri\u0415n\")";
    // A readable record without rows is dropped on reading, but this one has its period under an
    // unknown name, so it is kept. The fault is not an element, hence the empty line.
    QTest::newRow("unreadable record without rows")
        << QByteArray("<PoteriEn Period=\"5\" year=\"2025\" type=\"0\"/>") << true << QString();
}

// Whatever the reader cannot take as the archive's own is never left out
// without a word: the record holding it, or the element at the top, is
// read as unreadable in its place, named, and written back byte for byte;
// the records around it read as before.
void TestLossArchive::elementsOfNoneOfItsNames()
{
    QFETCH(QByteArray, element);
    QFETCH(bool, record);
    QFETCH(QString, line);
    const QByteArray doc = arxivDocument({readableRecord(0, 2025, 0, 1), element, readableRecord(2, 2025, 0, 3)});
    ArxivRead st = ArxivRead::Damaged;
    ArxivUnreadable bad;
    const QVector<RaionPoter> read = parseArxivXML(doc, &st, false, nullptr, &bad, "arxivpot.xml");
    QCOMPARE(st, ArxivRead::Ok);
    QCOMPARE(read.size(), 3);
    QVERIFY(record);
    QVERIFY(read[1].unreadable);
    QCOMPARE(read[1].raw, element);
    // The place counts from 1 and the index in bad.records from 0, so the second element is place
    // 2 and index 1.
    QCOMPARE(read[1].place, 2);
    QCOMPARE(bad.records, QVector<int>{1});
    QCOMPARE(bad.elements, line.isEmpty() ? QStringList() : QStringList{line});
    if (!line.isEmpty())
        QCOMPARE(read[1].why, line);
    // value() returns an empty default when a row or cell is missing, so a failure shows as a
    // mismatch instead of stopping the run.
    QCOMPARE(read[2].rows.value(0).value(3), QString("3"));
    // Every rewrite keeps it where it stood.
    const QByteArray written = arxivXML(read);
    QCOMPARE(written.count(element), 1);
    // The neighbours are found by their periods, 0 before and 2 after. The elements under test
    // carry period 1, 5 or none, so they cannot match either search.
    QVERIFY(written.indexOf(element) < written.indexOf("period=\"2\""));
    QVERIFY(written.indexOf(element) > written.indexOf("period=\"0\""));
    TestWorkDir wd;
    QVERIFY(wd.write("arxivpot.xml", doc));
    // April has no record yet, so it is appended: the kept element stays at index 1 and the new
    // record comes fourth.
    QVERIFY(wd.write("poteri.xml", arxivDocument({readableRecord(3, 2025, 0, 4)})));
    DialogRecorder rec;
    rec.buttons << Dialogs::Yes;
    QCOMPARE(SaveArxiv(), 0);
    QCOMPARE(rec.texts().value(1), QString("Данные добалены в архив"));
    QCOMPARE(rec.texts().value(2), "Записи архива, которые не удалось прочитать, оставлены без изменений: "
                                       + arxivRecordName(read[1]));
    const QByteArray after = wd.read("arxivpot.xml");
    QCOMPARE(after.count(element), 1);
    const QVector<RaionPoter> back = parseArxivXML(after, &st);
    QCOMPARE(back.size(), 4);
    QCOMPARE(back[1].raw, element);
    QCOMPARE(back[3].rows.value(0).value(3), QString("4"));
}

void TestLossArchive::foreignRootHasNoRecords_data()
{
    QTest::addColumn<QByteArray>("doc");
    QTest::newRow("node table") << fixtureBytes("netfile/work/uzl.xml");
    // The name is replaced in the start and the end tag alike, so the document stays well-formed
    // and differs from an archive by case alone.
    QTest::newRow("root in lower case") << arxivDocument({readableRecord(0, 2025, 0, 1)})
                                               .replace("ArxivPot", "arxivpot");
    QTest::newRow("records without a root's name")
        << QByteArray("<Root>\n") + readableRecord(0, 2025, 0, 1) + "\n</Root>\n";
}

// A file whose root is not the archive's holds no record at all, whatever
// looks like one inside it.
void TestLossArchive::foreignRootHasNoRecords()
{
    QFETCH(QByteArray, doc);
    ArxivRead st = ArxivRead::Ok;
    ArxivUnreadable bad;
    QCOMPARE(parseArxivXML(doc, &st, false, nullptr, &bad, "arxivpot.xml").size(), 0);
    // Foreign is kept apart from Empty on purpose: an empty archive is overwritten without a
    // question, which would destroy a file that belongs to something else.
    QCOMPARE(st, ArxivRead::Foreign);
    QVERIFY(bad.elements.isEmpty());
}

// The include after this line brings in the code that moc generates for a Q_OBJECT class declared
// in a .cpp; without it the test does not link.
VELMOR_TEST_MAIN_CORE(TestLossArchive)
#include "tst_lossarchive.moc"
