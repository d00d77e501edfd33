// Diagram editor on generated networks, and pictures of it:
//   velmor-bench-diagram [NODES...]          (default 1000 10000 30000)
//   velmor-bench-diagram --render DIR OUT.png [Create|Update|Edit]
//   velmor-bench-diagram --render-regime DIR OUT.png
// The first form prints per size the milliseconds of the network analysis
// with the first group, of drawing every group to the end, of building the
// diagram record, of drawing that record again in edit mode and of deleting
// everything drawn (with its rows) at once, with the items indexed by place
// as the open editor has them. The second
// opens the editor on the working directory DIR (offscreen works), presses
// the add button until everything is drawn, saves the diagram and saves the
// window as a PNG. The third opens the regime diagram window on DIR (its
// stored diagram and the regime of its last steady-state run, e.g. from
// velmor-run DIR 2) and saves it, 1600 by 1000, as the window shows it
// when opened.

#include "cgraph_dms.h"
#include "cregimshow.h"
#include "diagramscene.h"
#include "dialogs.h"
#include "quietdialogs.h"
#include "netgen.h"
#include "tablestore.h"
#include "velmor.h"
#include "vocabulary.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

namespace {

void writeSxTool()
{
    ShablonTable rows;
    const char* unom[] = {"0.4", "3", "6", "10", "15", "20", "35", "66", "110", "150", "220", "330", "500", "750"};
    for (int k = 0; k < 14; ++k)
        rows << QStringList{unom[k], QString("rgb(%1,%2,%3)").arg(40 * (k % 6)).arg(255 - 15 * k).arg(18 * k),
                            QString::number(60 + 10 * k), "6", QString::number(1 + k / 4),
                            QString::number(16 + 2 * k), QString::number(24 + 2 * k), QString::number(24 + 2 * k)};
    saveShablonXML("sxtool", SxToolSettings::attrs(), "sxtool", "SxTools", rows);
}

int drawAll(DiagramScene& s)
{
    int presses = 0;
    while (s.m_iNodeLeft > 0 || s.m_iOrderPos < s.m_Order.size()) {
        s.AddPST();
        if (++presses > 1000000)
            break;
    }
    s.AddPST();
    return presses + 1;
}

int render(const QString& dir, const QString& out, const QString& mode)
{
    Velmor_PATH = QDir(dir).absolutePath() + "/";
    QDir::setCurrent(Velmor_PATH);
    CGraph_DMS w(mode, nullptr);
    if (mode != "Edit") {
        drawAll(*w.scene());
        // Kept, so that a later "Edit" picture shows the stored diagram.
        w.SaveGraphToXML(QString());
    }
    w.resize(1750, 850);
    w.show();
    QApplication::processEvents();
    w.m_pView->fitInView(w.scene()->itemsBoundingRect(), Qt::KeepAspectRatio);
    QApplication::processEvents();
    return w.grab().save(out) ? 0 : 1;
}

int renderRegime(const QString& dir, const QString& out)
{
    Velmor_PATH = QDir(dir).absolutePath() + "/";
    QDir::setCurrent(Velmor_PATH);
    if (!QFile::exists(Velmor_PATH + "regim.xml"))
        std::fprintf(stderr, "%s has no regim.xml: the picture shows the network's own values\n",
                     qPrintable(dir));
    CRegimShow w("View", nullptr);
    w.resize(1600, 1000);
    w.show();
    QApplication::processEvents();
    return w.grab().save(out) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QuietDialogs quiet;
    Dialogs::install(&quiet);
    initVelmorResources();
    if (argc >= 4 && QString(argv[1]) == "--render")
        return render(argv[2], argv[3], argc >= 5 ? QString(argv[4]) : QString("Create"));
    if (argc >= 4 && QString(argv[1]) == "--render-regime")
        return renderRegime(argv[2], argv[3]);

    std::vector<int> sizes;
    for (int k = 1; k < argc; ++k)
        sizes.push_back(QString(argv[k]).toInt());
    if (sizes.empty())
        sizes = {1000, 10000, 30000};
    std::printf("%8s %8s %8s %10s %10s %10s %10s %10s\n", "nodes", "items", "presses", "analysis",
                "drawing", "record", "reload", "delete");
    for (const int size : sizes) {
        QTemporaryDir dir;
        const GeneratedNetwork net = generateNetwork(size, 1);
        if (!writeWorkDir(dir.path(), net))
            return 1;
        Velmor_PATH = dir.path() + "/";
        writeSxTool();
        QElapsedTimer t;
        QObject owner;
        auto* s = new DiagramScene(&owner);
        s->m_iBuild = 1;
        t.start();
        s->CalcModel();
        const qint64 analysis = t.elapsed();
        t.restart();
        const int presses = drawAll(*s);
        const qint64 drawing = t.elapsed();
        t.restart();
        SxemaLin rec;
        s->fillRecord(rec);
        const qint64 record = t.elapsed();
        saveSxemaXML(rec);
        const int items = s->items().size();
        delete s;
        auto* e = new DiagramScene(&owner);
        e->m_iBuild = 0;
        t.restart();
        e->CalcModel();
        const qint64 reload = t.elapsed();
        for (QGraphicsItem* it : e->items())
            it->setSelected(true);
        // The editor's view has the scene index every item by its place at
        // the first paint; a lookup by place does the same here.
        QCoreApplication::processEvents();
        e->itemAt(QPointF(0, 0), QTransform());
        t.restart();
        e->DelItems();
        const qint64 removal = t.elapsed();
        delete e;
        std::printf("%8d %8d %8d %10lld %10lld %10lld %10lld %10lld\n", size, items, presses, analysis,
                    drawing, record, reload, removal);
    }
    Dialogs::install(nullptr);
    return 0;
}
