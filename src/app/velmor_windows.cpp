// Opening the other windows, and the file commands of the main window.

#include "velmor.h"
#include "busy.h"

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
#include "cfiledeldlg.h"
#include "cfiledlg.h"
#include "cgraph_dms.h"
#include "cregimshow.h"
#include "csxtool.h"
#include "ctblbranches.h"
#include "ctblnodes.h"
#include "ctblrevers.h"
#include "ctbltranzit.h"
#include "ctblvarline.h"
#include "dialogs.h"
#include "filesread.h"
#include "loadgraph.h"
#include "lossarchive.h"
#include "tablegrid.h"
#include "vocabulary.h"
#include "windowfront.h"
#include "workingfiles.h"

#include <QFileInfo>

// One window of each kind: a request brings the open one to the front,
// with whatever it holds. The window clears the member when it goes.
template <typename Window>
static void showWindow(Velmor* main, Window*& member)
{
    if (!member) {
        // A table of 50,000 rows takes a second or more to read and lay out.
        BusyScope busy;
        member = builtReading([main] { return new Window(main); });
        member->show();
        return;
    }
    bringToFront(member);
}

// A window to be built anew in place of the open one: its unsaved edits
// are saved or dropped by the user's answer first. False when it stays
// (Отмена, or a save that wrote nothing); it is then in front.
static bool mayRebuild(QWidget* w)
{
    for (TableGrid* grid : w->findChildren<TableGrid*>()) {
        if (!grid->isModified())
            continue;
        // The user sees which window asks.
        bringToFront(w);
        if (!grid->mayReplaceFile())
            return false;
    }
    return true;
}

void Velmor::slot_NodesDlg()
{
    showWindow(this, m_pDlgTblNodes);
}

void Velmor::slot_BranchesDlg()
{
    showWindow(this, m_pDlgTblBranches);
}

void Velmor::slot_BalansEn()
{
    showWindow(this, m_pDlgTblBalance);
}

void Velmor::slot_EditLoad()
{
    showWindow(this, m_pDlgTblEner);
}
void Velmor::slot_EditData(QString) { slot_EditLoad(); }
void Velmor::slot_KatLinDlg()
{
    showWindow(this, m_pDlgKatLin);
}

void Velmor::slot_KatTRDlg()
{
    showWindow(this, m_pDlgKatTR);
}

void Velmor::slot_RegionDlg()
{
    showWindow(this, m_pDlgRegion);
}
void Velmor::slot_GrafikDlg()
{
    showWindow(this, m_pGrafik);
}
void Velmor::slot_ArxivDlg()
{
    if (m_pDlgArxiv) {
        bringToFront(m_pDlgArxiv);
        return;
    }
    BusyScope busy;
    m_pDlgArxiv = builtReading([this] { return new CDlgArxiv(this); });
    connect(m_pDlgArxiv, &QObject::destroyed, this, [this] { m_pDlgArxiv = nullptr; });
    m_pDlgArxiv->show();
}
void Velmor::slot_RunKorona()
{
    // Built anew from the saved files, which its calculation reads.
    if (m_pDlgKorona && !mayRebuild(m_pDlgKorona))
        return;
    delete m_pDlgKorona;
    m_pDlgKorona = nullptr;
    m_pDlgKorona = builtReading([this] { return new CDlgKorona(this); });
    m_pDlgKorona->show();
}
// One design-scheme list at a time; it picks its networks with a chooser
// of its own over the folder "net".
static void openNets(Velmor* main, const QString& method)
{
    if (CDlgTblNets* open = main->m_pDlgTblNets) {
        if (open->method() == method) {
            bringToFront(open);
            return;
        }
        // The list of the other method goes; both edit one file.
        if (!mayRebuild(open))
            return;
    }
    delete main->m_pDlgTblNets;
    main->m_pDlgTblNets = nullptr;
    auto* w = builtReading([main, method] { return new CDlgTblNets(main, method); });
    w->setChooserMaker([](QWidget* parent) {
        auto* chooser = new CFileDlg(parent);
        chooser->CreateList(CFileDlg::Load, Velmor_PATH + "net/", Velmor_PATH);
        return chooser;
    });
    main->m_pDlgTblNets = w;
    w->show();
}

void Velmor::slot_RunMetodA()
{
    openNets(this, "1");
}

void Velmor::slot_RunMetodB()
{
    openNets(this, "2");
}
// The variant windows have no parent and only hide when closed: the next
// request shows the same window again (it follows the network files), and
// they go with this window at the end.
template <typename Window>
static void openVariant(Velmor* main, Window*& member)
{
    if (member) {
        bringToFront(member);
        return;
    }
    member = builtReading([main] { return new Window(main); });
    main->adoptWindow(member);
    member->show();
}

void Velmor::slot_RunMetodOtkl()
{
    openVariant(this, m_pTblVarLine);
}

void Velmor::slot_RunRevers()
{
    openVariant(this, m_pTblRevers);
}

void Velmor::slot_RunTranzit()
{
    openVariant(this, m_pTblTranzit);
}
void Velmor::slot_SxTool()
{
    if (m_pSxTool) {
        bringToFront(m_pSxTool);
        return;
    }
    m_pSxTool = builtReading([this] { return new CSxTool(this); });
    connect(m_pSxTool, &QObject::destroyed, this, [this, w = m_pSxTool] {
        if (m_pSxTool == w)
            m_pSxTool = nullptr;
    });
    m_pSxTool->show();
}

static const char* const openedAs = "velmorOpenedAs";

// A fresh editor from the files on disk; the previous one goes, unless its
// unsaved work is to stay. An open editor asked for editing only comes to
// the front. False when nothing was opened.
static bool openGraph(Velmor* main, const QString& mode)
{
    // The editor opened for editing comes back as it is; one drawn anew or
    // updated gives way to the stored diagram only when its user says so.
    if (main->m_pGraphDMS && mode == "Edit" && main->m_pGraphDMS->isVisible()
        && main->m_pGraphDMS->property(openedAs).toString() == mode) {
        bringToFront(main->m_pGraphDMS);
        return true;
    }
    if (main->m_pGraphDMS && !main->m_pGraphDMS->mayGiveWay())
        return false;
    BusyScope busy;
    delete main->m_pGraphDMS;
    main->m_pGraphDMS = nullptr;
    CGraph_DMS* w = builtReading([mode, main] { return new CGraph_DMS(mode, main); });
    w->setProperty(openedAs, mode);
    main->m_pGraphDMS = w;
    QObject::connect(w, &QObject::destroyed, main, [main, w] {
        if (main->m_pGraphDMS == w)
            main->m_pGraphDMS = nullptr;
    });
    main->adoptWindow(w);
    w->show();
    return true;
}

void Velmor::slot_Graph_Create()
{
    if (MsgBox("Существующая схема будет заменена новой. Продолжить?", "Предупреждение"))
        return;
    openGraph(this, "Create");
}

void Velmor::slot_Graph_Update()
{
    openGraph(this, "Update");
}

bool Velmor::slot_Graph_Edit()
{
    return openGraph(this, "Edit");
}
void Velmor::slot_Graph_View()
{
    // A closed one is built again: the regime may have changed meanwhile.
    if (m_pRegimShow && m_pRegimShow->isVisible()) {
        bringToFront(m_pRegimShow);
        return;
    }
    BusyScope busy;
    delete m_pRegimShow;
    m_pRegimShow = nullptr;
    CRegimShow* w = builtReading([this] { return new CRegimShow("View", this); });
    m_pRegimShow = w;
    connect(w, &QObject::destroyed, this, [this, w] {
        if (m_pRegimShow == w)
            m_pRegimShow = nullptr;
    });
    adoptWindow(w);
    w->show();
}
// The regime tables reach the shared file dialogs through their signals.
static CDlgRegim* openRegim(Velmor* main, const QString& path, CDlgRegim** member)
{
    // Tens of thousands of rows to read and lay out.
    BusyScope busy;
    CDlgRegim* w = builtReading([path, main] { return new CDlgRegim(path, main); });
    *member = w;
    QObject::connect(w, &CDlgRegim::signalFileDlg, main, &Velmor::File_Dlg);
    QObject::connect(w, &CDlgRegim::signalFileDelDlg, main, &Velmor::File_DelDlg);
    QObject::connect(w, &QObject::destroyed, main, [member] { *member = nullptr; });
    w->show();
    return w;
}

void Velmor::slot_CDlgRegim()
{
    if (m_pDlgRegim)
        bringToFront(m_pDlgRegim);
    else
        openRegim(this, Velmor_PATH + "regim.xml", &m_pDlgRegim);
}

void Velmor::slot_CDlgRegimArx(QString regim)
{
    disconnect(m_pFileDlg, &CFileDlg::signalFileDialogSelected, nullptr, nullptr);
    // One archived regime at a time: the open one shows the one asked for.
    if (m_pDlgRegimArx) {
        const QString path = Velmor_PATH + "regim/" + regim;
        if (FileNews::key(m_pDlgRegimArx->path()) != FileNews::key(path)) {
            CDlgRegim* w = m_pDlgRegimArx;
            BusyScope busy;
            FileNews::Reading reading;
            w->showRegim(path);
            keepFilesRead(w, reading.files());
        }
        bringToFront(m_pDlgRegimArx);
    } else
        openRegim(this, Velmor_PATH + "regim/" + regim, &m_pDlgRegimArx);
}

void Velmor::slot_Compare_Calc()
{
    if (m_pDlgCompare) {
        bringToFront(m_pDlgCompare);
        return;
    }
    BusyScope busy;
    m_pDlgCompare = builtReading([this] { return new CDlgCompare(this); });
    connect(m_pDlgCompare, &QObject::destroyed, this, [this] { m_pDlgCompare = nullptr; });
    m_pDlgCompare->show();
}

void Velmor::slot_Load_Regim()
{
    File_Dlg(1, Velmor_PATH + "regim/", Velmor_PATH + "regim.xml");
    // The chosen name goes to the regime window only.
    disconnect(m_pFileDlg, &CFileDlg::signalFileDialogSelected, this, &Velmor::slot_FilSelected);
    connect(m_pFileDlg, &CFileDlg::signalFileDialogSelected, this, &Velmor::slot_CDlgRegimArx,
            Qt::UniqueConnection);
}

void Velmor::dlgCompareDel(QObject*)
{
    m_pDlgCompare = nullptr;
}

void Velmor::File_Dlg(int mode, QString dir, QString file)
{
    m_pFileDlg->CreateList(mode, dir, file);
    m_pFileDlg->show();
}

void Velmor::File_DelDlg(QString dir)
{
    delete m_pFileDelDlg;
    m_pFileDelDlg = new CFileDelDlg(dir, this);
}

void Velmor::slot_Sx_Convert()
{
    // A drawn diagram is replaced only when the user says so, by name.
    const bool drawn = QFileInfo::exists(Velmor_PATH + "Sxema_base.xml");
    if (drawn ? MsgBox("Графическая схема уже существует. Заменить ее?", "Подтверждение действия")
              : MsgBox("Существующая схема будет заменена новой. Продолжить?", "Предупреждение"))
        return;
    // Input kept for after, not dropped: a window showing the replaced
    // files, built again as the sign ends, took no click while input was dropped.
    BusyScope busy(BusyScope::Input::KeepForAfter);
    LoadGraph graph(Velmor_PATH + "uzl.xml");
    graph.ReadNet(1);
    // The table store has already named a missing or damaged file; the
    // drawn diagram is not to be traded for an empty or partial one.
    const QString kept = " Графическая схема не сформирована, существующая схема не изменена";
    if (graph.m_CoordRead != TableRead::Ok || graph.m_NodesRead == TableRead::Damaged
        || graph.m_BranchesRead == TableRead::Damaged) {
        const QString why = graph.m_CoordRead == TableRead::Missing
                                ? "Нет таблицы координат узлов (coord.xml)."
                            : graph.m_CoordRead == TableRead::Damaged
                                ? "Таблица координат узлов (coord.xml) повреждена."
                                : "Таблица узлов или ветвей повреждена.";
        Dialogs::warning(why + kept);
        return;
    }
    if (!graph.m_Bad.isEmpty()) {
        Dialogs::warning(badNumbersText(graph.m_Bad, kept.trimmed(), false));
        return;
    }
    graph.CalcGraph();
    if (!graph.hasElements()) {
        Dialogs::warning("Ни один узел сети не имеет координат в coord.xml." + kept);
        return;
    }
    // The windows are asked once the diagram is made.
    WorkingFiles::Replacing asked({"Sxema_base.xml"});
    if (!asked.mayRun())
        return;
    // A diagram that could not be written is not announced.
    if (graph.SaveModel(Velmor_PATH + "sxema_base.xml")) {
        asked.ran();
        Dialogs::information("Сформирована графическая схема. Откройте ее в редакторе");
    }
}

// The archive asks and reports by itself.
void Velmor::slot_SaveArxiv()
{
    WorkingFiles::Replacing asked({"arxivpot.xml"});
    if (!asked.mayRun())
        return;
    if (SaveArxiv() == 0)
        asked.ran();
}
