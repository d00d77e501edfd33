// The report viewer's whole page pasted in another program on the display,
// which asks for the text and the markup as office programs do.

#include "helper_viewpages.h"

#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <cstdio>

using namespace viewpages;

class TestViewPaste : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        cleanupViewers();
    }
    void pasteInAnotherProgram_data();
    void pasteInAnotherProgram();
};

namespace {

// The program that copies: the page in a viewer shown on the display, a
// letter typed into a row when asked, then Ctrl+A and Ctrl+C; it says
// "copied" and keeps the clipboard until it is ended.
int copyInViewer(const QString& dir, const QString& typeAfter)
{
    Velmor_PATH = QDir(dir).absolutePath() + "/";
    auto* v = new CViewHtml(longTitle, "html", nullptr);
    v->activateWindow();
    QTest::qWaitForWindowExposed(v);
    QTextEdit* edit = editor(v);
    edit->setFocus();
    if (!typeAfter.isEmpty()) {
        v->findChild<QLineEdit*>("m_ValueFind")->setText(typeAfter);
        QTest::mouseClick(v->findChild<QPushButton*>("m_ActNext"), Qt::LeftButton);
        QTextCursor c = edit->textCursor();
        c.clearSelection();
        edit->setTextCursor(c);
        QTest::keyClicks(edit, " qz");
    }
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
    std::printf("copied\n");
    std::fflush(stdout);
    QTimer::singleShot(120000, qApp, &QCoreApplication::quit);
    return qApp->exec();
}

// The program that pastes, as another program asks: the text, then the
// markup, each within the toolkit's own wait; written to OUT.txt, OUT.html.
int pasteElsewhere(const QString& out)
{
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    if (!mime)
        return 1;
    QFile text(out + ".txt"), html(out + ".html");
    if (!text.open(QIODevice::WriteOnly) || !html.open(QIODevice::WriteOnly))
        return 1;
    text.write(mime->data("text/plain"));
    html.write(mime->data("text/html"));
    return 0;
}

} // namespace

void TestViewPaste::pasteInAnotherProgram_data()
{
    QTest::addColumn<QString>("typeAfter");
    QTest::newRow("as read") << "";
    QTest::newRow("a letter typed in the first rows") << "ТП-0007";
    QTest::newRow("a letter typed in rows further down") << "ТП-1210";
}

// Another program on the display pastes the page copied whole from the
// viewer: it gets the text and the markup within its wait, with the edit,
// every row in order, and markup no more than about twice the page's file.
void TestViewPaste::pasteInAnotherProgram()
{
    QFETCH(QString, typeAfter);
    const QString server = QStandardPaths::findExecutable("Xvfb");
    if (server.isEmpty())
        QSKIP("no Xvfb here: scripts/install-deps installs it");
    TestWorkDir wd;
    const int rows = 2500;
    QDir().mkpath(wd.file("html"));
    QVERIFY(HtmlBody(longTitle, "", longRows(rows)));
    const QByteArray file = wd.read("html/" + longTitle + ".html");

    // A display of its own, free of the machine's others.
    QProcess display;
    QString name;
    for (int n = 90 + QCoreApplication::applicationPid() % 400; name.isEmpty() && n < 1000; n += 7) {
        if (QFile::exists(QString("/tmp/.X11-unix/X%1").arg(n)) || QFile::exists(QString("/tmp/.X%1-lock").arg(n)))
            continue;
        display.start(server, {QString(":%1").arg(n), "-screen", "0", "1600x1000x24", "-nolisten", "tcp"});
        if (!display.waitForStarted(5000))
            QSKIP("Xvfb does not start");
        for (int i = 0; i < 100 && !QFile::exists(QString("/tmp/.X11-unix/X%1").arg(n)); ++i)
            QTest::qWait(50);
        if (QFile::exists(QString("/tmp/.X11-unix/X%1").arg(n)))
            name = QString(":%1").arg(n);
        else
            display.terminate(), display.waitForFinished();
    }
    QVERIFY(!name.isEmpty());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", name);
    env.insert("QT_QPA_PLATFORM", "xcb");
    QProcess owner, paster;
    owner.setProcessEnvironment(env);
    paster.setProcessEnvironment(env);
    owner.start(QCoreApplication::applicationFilePath(), {"--copy", wd.path(), typeAfter});
    QVERIFY(owner.waitForStarted());
    bool copied = false;
    for (int i = 0; i < 600 && !copied && owner.state() == QProcess::Running; ++i) {
        owner.waitForReadyRead(100);
        copied = owner.readAllStandardOutput().contains("copied");
    }
    QVERIFY2(copied, owner.readAllStandardError().constData());
    paster.start(QCoreApplication::applicationFilePath(), {"--paste", wd.file("pasted")});
    const bool pasted = paster.waitForFinished(60000) && paster.exitCode() == 0;
    owner.kill();
    owner.waitForFinished();
    display.terminate();
    display.waitForFinished();
    QVERIFY2(pasted, paster.readAllStandardError().constData());

    const QString text = QString::fromUtf8(wd.read("pasted.txt"));
    const QString html = QString::fromUtf8(wd.read("pasted.html"));
    QCOMPARE(text.count("ВЛ 10 кВ ТП-"), rows);
    QVERIFY(!html.isEmpty());
    QVERIFY2(html.toUtf8().size() <= 2 * file.size(),
             qPrintable(QString("%1 bytes, the page %2").arg(html.toUtf8().size()).arg(file.size())));
    QTextDocument doc;
    doc.setHtml(html);
    const QString read = doc.toPlainText();
    QCOMPARE(read.count("ВЛ 10 кВ ТП-"), rows);
    QVERIFY(read.indexOf("ТП-0000") < read.indexOf("ТП-0001"));
    QVERIFY(read.indexOf(QString("ТП-%1").arg(rows - 2)) < read.indexOf(QString("ТП-%1").arg(rows - 1)));
    QVERIFY(read.contains("Итого по сети"));
    QCOMPARE(text.contains(typeAfter + " qz"), !typeAfter.isEmpty());
    QCOMPARE(read.contains(typeAfter + " qz"), !typeAfter.isEmpty());
    if (typeAfter.isEmpty())
        QCOMPARE(html.toUtf8(), file);
    // One table, as the page has it.
    QCOMPARE(html.count("<table", Qt::CaseInsensitive), QString::fromUtf8(file).count("<table", Qt::CaseInsensitive));
    QCOMPARE(doc.rootFrame()->childFrames().size(), 1);
}

int main(int argc, char** argv)
{
    // The other programs of the paste test: the same program, asked so.
    if (argc >= 3 && (QByteArray(argv[1]) == "--copy" || QByteArray(argv[1]) == "--paste")) {
        QApplication app(argc, argv);
        QLocale::setDefault(QLocale::c());
        return QByteArray(argv[1]) == "--copy"
                   ? copyInViewer(QString::fromLocal8Bit(argv[2]), argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString())
                   : pasteElsewhere(QString::fromLocal8Bit(argv[2]));
    }
    prepareTestEnvironment();
    QApplication app(argc, argv);
    TestViewPaste tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_viewpaste.moc"
