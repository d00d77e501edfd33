// Which open window reads which working files: every write of one of them,
// whoever writes, reaches the windows that read it. A command that replaces
// files asks the windows holding edits of them first; a window without
// edits then shows what the files hold, one with edits keeps them.

#include "velmor.h"

#include "cdlgarxiv.h"
#include "cdlgcompare.h"
#include "cdlgkatlin.h"
#include "cdlgkattr.h"
#include "cdlgkorona.h"
#include "cdlgregim.h"
#include "cdlgregion.h"
#include "cdlgtblbalance.h"
#include "cdlgtblener.h"
#include "cdlgtblnets.h"
#include "cgrafik.h"
#include "cgraph_dms.h"
#include "cmenus.h"
#include "cregimshow.h"
#include "csxtool.h"
#include "ctblbranches.h"
#include "ctblnodes.h"
#include "ctblrevers.h"
#include "ctbltranzit.h"
#include "ctblvarline.h"
#include "filesread.h"
#include "filenews.h"
#include "followgate.h"
#include "keptreads.h"
#include "tablegrid.h"
#include "vocabulary.h"
#include "windowfront.h"
#include "workingfiles.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QPointer>
#include <QScrollBar>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QVariant>

namespace {

const char* const readProperty = "velmorFilesRead";

// A name relative to the working directory, as the commands name files.
QString workingName(const QString& key)
{
    const QString dir = FileNews::key(Velmor_PATH) + "/";
    return key.startsWith(dir) ? key.mid(dir.size()) : key;
}

// A written file is one a window reads, or lies in a folder it lists.
bool reads(const QStringList& keys, const QString& written)
{
    return keys.contains(written) || keys.contains(QFileInfo(written).absolutePath());
}

} // namespace

void keepFilesRead(QObject* window, const QStringList& keys)
{
    window->setProperty(readProperty, keys);
}

QStringList filesRead(const QObject* window)
{
    return window->property(readProperty).toStringList();
}

QVector<QWidget*> Velmor::openWindows() const
{
    const QVector<QWidget*> all = {
        m_pDlgTblNodes, m_pDlgTblEner,  m_pDlgTblBranches, m_pDlgTblBalance, m_pDlgKatLin,
        m_pDlgKatTR,    m_pDlgRegion,   m_pGrafik,         m_pDlgKorona,     m_pDlgTblNets,
        m_pTblVarLine,  m_pTblRevers,   m_pTblTranzit,     m_pSxTool,        m_pGraphDMS,
        m_pRegimShow,   m_pDlgArxiv,    m_pDlgRegim,       m_pDlgRegimArx,   m_pDlgCompare,
    };
    QVector<QWidget*> open;
    for (QWidget* w : all)
        if (w)
            open << w;
    return open;
}

QVector<QPair<QWidget*, QStringList>> Velmor::shownFiles() const
{
    QVector<QPair<QWidget*, QStringList>> shown;
    for (QWidget* w : openWindows()) {
        QStringList names;
        // The regime diagram names what its readers read and follows it
        // by itself.
        if (w == m_pRegimShow)
            names = m_pRegimShow->readFiles();
        else
            for (const QString& k : filesRead(w))
                names << workingName(k);
        shown << qMakePair(w, names);
    }
    return shown;
}

bool Velmor::mayReplaceFiles(const QStringList& names)
{
    m_dropping.clear();
    for (const auto& shown : shownFiles()) {
        QWidget* w = shown.first;
        bool touched = false;
        for (const QString& n : names)
            touched = touched || shown.second.contains(n);
        if (!touched)
            continue;
        if (w == m_pGraphDMS) {
            if (!m_pGraphDMS->hasUnsavedChanges())
                continue;
            // The user sees which window asks.
            bringToFront(w);
            bool drop = false;
            if (!m_pGraphDMS->mayGiveWay(&drop)) {
                m_dropping.clear();
                return false;
            }
            if (drop)
                m_dropping << QPointer<QObject>(w);
            continue;
        }
        for (TableGrid* grid : w->findChildren<TableGrid*>()) {
            if (!grid->isModified())
                continue;
            bringToFront(w);
            bool drop = false;
            if (!grid->mayReplaceFile(&drop)) {
                m_dropping.clear();
                return false;
            }
            if (drop)
                m_dropping << QPointer<QObject>(grid);
        }
    }
    return true;
}

void Velmor::replacedFiles(bool ran)
{
    const QVector<QPointer<QObject>> dropping = m_dropping;
    m_dropping.clear();
    if (!ran)
        return;
    for (const QPointer<QObject>& o : dropping) {
        if (auto* grid = qobject_cast<TableGrid*>(o.data())) {
            if (grid->isModified())
                grid->reload();
        } else if (o && o == m_pGraphDMS) {
            // Its edits go even where the command left its files as they were.
            m_reopenEditor = m_pGraphDMS;
            QTimer::singleShot(0, this, &Velmor::showReplaced);
        }
    }
}

void Velmor::followWorkingFiles()
{
    WorkingFiles::setAsker([this](const QStringList& names) { return mayReplaceFiles(names); },
                           [this](bool ran) { replacedFiles(ran); });
    connect(FileNews::instance(), &FileNews::fileReplaced, this, &Velmor::noteWritten);
}

void Velmor::noteWritten(const QString& key)
{
    const QString name = workingName(key);
    if (!m_followArmed)
        m_writtenLevel = FollowGate::loopLevel();
    m_writtenLevel = qMin(m_writtenLevel, FollowGate::loopLevel());
    for (QWidget* w : openWindows()) {
        if (w == m_pRegimShow || !reads(filesRead(w), key)
            || FileNews::followedHere(w).contains(key))
            continue;
        // A window's own save (a set of files too): it shows what it wrote.
        // Being the active window says nothing: others write while the
        // user works in it.
        bool own = false;
        for (TableGrid* g : w->findChildren<TableGrid*>())
            own = own || g->isWriting();
        if (own)
            continue;
        int i = 0;
        while (i < m_written.size() && m_written[i].first != w)
            ++i;
        if (i == m_written.size())
            m_written << qMakePair(QPointer<QWidget>(w), QStringList());
        if (!m_written[i].second.contains(name))
            m_written[i].second << name;
    }
    // Once the writer is done: a command writing several files is followed
    // once, from all of them.
    if (!m_followArmed && !m_written.isEmpty()) {
        m_followArmed = true;
        QTimer::singleShot(0, this, &Velmor::followWritten);
    }
}

// Only once the loop the writer ran in takes over again: a window is never
// built anew under a call of its own, nor under a box the writer shows, nor
// while busy work hands out events (a save as the window closes). A window
// whose own menu is open takes in nothing until the menu closes.
void Velmor::followWritten()
{
    if (!FollowGate::mayFollow(m_writtenLevel)) {
        QTimer::singleShot(50, this, &Velmor::followWritten);
        return;
    }
    m_followArmed = false;
    const auto written = m_written;
    m_written.clear();
    for (const auto& w : written) {
        if (!w.first)
            continue;
        if (QWidget* menu = FollowGate::openMenu(ownMenus(w.first))) {
            m_written << w;
            // Once per menu, however many writes come while it is open.
            if (m_menuWait != menu) {
                m_menuWait = menu;
                FollowGate::afterClosing(menu, this, [this] {
                    m_menuWait = nullptr;
                    followWritten();
                });
            }
            continue;
        }
        follow(w.first, w.second);
    }
}

QList<QWidget*> Velmor::ownMenus(QWidget* w) const
{
    if (w == m_pGraphDMS)
        return {m_pGraphDMS->menuNode(), m_pGraphDMS->menuBranch()};
    return {};
}

namespace {

// What a table window shows besides its rows: the order chosen by a
// header click, the current row and the scroll position.
struct GridView {
    int sortColumn = -1;
    Qt::SortOrder order = Qt::AscendingOrder;
    QString currentKey;
    int currentColumn = 0;
    int scroll = 0;
};

QVector<GridView> gridViews(QWidget* w)
{
    QVector<GridView> views;
    for (TableGrid* g : w->findChildren<TableGrid*>()) {
        QTableWidget* t = g->table();
        GridView v;
        v.sortColumn = t->horizontalHeader()->sortIndicatorSection();
        v.order = t->horizontalHeader()->sortIndicatorOrder();
        if (t->currentRow() >= 0 && t->item(t->currentRow(), 0)) {
            v.currentKey = t->item(t->currentRow(), 0)->text();
            v.currentColumn = t->currentColumn();
        }
        v.scroll = t->verticalScrollBar()->value();
        views << v;
    }
    return views;
}

void setGridViews(QWidget* w, const QVector<GridView>& views)
{
    const QList<TableGrid*> grids = w->findChildren<TableGrid*>();
    for (int i = 0; i < grids.size() && i < views.size(); ++i) {
        QTableWidget* t = grids[i]->table();
        const GridView& v = views[i];
        if (v.sortColumn >= 0 && t->isSortingEnabled())
            t->sortByColumn(v.sortColumn, v.order);
        for (int r = 0; r < t->rowCount() && !v.currentKey.isEmpty(); ++r)
            if (t->item(r, 0) && t->item(r, 0)->text() == v.currentKey) {
                t->setCurrentCell(r, v.currentColumn);
                break;
            }
        t->verticalScrollBar()->setValue(v.scroll);
    }
}

} // namespace

void Velmor::follow(QWidget* w, const QStringList& names)
{
    if (w == m_pDlgArxiv) {
        m_pDlgArxiv->followArchive();
    } else if (w == m_pDlgRegim || w == m_pDlgRegimArx) {
        static_cast<CDlgRegim*>(w)->followFile();
    } else if (w == m_pDlgCompare) {
        m_pDlgCompare->listFiles();
    } else if (w == m_pGraphDMS) {
        // Its user let its edits go for a command that ran: no second question.
        if (w == m_reopenEditor || m_pGraphDMS->followFiles(names) == CGraph_DMS::Follow::Reopen)
            reopen(m_pGraphDMS);
    } else {
        // A table the window shows follows by its grid, unless its user
        // changed it: the save merges then.
        bool edited = false;
        for (TableGrid* g : w->findChildren<TableGrid*>())
            edited = edited || g->isModified();
        if (!edited)
            reopen(w);
    }
}

namespace {

// Lets the old window go once the new one has painted: a large diagram
// takes a good part of a second to release, and the user sees the files
// as they are now first.
class ReleaseAfterPaint : public QObject {
public:
    ReleaseAfterPaint(QWidget* shown, QObject* old) : QObject(shown), m_old(old)
    {
        shown->installEventFilter(this);
        // Painted while it was built, or never (minimised): a moment later
        // all the same.
        QTimer::singleShot(100, this, [this] { release(); });
    }
    ~ReleaseAfterPaint() override { release(); }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        // A window's painting starts with a request to its top level; the
        // children it paints may cover the top level whole.
        if (e->type() == QEvent::UpdateRequest || e->type() == QEvent::Paint)
            QTimer::singleShot(0, this, [this] { release(); });
        return false;
    }

private:
    void release()
    {
        if (m_old)
            m_old->deleteLater();
        m_old = nullptr;
    }
    QPointer<QObject> m_old;
};

} // namespace

// Built anew from its files by the request that opened it, where it stood.
// The old one goes once the loop takes over again: a write may reach here
// under a call of its own (its save, as it closes). letGoFirst: a large
// diagram goes before the new one is drawn, where the outermost loop runs
// this (no call of the old one can be under it): the new one then reuses
// its memory instead of asking the system for more, and shows sooner.
template <typename Window, typename Make>
static void rebuild(Window*& member, Make make, bool letGoFirst = false)
{
    Window* old = member;
    const bool shown = old->isVisible();
    const QRect place = old->geometry();
    const QVector<GridView> views = gridViews(old);
    member = nullptr;
    old->hide();
    if (letGoFirst && QThread::currentThread()->loopLevel() <= 1) {
        delete old;
        old = nullptr;
    }
    Window* w = shown ? make() : nullptr;
    if (!old) {
        if (w) {
            w->setGeometry(place);
            setGridViews(w, views);
        }
        return;
    }
    if (!w) {
        old->deleteLater();
        return;
    }
    new ReleaseAfterPaint(w, old);
    w->setGeometry(place);
    setGridViews(w, views);
}

void Velmor::reopen(QWidget* w)
{
    if (w == m_pGraphDMS) {
        const CGraph_DMS::View view = m_pGraphDMS->view();
        // What its follow read of the files is not read again.
        const std::shared_ptr<KeptReads> kept = m_pGraphDMS->takeKeptReads();
        rebuild(m_pGraphDMS, [this, view, kept] {
            const KeptReads::Offer offer(kept.get());
            slot_Graph_Edit();
            if (m_pGraphDMS)
                m_pGraphDMS->setView(view);
            return m_pGraphDMS;
        }, true);
        return;
    }
#define VELMOR_REOPEN(member, slot)                                                         \
    if (w == member) {                                                                      \
        rebuild(member, [this] {                                                            \
            slot();                                                                         \
            return member;                                                                  \
        });                                                                                 \
        return;                                                                             \
    }
    VELMOR_REOPEN(m_pDlgTblNodes, slot_NodesDlg)
    VELMOR_REOPEN(m_pDlgTblEner, slot_EditLoad)
    VELMOR_REOPEN(m_pDlgTblBranches, slot_BranchesDlg)
    VELMOR_REOPEN(m_pDlgTblBalance, slot_BalansEn)
    VELMOR_REOPEN(m_pDlgKatLin, slot_KatLinDlg)
    VELMOR_REOPEN(m_pDlgKatTR, slot_KatTRDlg)
    VELMOR_REOPEN(m_pDlgRegion, slot_RegionDlg)
    VELMOR_REOPEN(m_pGrafik, slot_GrafikDlg)
    VELMOR_REOPEN(m_pDlgKorona, slot_RunKorona)
    VELMOR_REOPEN(m_pTblVarLine, slot_RunMetodOtkl)
    VELMOR_REOPEN(m_pTblRevers, slot_RunRevers)
    VELMOR_REOPEN(m_pTblTranzit, slot_RunTranzit)
    VELMOR_REOPEN(m_pSxTool, slot_SxTool)
#undef VELMOR_REOPEN
    if (w == m_pDlgTblNets) {
        const QString method = m_pDlgTblNets->method();
        rebuild(m_pDlgTblNets, [this, method] {
            if (method == "2")
                slot_RunMetodB();
            else
                slot_RunMetodA();
            return m_pDlgTblNets;
        });
    }
}

void Velmor::showReplaced()
{
    // The editor whose user let its edits go, unless a follow opened it anew.
    if (m_pGraphDMS && m_pGraphDMS == m_reopenEditor)
        reopen(m_pGraphDMS);
    m_reopenEditor = nullptr;
}
