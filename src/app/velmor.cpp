/*
 * Builds the main window, connects its menus and buttons to their slots, and takes the other
 * windows down with it. The constructor sets up the form first, because the later steps read and
 * fill its widgets, and finds the working directory before createActions reads the stored
 * settings. Windows made without a parent are recorded in m_adopted; closing and destruction both
 * go through the direct child windows first and then that list. The month choice and the two check
 * boxes are passed on to the calculations through globals such as TmRas, p_Iz and p_Kor.
 */
#include "velmor.h"

#include "cdlgaboutprg.h"
#include "cfiledeldlg.h"
#include "cfiledlg.h"
#include "dialogs.h"
#include "ui_velmor.h"
#include "vocabulary.h"
#include "workingfiles.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLayout>
#include <QScreen>
#include <QStyle>
#include <QTabBar>

static void initResourcesOnce()
{
    // The macro declares a function of the global namespace, so it must stay in a function outside
    // any namespace. Naming the resource here also keeps the linker from dropping it out of the
    // static library.
    Q_INIT_RESOURCE(velmor);
}

void initVelmorResources()
{
    static bool done = false;
    if (!done) {
        initResourcesOnce();
        done = true;
    }
}

Velmor::Velmor(QWidget* parent)
    : QMainWindow(parent)
{
    initVelmorResources();
    ui = new Ui_Velmor;
    ui->setupUi(this);

    m_pFileDlg = new CFileDlg(this);
    m_pFileDlg->hide();

    // The About window flashes once while the program starts.
    m_pAboutPrg = new CDlgAboutPrg();
    // This window has no parent, so Qt would not delete it with the main window; adopting it
    // leaves that to the destructor.
    adoptWindow(m_pAboutPrg);
    m_pAboutPrg->LineInfo->setText("Программа Velmor (Версия " + VelmorVersion + ") ");
    m_pAboutPrg->show();
    // The event loop is not running yet, so pending events are handled here to give the window a
    // chance to be drawn before it is hidden.
    QApplication::processEvents();
    m_pAboutPrg->hide();

    CheckDirectory();
    createActions();
    followWorkingFiles();
    setWindowTitle("Программа Velmor (Версия " + VelmorVersion + ") ");
    showEveryTab();
    pTaskPot = 0;
    OS = "UNIX";
}

void Velmor::showEveryTab()
{
    // Wide enough that the page tabs need no scroll arrows, as far as the
    // screen allows.
    const QTabWidget* tabs = ui->tabMain1;
    // A central widget without a layout counts as having no margins.
    const QMargins m = ui->centralWidget->layout() ? ui->centralWidget->layout()->contentsMargins() : QMargins();
    const int need = tabs->tabBar()->sizeHint().width() + m.left() + m.right()
                     + 2 * tabs->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, tabs) + 8;
    // Without a primary screen the limit is the needed width itself, so it cuts nothing off.
    int room = need;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        room = screen->availableGeometry().width();
    // The window only grows, never shrinks. With width 800, need 930 and a screen of 900 it
    // becomes 900; with a screen of 1280 it becomes 930. The height is kept.
    if (width() < need)
        resize(qMax(width(), qMin(need, room)), height());
}

Velmor::~Velmor()
{
    // Unregistered before any window is deleted, so that no asker is left in place while this
    // object is taken apart.
    WorkingFiles::setAsker(nullptr);
    // Windows that clear their member here in their destructors go first,
    // while this object is still whole: our own children, then the windows
    // made without a parent.
    QList<QPointer<QWidget>> windows;
    // The windows are gathered first and deleted afterwards, since each deletion changes the list
    // of children. Embedded children such as the central widget are no windows and are left to the
    // base class.
    for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (w->isWindow())
            windows.append(w);
    }
    windows += m_adopted;
    m_adopted.clear();
    for (const QPointer<QWidget>& w : windows) {
        // Deleting one window may delete another; its QPointer is then null, so nothing is deleted
        // twice. Adopted windows that went earlier are skipped the same way.
        if (w)
            delete w.data();
    }
    m_pFileDlg = nullptr;
    m_pFileDelDlg = nullptr;
    m_pAboutPrg = nullptr;
    // Deleted after the windows, whose destructors may still reach the form. It holds only
    // pointers: the widgets themselves belong to this window and go with the base class.
    delete ui;
    ui = nullptr;
}

// Hidden windows are not asked. The first visible one that refuses to close stops the whole
// closing, and those closed before it stay closed. The QPointer list matters here because a window
// may be deleted by its own closing.
void Velmor::closeEvent(QCloseEvent* event)
{
    QList<QPointer<QWidget>> windows;
    for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (w->isWindow())
            windows.append(w);
    windows += m_adopted;
    for (const QPointer<QWidget>& w : windows)
        if (w && w->isVisible() && !w->close()) {
            event->ignore();
            return;
        }
    QMainWindow::closeEvent(event);
}

void Velmor::adoptWindow(QWidget* w)
{
    // Null is ignored. The entry is not removed when the window is deleted elsewhere; it turns
    // null, and the loops over m_adopted skip it.
    if (w)
        m_adopted.append(QPointer<QWidget>(w));
}

void Velmor::CheckDirectory()
{
    // The directory is taken once, at start-up. The closing slash is part of the value, because
    // file and folder names are appended to it directly.
    Velmor_PATH = QDir::currentPath() + "/";
    m_TaskParamPath = Velmor_PATH + "taskparam.xml";
    // A missing net folder marks a new working directory. Folders of the list that already exist
    // are left as they are, since mkdir then only fails.
    if (!QFileInfo::exists(Velmor_PATH + "net")) {
        QDir dir(Velmor_PATH);
        for (const char* folder : {"net", "html", "sxema", "regim", "arxives"})
            dir.mkdir(QString::fromLatin1(folder));
    }
}

void Velmor::createActions()
{
    // Places 0 to 11 are the months and place 12 the whole year. The index of MonthCombo is used
    // here directly, so its entries must keep the same order.
    m_PeriodDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31, 365};
    // Filled before the connection below, because adding the first entry moves the index from -1
    // to 0 and would run MonthComboChanged.
    ui->MonthCombo->addItems(Period);
    connect(ui->MonthCombo, SIGNAL(currentIndexChanged(int)), this, SLOT(MonthComboChanged(int)));
    ReadTools();
    ui->label_korona->setText("Район по погоде - " + QString::number(RaionKor));
    // The leap day is taken from the stored year once, at start-up.
    if (ui->Period->value() % 4 == 0) {
        m_PeriodDays[1] = 29;
        m_PeriodDays[12] = 366;
    }
    // Set after the leap day is known, as the month may have been chosen before it: for February
    // of 2024 this gives 29, not 28.
    TmRas = m_PeriodDays[m_Period];
    pYear = ui->Period->text();

    // These names are matched at run time. A renamed slot still compiles, but its button then does
    // nothing and Qt only prints a warning. Several controls may share one slot.
    connect(ui->Info_Trans, SIGNAL(triggered()), this, SLOT(slot_KatTRDlg()));
    connect(ui->Info_Line, SIGNAL(triggered()), this, SLOT(slot_KatLinDlg()));
    connect(ui->EditNodes, SIGNAL(triggered()), this, SLOT(slot_NodesDlg()));
    connect(ui->EditBranches, SIGNAL(triggered()), this, SLOT(slot_BranchesDlg()));
    connect(ui->ViewGraph, SIGNAL(triggered()), this, SLOT(slot_Graph_View()));
    connect(ui->AboutPrg, SIGNAL(triggered()), this, SLOT(slot_AboutPrg()));
    connect(ui->Edit_Load, SIGNAL(triggered()), this, SLOT(slot_EditLoad()));
    connect(ui->Model_Uzl, SIGNAL(clicked()), this, SLOT(slot_NodesDlg()));
    connect(ui->Model_Vtv, SIGNAL(clicked()), this, SLOT(slot_BranchesDlg()));
    connect(ui->VvodEnMid, SIGNAL(clicked()), this, SLOT(slot_EditLoad()));
    connect(ui->Run_UR, SIGNAL(triggered()), this, SLOT(slot_RunUR()));
    connect(ui->Save_Arhives, SIGNAL(triggered()), this, SLOT(slot_SaveArxiv()));
    connect(ui->Load_Arhives, SIGNAL(triggered()), this, SLOT(slot_ArxivDlg()));
    connect(ui->Show_Metod2, SIGNAL(triggered()), this, SLOT(slot_RunMetod2()));
    connect(ui->ShowLog, SIGNAL(triggered()), this, SLOT(slot_LogPoter()));
    connect(ui->RegimShow, SIGNAL(triggered()), this, SLOT(slot_CDlgRegim()));
    connect(ui->KatTR_Show, SIGNAL(clicked()), this, SLOT(slot_KatTRDlg()));
    connect(ui->KatLin_Show, SIGNAL(clicked()), this, SLOT(slot_KatLinDlg()));
    connect(ui->Raion_Show, SIGNAL(clicked()), this, SLOT(slot_RegionDlg()));
    connect(ui->Grafik_Show, SIGNAL(clicked()), this, SLOT(slot_GrafikDlg()));
    connect(ui->ShowArxiv, SIGNAL(clicked()), this, SLOT(slot_ArxivDlg()));
    connect(ui->SaveArxiv, SIGNAL(clicked()), this, SLOT(slot_SaveArxiv()));
    connect(ui->MetodMax, SIGNAL(clicked()), this, SLOT(slot_RunMetod1()));
    connect(ui->MetodMaxTip, SIGNAL(clicked()), this, SLOT(slot_RunMetodB()));
    connect(ui->MetodMid, SIGNAL(clicked()), this, SLOT(slot_RunMetod2()));
    connect(ui->MetodMidTip, SIGNAL(clicked()), this, SLOT(slot_RunMetodA()));
    connect(ui->Metod_Otkl, SIGNAL(clicked()), this, SLOT(slot_RunMetodOtkl()));
    connect(ui->Metod_Revers, SIGNAL(clicked()), this, SLOT(slot_RunRevers()));
    connect(ui->Metod_Tranzit, SIGNAL(clicked()), this, SLOT(slot_RunTranzit()));
    connect(ui->Metod_Korona, SIGNAL(clicked()), this, SLOT(slot_RunKorona()));
    connect(ui->Metod_Izol, SIGNAL(clicked()), this, SLOT(slot_RunMetodIzol()));
    connect(ui->MetodTKZ, SIGNAL(clicked()), this, SLOT(slot_RunTKZ()));
    connect(ui->Param_View, SIGNAL(clicked()), this, SLOT(slot_ViewNet()));
    connect(ui->UR_Calc, SIGNAL(clicked()), this, SLOT(slot_RunUR()));
    connect(ui->BalansEn, SIGNAL(clicked()), this, SLOT(slot_BalansEn()));
    connect(ui->UR_View, SIGNAL(clicked()), this, SLOT(slot_URView()));
    connect(ui->PotEn_View, SIGNAL(clicked()), this, SLOT(slot_PotEnView()));
    connect(ui->Max_View, SIGNAL(clicked()), this, SLOT(slot_PotMaxView()));
    connect(ui->UR_View_log, SIGNAL(clicked()), this, SLOT(slot_LogUR()));
    connect(ui->Poteri_log1, SIGNAL(clicked()), this, SLOT(slot_LogPoter()));
    connect(ui->Poteri_log2, SIGNAL(clicked()), this, SLOT(slot_LogPoter()));
    connect(ui->UR_Regim, SIGNAL(clicked()), this, SLOT(slot_CDlgRegim()));
    connect(ui->UR_CDU, SIGNAL(clicked()), this, SLOT(slot_ExportCDU()));
    connect(ui->Read_CDU, SIGNAL(clicked()), this, SLOT(slot_ImportCDU()));
    connect(ui->SaveToolButt, SIGNAL(clicked()), this, SLOT(slot_SaveTools()));
    connect(ui->SaveURbutt, SIGNAL(clicked()), this, SLOT(slot_SaveTools()));
    connect(ui->Reg_Show, SIGNAL(clicked()), this, SLOT(slot_CDlgRegim()));
    connect(ui->Reg_Arxiv, SIGNAL(clicked()), this, SLOT(slot_Load_Regim()));
    connect(ui->Reg_Compare, SIGNAL(clicked()), this, SLOT(slot_Compare_Calc()));
    connect(ui->Reg_View_Ulimit, SIGNAL(clicked()), this, SLOT(slot_LineInfo()));
    connect(ui->Reg_View_OverLoad, SIGNAL(clicked()), this, SLOT(slot_Analiz_Line()));
    connect(ui->Sx_Show, SIGNAL(clicked()), this, SLOT(slot_Graph_View()));
    connect(ui->Sx_Edit, SIGNAL(clicked()), this, SLOT(slot_Graph_Edit()));
    connect(ui->Sx_Tool, SIGNAL(clicked()), this, SLOT(slot_SxTool()));
    connect(ui->Sx_Create, SIGNAL(clicked()), this, SLOT(slot_Graph_Create()));
    connect(ui->Sx_Update, SIGNAL(clicked()), this, SLOT(slot_Graph_Update()));
    connect(ui->Sx_Convert, SIGNAL(clicked()), this, SLOT(slot_Sx_Convert()));
    connect(ui->Sx_Save, SIGNAL(clicked()), this, SLOT(slot_Save_Sxemes()));
    connect(ui->Sx_Load, SIGNAL(clicked()), this, SLOT(slot_Load_Sxemes()));
    connect(ui->Sx_Del, SIGNAL(clicked()), this, SLOT(slot_Del_Sxemes()));
    connect(ui->Model_View, SIGNAL(clicked()), this, SLOT(slot_EmptyModel()));
    connect(ui->Model_Save, SIGNAL(clicked()), this, SLOT(slot_SaveModel()));
    connect(ui->Model_Load, SIGNAL(clicked()), this, SLOT(slot_LoadModel()));
    connect(ui->Model_Save_A, SIGNAL(clicked()), this, SLOT(slot_SaveModelA()));
    connect(ui->Model_Load_A, SIGNAL(clicked()), this, SLOT(slot_LoadModelA()));
    connect(ui->Model_Del, SIGNAL(clicked()), this, SLOT(slot_DelModel()));
    // Last, so that restoring the stored states ran no slot.
    connect(ui->checkIzol, SIGNAL(stateChanged(int)), this, SLOT(slot_checkIzol(int)));
    connect(ui->checkKorona, SIGNAL(stateChanged(int)), this, SLOT(slot_checkKor(int)));
}

void Velmor::MonthComboChanged(int index)
{
    // A combo box reports -1 when nothing is selected; the previous period and its days then stay
    // in force.
    if (index < 0 || index >= m_PeriodDays.size())
        return;
    m_Period = index;
    TmRas = m_PeriodDays[index];
}

void Velmor::slot_checkIzol(int)
{
    // The state is read from the box itself, so the argument is not needed, and is kept as 0 or 1.
    p_Iz = ui->checkIzol->isChecked() ? 1 : 0;
}

void Velmor::slot_checkKor(int)
{
    p_Kor = ui->checkKorona->isChecked() ? 1 : 0;
}

void Velmor::slot_AboutPrg()
{
    // The window built at start-up is shown again, its version text already set.
    m_pAboutPrg->show();
}

void Velmor::notAvailable(const QString& text)
{
    Dialogs::warning(text);
}
