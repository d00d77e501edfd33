/*
 * Runs the page writer HtmlBody and the helper htmlEscape and compares what they give with fixture
 * bytes or expected fragments. Page tests work in a TestWorkDir of their own, write a page named
 * after its title and read it back from the html folder. They make that folder themselves where a
 * page is expected, since HtmlBody returns false without it. Write failures come from a hook in
 * SafeFile; the hook and OS outlive a single test, so both are reset between tests.
 */
#include "htmlbody.h"
#include "safefile.h"
#include "testsupport.h"
#include "vocabulary.h"

#include <QtTest>

namespace {
// The first entry starts with cells because the frame has already opened a table row before it.
// The last entry closes the table, as the frame after the rows closes only body and html.
const QStringList sampleRows{"<th>Узел</th><th>U, кВ</th></tr>\n",
                             "<tr><td>ПС Северная</td><td>112.40</td></tr>\n</table>\n"};
}

class TestHtmlBody : public QObject {
    Q_OBJECT
private slots:
    void init() { SafeFile::setFailHook(nullptr); }
    // QtTest calls this after a failed test too. A failed QVERIFY or QCOMPARE returns from the
    // test function at once, so a reset at the end of a test would be skipped.
    void cleanup()
    {
        SafeFile::setFailHook(nullptr);
        OS.clear();
    }
    void exactPage_data();
    void exactPage();
    void periodCaption_data();
    void periodCaption();
    void emptyRowsAndUnescapedTitle();
    void rewriteAndSeveralTitles();
    void unixNames();
    void failureKeepsOldPage_data();
    void failureKeepsOldPage();
    void escape_data();
    void escape();
};

void TestHtmlBody::exactPage_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("period");
    QTest::addColumn<QString>("expected");
    QTest::newRow("with period") << "Расчет установившегося режима" << "Март 2024 года"
                                 << "report/page_period.html";
    QTest::newRow("without period") << "Информация по участкам сети" << ""
                                    << "report/page_noperiod.html";
}

void TestHtmlBody::exactPage()
{
    QFETCH(QString, title);
    QFETCH(QString, period);
    QFETCH(QString, expected);
    TestWorkDir wd;
    DialogRecorder rec;
    QVERIFY(QDir().mkpath(wd.file("html")));
    QVERIFY(HtmlBody(title, period, sampleRows));
    // Compared as bytes, so the encoding and line ends have to match the fixture as well as the
    // text.
    QCOMPARE(wd.read("html/" + title + ".html"), fixtureBytes(expected));
    QCOMPARE(rec.dialogs.size(), 0);
}

void TestHtmlBody::periodCaption_data()
{
    QTest::addColumn<QString>("period");
    QTest::addColumn<bool>("caption");
    QTest::newRow("empty") << "" << false;
    // Only the empty string drops the caption. A single space is a period like any other and is
    // not trimmed, so two spaces stand after the colon.
    QTest::newRow("blank") << " " << true;
    QTest::newRow("year") << "Год 2023 года" << true;
}

void TestHtmlBody::periodCaption()
{
    QFETCH(QString, period);
    QFETCH(bool, caption);
    TestWorkDir wd;
    QDir().mkpath(wd.file("html"));
    QVERIFY(HtmlBody("Отчет", period, sampleRows));
    const QString page = QString::fromUtf8(wd.read("html/Отчет.html"));
    const QString line = "<caption><h2 align = 'left'>Расчетный период: " + period + "</h2><body style";
    QCOMPARE(page.contains(line), caption);
    // Looks for the words alone: with an empty period they must be missing in every form, not just
    // in the exact line above.
    QCOMPARE(page.contains("Расчетный период"), caption);
}

void TestHtmlBody::emptyRowsAndUnescapedTitle()
{
    TestWorkDir wd;
    QDir().mkpath(wd.file("html"));
    // Titles are the program's own texts; the frame puts them in as they are.
    const QString title = "Узлы <110> & \"ветви\"";
    QVERIFY(HtmlBody(title, "", {}));
    const QByteArray page = wd.read("html/" + title + ".html");
    QVERIFY(page.startsWith(("<html>\n<head><title>" + title + "</title>").toUtf8()));
    QVERIFY(page.contains(("<caption><h2 align = 'center'>" + title + " </h2><body").toUtf8()));
    // Without rows the closing tags follow straight on the row the frame opened; nothing is put in
    // to end the table.
    QVERIFY(page.endsWith("cellpadding ='2'>\n<tr></body></html>"));
    QCOMPARE(page.count('\n'), 3);
    QVERIFY(!page.startsWith("\xEF\xBB\xBF"));
}

void TestHtmlBody::rewriteAndSeveralTitles()
{
    TestWorkDir wd;
    QDir().mkpath(wd.file("html"));
    QVERIFY(HtmlBody("А", "", {"<td>первый длинный текст страницы</td></tr>\n</table>\n"}));
    QVERIFY(HtmlBody("Б", "", {"<td>б</td></tr>\n</table>\n"}));
    // The title picks the file, so this call replaces the first page whole. Had it been appended,
    // "первый" would still be found.
    QVERIFY(HtmlBody("А", "", {"<td>второй</td></tr>\n</table>\n"}));
    const QString a = QString::fromUtf8(wd.read("html/А.html"));
    QVERIFY(a.contains("второй"));
    QVERIFY(!a.contains("первый"));
    QVERIFY(a.endsWith("</body></html>"));
    QVERIFY(wd.exists("html/Б.html"));
    // Three calls, two titles, two files: the rewrite leaves no extra file beside the pages.
    QCOMPARE(QDir(wd.file("html")).entryList(QDir::Files).size(), 2);
}

void TestHtmlBody::unixNames()
{
    TestWorkDir wd;
    QDir().mkpath(wd.file("html"));
    // With OS set the name keeps its spaces and Cyrillic letters, and htmlPagePath names the very
    // file HtmlBody writes.
    OS = "UNIX";
    const QString title = "Расчет токов короткого замыкания";
    QCOMPARE(htmlPagePath(title), wd.file("html/" + title + ".html"));
    QVERIFY(HtmlBody(title, "", sampleRows));
    QVERIFY(wd.exists("html/" + title + ".html"));
}

void TestHtmlBody::failureKeepsOldPage_data()
{
    QTest::addColumn<bool>("folder");
    QTest::newRow("no html folder") << false;
    QTest::newRow("write fails") << true;
}

// Without the folder there is no page before or after. With it, an old page exists and has to
// survive the failed write byte for byte.
void TestHtmlBody::failureKeepsOldPage()
{
    QFETCH(bool, folder);
    TestWorkDir wd;
    DialogRecorder rec;
    const QString title = "Анализ перегруженных элементов сети";
    if (folder) {
        QDir().mkpath(wd.file("html"));
        QVERIFY(HtmlBody(title, "", {"<td>старый</td></tr>\n</table>\n"}));
        // Set only after the old page is written, or that first write would fail too.
        SafeFile::setFailHook([](const QString& p) { return p.endsWith(".html"); });
    }
    const QByteArray before = wd.read("html/" + title + ".html");
    QVERIFY(!HtmlBody(title, "Март 2024 года", sampleRows));
    QCOMPARE(wd.read("html/" + title + ".html"), before);
    QCOMPARE(wd.exists("html/" + title + ".html"), folder);
    // The full listing also shows that the failed write left no partial file next to the page.
    if (folder)
        QCOMPARE(QDir(wd.file("html")).entryList(QDir::Files), QStringList{title + ".html"});
    QCOMPARE(rec.dialogs.size(), 0);
}

void TestHtmlBody::escape_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("escaped");
    QTest::newRow("plain") << "ПС Северная 110" << "ПС Северная 110";
    QTest::newRow("markup") << "<b>x</b>" << "&lt;b&gt;x&lt;/b&gt;";
    // An entity already in the text is not recognised: its ampersand is escaped again. Ampersands
    // must be replaced before the other characters, or the entities made for those would be
    // escaped twice.
    QTest::newRow("amp first") << "R&D &amp;" << "R&amp;D &amp;amp;";
    // Both kinds of quote are replaced, so the result also fits inside an attribute value quoted
    // either way.
    QTest::newRow("quotes") << "ПС \"Южная\" 'А'" << "ПС &quot;Южная&quot; &#39;А&#39;";
    QTest::newRow("empty") << "" << "";
}

void TestHtmlBody::escape()
{
    QFETCH(QString, text);
    QFETCH(QString, escaped);
    QCOMPARE(htmlEscape(text), escaped);
}

VELMOR_TEST_MAIN_CORE(TestHtmlBody)
#include "tst_htmlbody.moc"
