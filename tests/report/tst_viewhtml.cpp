#include "cviewhtml.h"
#include "htmlbody.h"
#include "testsupport.h"
#include "vocabulary.h"
#include "widgetdialogs.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QTextBlock>
#include <QTextEdit>
#include <QtTest>

namespace {

// Paints the preview into a PDF instead of showing a dialog.
class PaintingRecorder : public DialogRecorder {
public:
    QString pdf;
    void printPreview(const std::function<void(QPrinter*)>& paint, QWidget* parent) override
    {
        DialogRecorder::printPreview(paint, parent);
        QPrinter printer(QPrinter::ScreenResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        paint(&printer);
    }
};

void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QList<CViewHtml*> viewers()
{
    QList<CViewHtml*> r;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* v = qobject_cast<CViewHtml*>(w))
            r << v;
    return r;
}

QTextEdit* editor(CViewHtml* v)
{
    return v->findChild<QTextEdit*>("textEdit");
}

// Selection after typing text into the search line and clicking a button.
QPair<int, int> findWith(CViewHtml* v, const QString& text, const char* button)
{
    v->findChild<QLineEdit*>("m_ValueFind")->setText(text);
    v->findChild<QPushButton*>(button)->click();
    const QTextCursor c = editor(v)->textCursor();
    return {c.selectionStart(), c.selectionEnd()};
}

const QString pageTitle = "Расчет установившегося режима";

} // namespace

class TestViewHtml : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        for (CViewHtml* v : viewers())
            delete v;
        OS.clear();
    }
    void showsPageWithEscapedNames();
    void showsTextFileAsText();
    void findWalksBothWays_data();
    void findWalksBothWays();
    void emptySearchDoesNothing();
    void closeDeletesAndReopenReadsAnew();
    void missingFileLeavesNothing_data();
    void missingFileLeavesNothing();
    void printPreviewThroughSeam();
    void seamOpensViewer();
    void renderForInspection();
};

void TestViewHtml::showsPageWithEscapedNames()
{
    TestWorkDir wd;
    DialogRecorder rec;
    QDir().mkpath(wd.file("html"));
    const QString name = "ПС <Северная> & \"Южная\" &amp;";
    const QString id = "Л\"1&<2>" + QString(36, 'x');
    QStringList rows{"<th>Объект</th><th>U, кВ</th></tr>\n"};
    rows << "<tr><td align='center'><a href = \"keyLink=" + htmlEscape(id.left(32)) + "\">"
                + htmlEscape(name) + "</a></td><td>112.40</td></tr>\n</table>\n";
    QVERIFY(HtmlBody(pageTitle, "Март 2024 года", rows));

    OS = "UNIX";
    QPointer<CViewHtml> v = new CViewHtml(pageTitle, "html", nullptr);
    QVERIFY(v && v->isVisible());
    QVERIFY(v->isWindow());
    QCOMPARE(v->windowTitle(), pageTitle);
    QCOMPARE(v->pos(), QPoint(20, 20));
    QVERIFY(v->testAttribute(Qt::WA_DeleteOnClose));
    const QString text = editor(v)->toPlainText();
    QVERIFY(text.contains("Версия V1.05.25."));
    QVERIFY(text.contains("Расчетный период: Март 2024 года"));
    QVERIFY(text.contains(name));
    QVERIFY(text.contains("112.40"));

    QString href;
    for (QTextBlock b = editor(v)->document()->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isAnchor())
                href = it.fragment().charFormat().anchorHref();
    QCOMPARE(href, "keyLink=" + id.left(32));
    QCOMPARE(rec.dialogs.size(), 0);
}

void TestViewHtml::showsTextFileAsText()
{
    TestWorkDir wd({"report/task.log"});
    QVERIFY(QFile::rename(wd.file("report/task.log"), wd.file("task.log")));
    QPointer<CViewHtml> v = new CViewHtml("task.log", "txt", nullptr);
    QVERIFY(v && v->isVisible());
    QCOMPARE(v->windowTitle(), QString("task.log"));
    const QString text = editor(v)->toPlainText();
    QVERIFY(text.startsWith("Старт расчета 12.03.2024 10:15:02\n"));
    QVERIFY(text.contains("<Node number=\"12\" name=\"ПС Северная\"/>"));
}

void TestViewHtml::findWalksBothWays_data()
{
    QTest::addColumn<QString>("type");
    QTest::newRow("html") << "html";
    QTest::newRow("txt") << "txt";
}

void TestViewHtml::findWalksBothWays()
{
    QFETCH(QString, type);
    TestWorkDir wd;
    QDir().mkpath(wd.file("html"));
    const QString line = "альфа бета АЛЬФА гамма Альфа";
    QString name = "words.log";
    if (type == "html") {
        name = "Слова";
        QVERIFY(HtmlBody(name, "", {"<td>" + line + "</td></tr>\n</table>\n"}));
    } else {
        wd.write(name, line.toUtf8() + "\n");
    }
    QPointer<CViewHtml> v = new CViewHtml(name, type, nullptr);
    QVERIFY(v);
    const QString text = editor(v)->toPlainText();
    const int a = text.indexOf("альфа");
    const int b = text.indexOf("АЛЬФА");
    const int c = text.indexOf("Альфа");
    QVERIFY(a >= 0 && b > a && c > b);
    const int n = 5;
    using Sel = QPair<int, int>;
    QCOMPARE(findWith(v, "аЛьФа", "m_ActNext"), Sel(a, a + n));
    QCOMPARE(findWith(v, "аЛьФа", "m_ActNext"), Sel(b, b + n));
    QCOMPARE(findWith(v, "аЛьФа", "m_ActNext"), Sel(c, c + n));
    QCOMPARE(findWith(v, "аЛьФа", "m_ActNext"), Sel(c, c + n)); // no wrap-around
    QCOMPARE(findWith(v, "аЛьФа", "m_ActPrev"), Sel(b, b + n));
    QCOMPARE(findWith(v, "аЛьФа", "m_ActPrev"), Sel(a, a + n));
    QCOMPARE(findWith(v, "аЛьФа", "m_ActPrev"), Sel(a, a + n));
    QCOMPARE(findWith(v, "омега", "m_ActNext"), Sel(a, a + n));
}

void TestViewHtml::emptySearchDoesNothing()
{
    TestWorkDir wd;
    wd.write("ur.log", "итерация 1\n");
    QPointer<CViewHtml> v = new CViewHtml("ur.log", "txt", nullptr);
    QVERIFY(v);
    editor(v)->moveCursor(QTextCursor::End);
    const int end = editor(v)->textCursor().position();
    QCOMPARE(findWith(v, "", "m_ActPrev"), qMakePair(end, end));
}

void TestViewHtml::closeDeletesAndReopenReadsAnew()
{
    TestWorkDir wd;
    wd.write("err.log", "первая версия\n");
    QPointer<CViewHtml> v = new CViewHtml("err.log", "txt", nullptr);
    QVERIFY(v);
    wd.write("err.log", "вторая версия\n");
    QCOMPARE(editor(v)->toPlainText(), QString("первая версия\n"));
    QVERIFY(v->close());
    flushDeletes();
    QVERIFY(v.isNull());
    QVERIFY(viewers().isEmpty());
    QPointer<CViewHtml> w = new CViewHtml("err.log", "txt", nullptr);
    QVERIFY(w && w->isVisible());
    QCOMPARE(editor(w)->toPlainText(), QString("вторая версия\n"));
}

void TestViewHtml::missingFileLeavesNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("type");
    QTest::newRow("page") << "Расчет токов короткого замыкания" << "html";
    QTest::newRow("log") << "task.log" << "txt";
}

void TestViewHtml::missingFileLeavesNothing()
{
    QFETCH(QString, name);
    QFETCH(QString, type);
    TestWorkDir wd;
    DialogRecorder rec;
    QDir().mkpath(wd.file("html"));
    QPointer<CViewHtml> v = new CViewHtml(name, type, nullptr);
    QVERIFY(v && !v->isVisible());
    flushDeletes();
    QVERIFY(v.isNull());
    QVERIFY(viewers().isEmpty());
    QCOMPARE(rec.dialogs.size(), 0);
}

void TestViewHtml::printPreviewThroughSeam()
{
    TestWorkDir wd;
    PaintingRecorder rec;
    rec.pdf = wd.file("preview.pdf");
    wd.write("task.log", "Старт расчета\n");
    QPointer<CViewHtml> v = new CViewHtml("task.log", "txt", nullptr);
    QVERIFY(v);
    v->findChild<QPushButton*>("m_PreviewButton")->click();
    QCOMPARE(rec.count("preview"), 1);
    const QByteArray pdf = wd.read("preview.pdf");
    QVERIFY(pdf.startsWith("%PDF"));
    QVERIFY(pdf.contains("/Type /Page"));
    QVERIFY(v);
}

void TestViewHtml::seamOpensViewer()
{
    TestWorkDir wd;
    QDir().mkpath(wd.file("html"));
    QVERIFY(HtmlBody(pageTitle, "", {"<td>узел</td></tr>\n</table>\n"}));
    wd.write("ur.log", "итерация\n");
    WidgetDialogs widgets;
    Dialogs::install(&widgets);
    Dialogs::seam().openReport(pageTitle, true);
    Dialogs::seam().openReport("ur.log", false);
    Dialogs::seam().openReport("Нет такого отчета", true);
    Dialogs::install(nullptr);
    flushDeletes();
    QMap<QString, QString> shown;
    for (CViewHtml* v : viewers()) {
        QVERIFY(v->isVisible());
        shown[v->windowTitle()] = editor(v)->toPlainText();
    }
    QCOMPARE(shown.keys(), (QStringList{"ur.log", pageTitle}));
    QVERIFY(shown["ur.log"].startsWith("итерация"));
    QVERIFY(shown[pageTitle].contains("узел"));
}

void TestViewHtml::renderForInspection()
{
    const QString out = qEnvironmentVariable("VELMOR_VIEWER_PNG");
    if (out.isEmpty())
        QSKIP("set VELMOR_VIEWER_PNG to a file name to render the viewer");
    TestWorkDir wd;
    QDir().mkpath(wd.file("html"));
    QStringList rows{"<th>Узел</th><th>Название</th><th>U, кВ</th><th>Pн, МВт</th></tr>\n"};
    for (int i = 1; i <= 12; ++i)
        rows << "<tr><td>" + QString::number(i) + "</td><td><a href = \"keyLink="
                    + QString::number(i) + "\">" + htmlEscape("ПС \"Узел " + QString::number(i) + "\"")
                    + "</a></td><td>" + QString::number(110.0 + i * 0.37, 'f', 2) + "</td><td>"
                    + QString::number(i * 1.25, 'f', 3) + "</td></tr>\n";
    rows << "</table>\n";
    QVERIFY(HtmlBody(pageTitle, "Март 2024 года", rows));
    QPointer<CViewHtml> v = new CViewHtml(pageTitle, "html", nullptr);
    QVERIFY(v);
    findWith(v, "узел 3", "m_ActNext");
    QVERIFY(v->grab().save(out));
}

VELMOR_TEST_MAIN_GUI(TestViewHtml)
#include "tst_viewhtml.moc"
