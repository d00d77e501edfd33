// The opening of the archive window "Работа с архивом потерь" on a large archive.
//   velmor-bench-arxiv DIR [ROWS [RUNS]]
// writes DIR/arxivpot.xml of twelve months of 2024 of ROWS rows each
// (default 10004) when it is not there, then opens the window RUNS times
// (default 5), as the main window's button does, until it is painted:
//   read MS       the archive read by the program's reader alone
//   open MS       the window built, shown and painted
// and the medians of both.

#include "cdlgarxiv.h"
#include "lossarchive.h"
#include "quietdialogs.h"
#include "vocabulary.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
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
    QDir().mkpath(Velmor_PATH);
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
    Dialogs::install(nullptr);
    return 0;
}
