// The opening of the archive window "Работа с архивом потерь" on a large archive.
//   velmor-bench-arxiv DIR [ROWS [RUNS]]
// writes DIR/arxivpot.xml of twelve months of 2024 of ROWS rows each
// (default 10004) when it is not there, then opens the window RUNS times
// (default 5), as the main window's button does, until it is painted:
//   read MS       the archive read by the program's reader alone
//   open MS       the window built, shown and painted
// and the medians of both. Then RUNS times, on the window opened, all twelve
// months ticked and "Показать" clicked:
//   shown MS      the click until the page's viewer is painted
//   preview MS    the viewer's preview button until the preview is painted
//   lastpage MS   "Последняя страница" pressed in the preview as soon as it
//                 shows, until painted; the page in view and the pages of the
//                 whole printout
// and their medians.

#include "cdlgarxiv.h"
#include "cviewhtml.h"
#include "lossarchive.h"
#include "paperfit.h"
#include "paperpreview.h"
#include "quietdialogs.h"
#include "vocabulary.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPushButton>
#include <QTableWidget>
#include <QToolBar>
#include <QtTest/QTest>
#include <algorithm>
#include <cstdio>

namespace {

qint64 median(QVector<qint64> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

bool writeArchive(int rows)
{
    QVector<RaionPoter> records;
    for (int m = 0; m < 12; ++m) {
        RaionPoter r;
        r.year = 2024;
        r.period = m;
        r.type = 0;
        for (int j = 0; j < rows; ++j) {
            const bool total = j % 9 == 8;
            const QString unom = total ? "0" : U_noms.value(j % 9 + 1);
            QStringList row{total ? QString("Район %1 всего").arg(j / 9)
                                  : QString("Район %1 - %2 кВ").arg(j / 9).arg(U_noms.value(j % 9 + 1)),
                            QString("r%1").arg(j), unom};
            for (int c = 3; c < attrArx.size(); ++c)
                row << QString::number(0.013 * ((j * 7 + c * 3 + m) % 1000), 'f', 3);
            r.rows << row;
        }
        records << r;
    }
    return saveArxivXML(Velmor_PATH + "arxivpot.xml", records);
}

// Opens the viewer the archive window asks for, and presses "Последняя
// страница" in its preview as soon as the preview shows.
struct LastPage : QuietDialogs {
    CViewHtml* viewer = nullptr;
    QElapsedTimer clock;
    qint64 preview = 0, last = 0;
    int page = 0, pages = 0;
    void openReport(const QString& name, bool html) override
    {
        viewer = new CViewHtml(name, html ? "html" : "txt", nullptr);
    }
    void printPreview(PaperBook& book, QWidget*, bool landscape) override
    {
        PaperPreview shown(book, landscape);
        shown.show();
        QApplication::processEvents();
        shown.grab();
        preview = clock.elapsed();
        QElapsedTimer t;
        t.start();
        for (QAction* a : shown.findChild<QToolBar*>()->actions())
            if (a->text() == QStringLiteral("Последняя страница")) {
                QWidget* button = shown.findChild<QToolBar*>()->widgetForAction(a);
                QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
            }
        QApplication::processEvents();
        shown.grab();
        last = t.elapsed();
        page = shown.currentPage();
        while (book.layMore()) {
        }
        pages = book.pages();
    }
};

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "velmor-bench-arxiv DIR [ROWS [RUNS]]\n");
        return 2;
    }
    QuietDialogs quiet;
    Dialogs::install(&quiet);
    Velmor_PATH = QDir(QString::fromLocal8Bit(argv[1])).absolutePath() + "/";
    QDir().mkpath(Velmor_PATH + "html");
    const int rows = argc > 2 ? QString(argv[2]).toInt() : 10004;
    const int runs = argc > 3 ? QString(argv[3]).toInt() : 5;
    if (!QFileInfo::exists(Velmor_PATH + "arxivpot.xml") && !writeArchive(rows))
        return 1;
    pYear = "2024";
    QVector<qint64> reads, opens;
    for (int k = 0; k < runs; ++k) {
        QElapsedTimer t;
        t.start();
        const int n = ReadArxivXML(Velmor_PATH + "arxivpot.xml").size();
        reads << t.elapsed();
        t.start();
        auto* w = new CDlgArxiv(nullptr);
        w->show();
        QApplication::processEvents();
        w->grab();
        opens << t.elapsed();
        std::printf("read %lld open %lld (%d records)\n", reads.last(), opens.last(), n);
        w->close();
        QApplication::processEvents();
    }
    std::printf("median read %lld open %lld\n", median(reads), median(opens));

    QVector<qint64> shows, previews, lasts;
    for (int k = 0; k < runs; ++k) {
        LastPage pressing;
        Dialogs::install(&pressing);
        auto* w = new CDlgArxiv(nullptr);
        w->show();
        QApplication::processEvents();
        for (int r = 0; r < 12; ++r)
            w->tableWidget->item(r, 1)->setCheckState(Qt::Checked);
        QElapsedTimer t;
        t.start();
        QTest::mouseClick(w->ShowButton, Qt::LeftButton);
        if (!pressing.viewer) {
            std::fprintf(stderr, "no page shown\n");
            return 1;
        }
        QApplication::processEvents();
        pressing.viewer->grab();
        shows << t.elapsed();
        pressing.clock.start();
        QTest::mouseClick(pressing.viewer->findChild<QPushButton*>("m_PreviewButton"), Qt::LeftButton);
        previews << pressing.preview;
        lasts << pressing.last;
        std::printf("shown %lld preview %lld lastpage %lld page %d of %d\n", shows.last(), previews.last(),
                    lasts.last(), pressing.page, pressing.pages);
        delete pressing.viewer;
        w->close();
        QApplication::processEvents();
        Dialogs::install(&quiet);
    }
    std::printf("median shown %lld preview %lld lastpage %lld\n", median(shows), median(previews), median(lasts));
    Dialogs::install(nullptr);
    return 0;
}
