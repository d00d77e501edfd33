#pragma once
// The main window: the settings, the calculation commands, the file commands
// and the one pointer per window kind through which every other window is
// opened once and reached again.

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

class QLabel;
class Ui_Velmor;
class CDlgCompare;
class CFileDlg;
class CFileDelDlg;
class CDlgRegim;
class CDlgKatLin;
class CDlgKatTR;
class CDlgRegion;
class CDlgKorona;
class CDlgTblNodes;
class CDlgTblNets;
class CDlgTblBranches;
class CDlgTblBalance;
class CTblVarLine;
class CTblRevers;
class CTblTranzit;
class CDlgAboutPrg;
class CDlgArxiv;
class CGrafik;
class CGraph_DMS;
class CRegimShow;
class CSxTool;
class CDlgTblEner;

// Makes the icons of the program reachable (they live in a static library).
void initVelmorResources();

class Velmor : public QMainWindow {
    Q_OBJECT
public:
    explicit Velmor(QWidget* parent = nullptr);
    ~Velmor() override;

    // The shared chooser in a given mode over a folder (used by the regime
    // tables to save a regime under a typed name).
    void File_Dlg(int mode, QString dir, QString file);
    // A new deletion dialog over a folder; the previous one is dropped.
    void File_DelDlg(QString dir);

    // A window made without a parent that holds a pointer back to this
    // window: it is deleted first when this window goes, so its destructor
    // never reaches a destroyed main window.
    void adoptWindow(QWidget* w);

    // The files (relative to the working directory) that each open window
    // reads, as its readers told them; it follows every write of them.
    QVector<QPair<QWidget*, QStringList>> shownFiles() const;
    // Before a command replaces working files: each open window holding
    // unsaved edits of one of them comes to the front and asks whether to
    // save them, naming itself. False on Отмена (or a save that wrote
    // nothing): nothing may be replaced, and no edit is dropped. Edits
    // answered Нет go once the command has run (replacedFiles).
    bool mayReplaceFiles(const QStringList& names);
    void replacedFiles(bool ran);
    // Unpacks a network file, asking the windows once it is read.
    bool loadNetAsking(const QString& path);

    // Read-only views for the windows and the tests.
    int period() const { return m_Period; }
    QString model() const { return m_Model; }
    QString taskParamPath() const { return m_TaskParamPath; }
    QList<int> periodDays() const { return m_PeriodDays; }
    QLabel* statusLabel() const { return m_pStatusLabel; }
    CFileDlg* fileDlg() const { return m_pFileDlg; }
    CFileDelDlg* fileDelDlg() const { return m_pFileDelDlg; }
    CDlgAboutPrg* aboutWindow() const { return m_pAboutPrg; }
    Ui_Velmor* form() const { return ui; }

    CDlgCompare* m_pDlgCompare = nullptr;
    CFileDlg* m_pFileDlg = nullptr;
    CFileDelDlg* m_pFileDelDlg = nullptr;
    CDlgRegim* m_pDlgRegim = nullptr;
    CDlgRegim* m_pDlgRegimArx = nullptr;
    CDlgKatLin* m_pDlgKatLin = nullptr;
    CDlgKatTR* m_pDlgKatTR = nullptr;
    CDlgRegion* m_pDlgRegion = nullptr;
    CDlgKorona* m_pDlgKorona = nullptr;
    CDlgTblNodes* m_pDlgTblNodes = nullptr;
    CDlgTblNets* m_pDlgTblNets = nullptr;
    CDlgTblBranches* m_pDlgTblBranches = nullptr;
    CDlgTblBalance* m_pDlgTblBalance = nullptr;
    CTblVarLine* m_pTblVarLine = nullptr;
    CTblRevers* m_pTblRevers = nullptr;
    CTblTranzit* m_pTblTranzit = nullptr;
    CDlgAboutPrg* m_pAboutPrg = nullptr;
    CDlgArxiv* m_pDlgArxiv = nullptr;
    CGrafik* m_pGrafik = nullptr;
    CGraph_DMS* m_pGraphDMS = nullptr;
    CRegimShow* m_pRegimShow = nullptr;
    CSxTool* m_pSxTool = nullptr;
    CDlgTblEner* m_pDlgTblEner = nullptr;

protected:
    // The program ends with this window: every other window of it is
    // closed first, and one that keeps its unsaved edits keeps the program.
    void closeEvent(QCloseEvent* event) override;

private:
    QString m_Model;
    QString m_TaskParamPath;
    QList<int> m_PeriodDays;
    QLabel* m_pStatusLabel = nullptr;
    int m_Period = 0;
    int m_FilePurpose = 0;
    Ui_Velmor* ui = nullptr;
    QList<QPointer<QWidget>> m_adopted;
    // Windows whose user answered Нет, dropping their edits if it runs.
    QVector<QPointer<QObject>> m_dropping;
    // The editor whose edits went for a command that ran: opened anew.
    QPointer<QWidget> m_reopenEditor;
    // Windows with files written, to follow once the writer is done.
    QVector<QPair<QPointer<QWidget>, QStringList>> m_written;
    int m_writtenLevel = 0;
    bool m_followArmed = false; // a follow waits for the writer to be done
    QPointer<QWidget> m_menuWait; // the open menu a follow waits for

    QVector<QWidget*> openWindows() const;
    void followWorkingFiles();
    void noteWritten(const QString& key);
    void followWritten();
    // The window's own menus that hold up its following while open.
    QList<QWidget*> ownMenus(QWidget* w) const;
    void follow(QWidget* w, const QStringList& names);
    // A window without edits built again where it stood, its view kept.
    void reopen(QWidget* w);
    void showReplaced();

    void CheckDirectory();
    void createActions();
    void showEveryTab();
    void ReadTools();
    void statusText();
    void notAvailable(const QString& what);
    // One request of the shared chooser for the file commands.
    void openChooser(int purpose, int mode, const QString& dir, const QString& file, bool receive);
    void replaceWorkingFile(const QString& path, const QString& target, bool arxiv);

public slots:
    // False when the open editor stays (its unsaved work kept).
    bool slot_Graph_Edit();
    void slot_SxTool();
    void slot_Graph_View();
    void slot_EditData(QString);
    void slot_URView();
    void slot_PotEnView();
    void slot_PotMaxView();
    void slot_SaveModel();
    void slot_LoadModel();
    void slot_RegionDlg();
    void slot_BalansEn();
    void slot_checkIzol(int);
    void slot_checkKor(int);

private slots:
    void MonthComboChanged(int index);
    void slot_AboutPrg();
    void slot_SaveTools();

    // Calculations and their reports.
    void slot_RunUR();
    void slot_RunTKZ();
    void slot_ViewNet();
    void slot_RunMetod1();
    void slot_RunMetod2();
    void slot_RunMetodIzol();
    void slot_ExportCDU();
    void slot_Analiz_Line();
    void slot_LogUR();
    void slot_LogPoter();
    void slot_LineInfo();

    // Other windows.
    void slot_NodesDlg();
    void slot_BranchesDlg();
    void slot_EditLoad();
    void slot_KatLinDlg();
    void slot_KatTRDlg();
    void slot_GrafikDlg();
    void slot_ArxivDlg();
    void slot_RunKorona();
    void slot_RunMetodA();
    void slot_RunMetodB();
    void slot_RunMetodOtkl();
    void slot_RunRevers();
    void slot_RunTranzit();
    void slot_Graph_Create();
    void slot_Graph_Update();
    void slot_CDlgRegim();
    void slot_CDlgRegimArx(QString name);
    void slot_Compare_Calc();
    void slot_Load_Regim();
    void dlgCompareDel(QObject*);

    // Files.
    void slot_FilSelected(QString name);
    void slot_DelModel();
    void slot_EmptyModel();
    void slot_SaveModelA();
    void slot_LoadModelA();
    void slot_SaveArxiv();
    void slot_Save_Sxemes();
    void slot_Load_Sxemes();
    void slot_Del_Sxemes();
    int slot_ImportCDU();
    void slot_Sx_Convert();
};
