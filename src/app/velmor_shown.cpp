// Which open window shows which working files: a command that replaces
// files asks the windows holding edits of them first, and the windows
// without edits then show what the files hold.

#include "velmor.h"

#include "cdlgarxiv.h"
#include "cdlgkatlin.h"
#include "cdlgkattr.h"
#include "cdlgkorona.h"
#include "cdlgregion.h"
#include "cdlgtblbalance.h"
#include "cdlgtblener.h"
#include "cdlgtblnets.h"
#include "cgrafik.h"
#include "cgraph_dms.h"
#include "cregimshow.h"
#include "csxtool.h"
#include "ctblbranches.h"
#include "ctblnodes.h"
#include "ctblrevers.h"
#include "ctbltranzit.h"
#include "ctblvarline.h"
#include "filenews.h"
#include "tablegrid.h"
#include "vocabulary.h"
#include "windowfront.h"
#include "workingfiles.h"

#include <QTimer>

QVector<QPair<QWidget*, QStringList>> Velmor::shownFiles() const
{
    const QStringList sxema{"Sxema_base.xml"};
    const QVector<QPair<QWidget*, QStringList>> all = {
        {m_pDlgTblNodes, {"uzl.xml"}},
        {m_pDlgTblEner, {"uzl.xml"}},
        {m_pDlgTblBranches, {"vtv.xml", "kat_lin.xml", "kat_tr.xml"}},
        {m_pDlgTblBalance, {"vtv.xml"}},
        {m_pDlgKatLin, {"kat_lin.xml"}},
        {m_pDlgKatTR, {"kat_tr.xml"}},
        {m_pDlgRegion, {"region.xml"}},
        {m_pGrafik, {"grafiki.xml"}},
        {m_pDlgKorona, {"korona.xml", "distrkor.xml"}},
        {m_pDlgTblNets, {"calcnets.xml"}},
        {m_pTblVarLine, {"lineotkl.xml", "vtv.xml"}},
        {m_pTblRevers, {"revers.xml", "uzl.xml"}},
        {m_pTblTranzit, {"tranzit.xml", "uzl.xml"}},
        {m_pSxTool, {"sxtool.xml"}},
        {m_pGraphDMS, sxema + QStringList{"uzl.xml", "vtv.xml", "kat_lin.xml", "kat_tr.xml"}},
        {m_pRegimShow, sxema + QStringList{"regim.xml"}},
        {m_pDlgArxiv, {"arxivpot.xml"}},
    };
    QVector<QPair<QWidget*, QStringList>> open;
    for (const auto& w : all)
        if (w.first)
            open << w;
    return open;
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
    m_replacing = names;
    return true;
}

void Velmor::replacedFiles(bool ran)
{
    m_replacing.clear();
    const QVector<QPointer<QObject>> dropping = m_dropping;
    m_dropping.clear();
    if (!ran)
        return;
    for (const QPointer<QObject>& o : dropping) {
        if (auto* grid = qobject_cast<TableGrid*>(o.data())) {
            if (grid->isModified())
                grid->reload();
        } else if (o && o == m_pGraphDMS && !m_replaced.contains("uzl.xml")) {
            // Its edits go even where the command left its files as they were.
            if (m_replaced.isEmpty())
                QTimer::singleShot(0, this, &Velmor::showReplaced);
            m_replaced << "uzl.xml";
        }
    }
}

void Velmor::followWorkingFiles()
{
    WorkingFiles::setAsker([this](const QStringList& names) { return mayReplaceFiles(names); },
                           [this](bool ran) { replacedFiles(ran); });
    // The table windows follow their files by themselves; the diagrams and
    // the archive are built again once the command is done.
    connect(FileNews::instance(), &FileNews::fileReplaced, this, [this](const QString& path) {
        for (const QString& n : qAsConst(m_replacing)) {
            if (path != FileNews::key(Velmor_PATH + n) || m_replaced.contains(n))
                continue;
            if (m_replaced.isEmpty())
                QTimer::singleShot(0, this, &Velmor::showReplaced);
            m_replaced << n;
        }
    });
}

namespace {

// A window built again from its files where the old one stood; a hidden
// one is only dropped, the next request builds it.
template <typename Window, typename Make>
void rebuild(Window*& member, Make make)
{
    Window* old = member;
    const bool shown = old->isVisible();
    const QRect place = old->geometry();
    member = nullptr;
    delete old;
    if (!shown)
        return;
    Window* w = make();
    w->setGeometry(place);
}

bool anyOf(const QStringList& replaced, const QStringList& names)
{
    for (const QString& n : names)
        if (replaced.contains(n))
            return true;
    return false;
}

} // namespace

void Velmor::showReplaced()
{
    const QStringList replaced = m_replaced;
    m_replaced.clear();
    // The editor's user was asked before the files went.
    if (m_pGraphDMS && anyOf(replaced, {"Sxema_base.xml", "uzl.xml", "vtv.xml"}))
        rebuild(m_pGraphDMS, [this] {
            slot_Graph_Edit();
            return m_pGraphDMS;
        });
    if (m_pRegimShow && anyOf(replaced, {"Sxema_base.xml"}))
        rebuild(m_pRegimShow, [this] {
            slot_Graph_View();
            return m_pRegimShow;
        });
    if (m_pDlgArxiv && anyOf(replaced, {"arxivpot.xml"}))
        rebuild(m_pDlgArxiv, [this] {
            slot_ArxivDlg();
            return m_pDlgArxiv;
        });
}
