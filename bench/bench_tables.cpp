// Table windows on generated networks, without a display:
//   velmor-bench-tables [NODES...]          (default 2500 10000 50000)
// prints per size and window one line
//   WINDOW NODES open MS filter MS save MS
// "open" is the window made, shown and drawn once; "filter" is its main row
// filter (the voltage filter, in the energy window the meter filter)
// switched to its widest setting and back, each step drawn; "save" is the
// save button answered Yes, data check included.
// Then the node and branch tables as they open and, as a user who sorts
// first, sorted by a header click: by the number ("Номер", "Начало"), which
// leaves the rows nearly in file order, and by a column that reorders them
// ("Название", "R, Ом"):
//   WINDOW NODES BY there MS back MS add MS copy MS delete MS find MS save MS
//   branches NODES calcall BY MS BY MS BY MS
// BY is "unsorted" or the header clicked, without its blanks and commas
// ("RОм"); "there" and "back" set the voltage filter to 35 kV and to "Все";
// "calcall" is "Пересчитать параметры всех ветвей". The energy window the
// same way, unsorted and sorted by "Номер" and "Название":
//   energy NODES BY shablon MS calcq MS export MS import MS there MS back MS find MS save MS
// "shablon" is the energies from the powers answered Yes, "calcq" the
// reactive energies by the common tangent (every node ticked), "export" and
// "import" the workbook "Energy.xlsx" out and back in, "there" and "back"
// the meter filter to all nodes and back.
// Last, a window without edits that follows its file as a command replaces
// it (the node and energy windows, unsorted and sorted by "Название"):
//   follow WINDOW NODES BY sort MS write MS written MS same MS cell MS edited MS
// "sort" is the header click (0 unsorted), "write" uzl.xml written with
// every node renamed while the window is closed, "written" the same write
// with the window open (the window showing the rows included), "same" a
// write of the rows it already shows, "cell" a write of one node's load
// changed, "edited" the same with a cell of the window edited and unsaved.
//   velmor-bench-tables --follow [NODES...]
// prints only the follow lines.
//   velmor-bench-tables --base DIR
// opens the regime tables window on DIR/regim.xml (after `velmor-run DIR 2`)
// and prints `base NODES MS cpu MS busy yes|no`: "Базовый" clicked and
// answered Yes, until the node table is written (and the processor time of
// it), and whether the wait cursor showed while it was written.

#include "cdlgtblbalance.h"
#include "cdlgregim.h"
#include "cdlgtblener.h"
#include "ctblbranches.h"
#include "ctblnodes.h"
#include "dialogs.h"
#include "netgen.h"
#include "nettables.h"
#include "quietdialogs.h"
#include "tablegrid.h"
#include "tablestore.h"
#include "vocabulary.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <cstdio>
#include <ctime>
#include <functional>

namespace {

// Yes to every question, so that the save writes; nothing is shown.
class Yes : public QuietDialogs {
public:
    int box(const Dialogs::Box& b) override
    {
        return (b.buttons & Dialogs::Yes) ? int(Dialogs::Yes) : int(Dialogs::Ok);
    }
};

void settle()
{
    QApplication::processEvents();
    QApplication::processEvents();
}

qint64 timed(const std::function<void()>& f)
{
    QElapsedTimer t;
    t.start();
    f();
    settle();
    return t.elapsed();
}

template <typename W>
void showReady(W* w)
{
    w->resize(1200, 800);
    w->show();
}

// Widest setting of a voltage combo is its first entry; the narrow one is
// the 110 kV class.
qint64 voltageFilter(QWidget* w)
{
    auto* combo = w->findChild<QComboBox*>(QStringLiteral("UNOMcombo"));
    const int narrow = combo->findText(QStringLiteral("110"), Qt::MatchStartsWith);
    combo->setCurrentIndex(narrow);
    settle();
    const qint64 ms = timed([&] {
        combo->setCurrentIndex(0);
        settle();
        combo->setCurrentIndex(narrow);
    });
    combo->setCurrentIndex(0);
    settle();
    return ms;
}

qint64 meterFilter(QWidget* w)
{
    auto* box = w->findChild<QCheckBox*>(QStringLiteral("ShowCounter"));
    return timed([&] {
        box->click(); // all rows
        settle();
        box->click(); // back
    });
}

void line(const char* window, int nodes, qint64 open, qint64 filter, qint64 save)
{
    std::printf("%s %d open %lld filter %lld save %lld\n", window, nodes, (long long)open,
                (long long)filter, (long long)save);
    std::fflush(stdout);
}

template <typename W>
void bench(const char* name, int nodes, const std::function<qint64(QWidget*)>& filter,
           const std::function<bool(W*)>& save)
{
    W* w = nullptr;
    const qint64 open = timed([&] {
        w = new W(nullptr);
        showReady(w);
    });
    const qint64 f = filter(w);
    const qint64 s = timed([&] { save(w); });
    delete w;
    settle();
    line(name, nodes, open, f, s);
}

// Sorts the table as a header click does: ascending by that column.
void sortBy(QWidget* w, const QString& header)
{
    auto* t = w->findChild<QTableWidget*>(QStringLiteral("tableWgt"));
    for (int c = 0; c < t->columnCount(); ++c) {
        if (t->horizontalHeaderItem(c) && t->horizontalHeaderItem(c)->text() == header) {
            t->horizontalHeader()->setSortIndicator(c, Qt::AscendingOrder);
            break;
        }
    }
    settle();
}

void click(QWidget* w, const char* name)
{
    w->findChild<QAbstractButton*>(QString::fromLatin1(name))->click();
}

QString byLabel(const QString& header)
{
    if (header.isEmpty())
        return QStringLiteral("unsorted");
    QString t = header;
    return t.replace(QLatin1Char(' '), QString()).replace(QLatin1Char(','), QString());
}

template <typename W>
void benchSorted(const char* name, int nodes, const QString& header, const QString& narrow,
                 const std::function<bool(W*)>& save)
{
    W* win = new W(nullptr);
    showReady(win);
    settle();
    QWidget* w = win;
    if (!header.isEmpty())
        sortBy(w, header);
    auto* combo = w->findChild<QComboBox*>(QStringLiteral("UNOMcombo"));
    auto* t = w->findChild<QTableWidget*>(QStringLiteral("tableWgt"));
    const int narrowIndex = combo->findText(narrow);
    const qint64 there = timed([&] { combo->setCurrentIndex(narrowIndex); });
    const qint64 back = timed([&] { combo->setCurrentIndex(0); });
    t->setCurrentCell(t->rowCount() / 2, 1);
    const qint64 add = timed([&] { click(w, "AddButton"); });
    t->setCurrentCell(t->rowCount() / 3, 1);
    const qint64 copy = timed([&] { click(w, "CopyButton"); });
    const qint64 del = timed([&] { click(w, "DelButton"); });
    w->findChild<QLineEdit*>(QStringLiteral("LineFind"))->setText(QStringLiteral("no such row"));
    const qint64 find = timed([&] { click(w, "FindButton"); });
    const qint64 s = timed([&] { save(win); });
    delete win;
    settle();
    std::printf("%s %d %s there %lld back %lld add %lld copy %lld delete %lld find %lld save %lld\n",
                name, nodes, qPrintable(byLabel(header)), (long long)there, (long long)back,
                (long long)add, (long long)copy, (long long)del, (long long)find, (long long)s);
    std::fflush(stdout);
}

// "Пересчитать параметры всех ветвей" in a fresh window, unsorted and after
// each sort.
void benchCalcAll(int nodes)
{
    QString out = QStringLiteral("branches %1 calcall").arg(nodes);
    for (const QString& by : {QString(), QStringLiteral("Начало"), QStringLiteral("R, Ом")}) {
        auto* w = new CDlgTblBranches(nullptr);
        showReady(w);
        settle();
        if (!by.isEmpty())
            sortBy(w, by);
        const qint64 ms = timed([&] { click(w, "CalcAllButton"); });
        delete w;
        settle();
        out += QStringLiteral(" %1 %2").arg(byLabel(by)).arg(ms);
    }
    std::printf("%s\n", qPrintable(out));
    std::fflush(stdout);
}

// The energy window's bulk writes and its meter filter, after a sort by
// header (none: as it opens).
void benchEnergy(int nodes, const QString& header)
{
    auto* w = new CDlgTblEner(nullptr);
    showReady(w);
    settle();
    if (!header.isEmpty())
        sortBy(w, header);
    auto* t = w->findChild<QTableWidget*>(QStringLiteral("tableWgt"));
    const qint64 shablon = timed([&] { click(w, "Shablon"); });
    {
        // Every node may have its reactive energy recomputed.
        const TableGrid::SortPause pause(w->grid());
        for (int r = 0; r < t->rowCount(); ++r)
            w->grid()->setText(r, UzlCol::Q, QStringLiteral("1"));
    }
    settle();
    const qint64 calcq = timed([&] { click(w, "QButton"); });
    const qint64 exported = timed([&] { click(w, "ExportButton"); });
    const qint64 imported = timed([&] { click(w, "ImportButton"); });
    auto* box = w->findChild<QCheckBox*>(QStringLiteral("ShowCounter"));
    const qint64 there = timed([&] { box->click(); });
    const qint64 back = timed([&] { box->click(); });
    w->findChild<QLineEdit*>(QStringLiteral("LineFind"))->setText(QStringLiteral("no such row"));
    const qint64 find = timed([&] { click(w, "FindButton"); });
    const qint64 s = timed([&] { w->slot_saveEner(); });
    delete w;
    settle();
    std::printf("energy %d %s shablon %lld calcq %lld export %lld import %lld there %lld back %lld "
                "find %lld save %lld\n",
                nodes, qPrintable(byLabel(header)), (long long)shablon, (long long)calcq,
                (long long)exported, (long long)imported, (long long)there, (long long)back,
                (long long)find, (long long)s);
    std::fflush(stdout);
}

template <typename W>
void benchFollow(const char* name, int nodes, const QString& header)
{
    ShablonTable rows = ReadShablonXML(QStringLiteral("uzl"), attrUzl, QStringLiteral("Node"));
    const auto write = [&](const QString& suffix) {
        for (QStringList& r : rows)
            r[UzlCol::name] = r[UzlCol::name].section('~', 0, 0) + suffix;
        saveUzl(rows);
    };
    const qint64 alone = timed([&] { write(QStringLiteral("~a")); });
    W* w = new W(nullptr);
    showReady(w);
    settle();
    const qint64 sorted = timed([&] {
        if (!header.isEmpty())
            sortBy(w, header);
    });
    const qint64 followed = timed([&] { write(QStringLiteral("~b")); });
    const qint64 same = timed([&] { write(QStringLiteral("~b")); });
    const int middle = rows.size() / 2;
    const auto load = [&](const QString& pn) {
        rows[middle][UzlCol::Pn] = pn;
        saveUzl(rows);
    };
    const qint64 cell = timed([&] { load(QStringLiteral("1.25")); });
    w->grid()->setText(0, UzlCol::WPn, QStringLiteral("12345"));
    const qint64 edited = timed([&] { load(QStringLiteral("1.5")); });
    delete w;
    settle();
    std::printf("follow %s %d %s sort %lld write %lld written %lld same %lld cell %lld edited "
                "%lld\n",
                name, nodes, qPrintable(header.isEmpty() ? QStringLiteral("unsorted") : header),
                (long long)sorted, (long long)alone, (long long)followed, (long long)same,
                (long long)cell, (long long)edited);
    std::fflush(stdout);
}

void copyFile(const QString& from, const QString& to)
{
    QFile::remove(to);
    QFile::copy(from, to);
}

} // namespace

// "Базовый" of the regime tables window on a solved working directory.
int baseRegime(const QString& dir)
{
    Velmor_PATH = QDir(dir).absolutePath() + "/";
    QDir::setCurrent(Velmor_PATH);
    bool busy = false;
    struct Watch : Yes {
        bool* busy;
        int box(const Dialogs::Box& b) override
        {
            const QCursor* c = QGuiApplication::overrideCursor();
            if (!(b.buttons & Dialogs::Yes))
                *busy = *busy || (c && c->shape() == Qt::WaitCursor);
            return Yes::box(b);
        }
    } watch;
    watch.busy = &busy;
    Dialogs::install(&watch);
    CDlgRegim w(Velmor_PATH + "regim.xml", nullptr);
    w.show();
    QApplication::processEvents();
    QElapsedTimer t;
    t.start();
    const std::clock_t cpu = std::clock();
    QTest::mouseClick(w.findChild<QPushButton*>("BaseButton"), Qt::LeftButton);
    const qint64 took = t.elapsed();
    const long long cpuMs = (std::clock() - cpu) * 1000LL / CLOCKS_PER_SEC;
    std::printf("base %d %lld cpu %lld busy %s\n", ReadShablonXML("uzl", attrUzl, "Node").size(), took, cpuMs,
                busy ? "yes" : "no");
    Dialogs::install(nullptr);
    return 0;
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc >= 3 && QString(argv[1]) == "--base")
        return baseRegime(QString::fromLocal8Bit(argv[2]));
    Yes yes;
    Dialogs::install(&yes);

    QList<int> sizes;
    bool followOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (QString(argv[i]) == "--follow")
            followOnly = true;
        else
            sizes << QString::fromLocal8Bit(argv[i]).toInt();
    }
    if (sizes.isEmpty())
        sizes = {2500, 10000, 50000};

    const QString demo = QStringLiteral(VELMOR_DEMO_DIR);
    for (int n : sizes) {
        if (n < 50)
            continue;
        QTemporaryDir dir;
        if (!writeWorkDir(dir.path(), generateNetwork(n))) {
            std::fprintf(stderr, "cannot write the network of %d nodes\n", n);
            return 1;
        }
        copyFile(demo + "/kat_lin.xml", dir.path() + "/kat_lin.xml");
        copyFile(demo + "/kat_tr.xml", dir.path() + "/kat_tr.xml");
        Velmor_PATH = QDir(dir.path()).absolutePath() + "/";
        QDir::setCurrent(Velmor_PATH);
        TmRas = 30;

        if (followOnly) {
            for (const QString& by : {QString(), QStringLiteral("Название")}) {
                benchFollow<CDlgTblNodes>("nodes", n, by);
                benchFollow<CDlgTblEner>("energy", n, by);
            }
            continue;
        }
        bench<CDlgTblNodes>("nodes", n, voltageFilter, [](CDlgTblNodes* w) { return w->slot_saveNodes(); });
        bench<CDlgTblBranches>("branches", n, voltageFilter,
                               [](CDlgTblBranches* w) { return w->slot_saveVtv(); });
        bench<CDlgTblBalance>("balance", n, voltageFilter,
                              [](CDlgTblBalance* w) { return w->slot_saveVtv(); });
        bench<CDlgTblEner>("energy", n, meterFilter, [](CDlgTblEner* w) { return w->slot_saveEner(); });
        for (const QString& by : {QString(), QStringLiteral("Номер"), QStringLiteral("Название")})
            benchSorted<CDlgTblNodes>("nodes", n, by, QStringLiteral("35 кВ"),
                                      [](CDlgTblNodes* w) { return w->slot_saveNodes(); });
        for (const QString& by : {QString(), QStringLiteral("Начало"), QStringLiteral("R, Ом")})
            benchSorted<CDlgTblBranches>("branches", n, by, QStringLiteral("35"),
                                         [](CDlgTblBranches* w) { return w->slot_saveVtv(); });
        benchCalcAll(n);
        for (const QString& by : {QString(), QStringLiteral("Номер"), QStringLiteral("Название")})
            benchEnergy(n, by);
        for (const QString& by : {QString(), QStringLiteral("Название")}) {
            benchFollow<CDlgTblNodes>("nodes", n, by);
            benchFollow<CDlgTblEner>("energy", n, by);
        }
    }
    Dialogs::install(nullptr);
    return 0;
}
