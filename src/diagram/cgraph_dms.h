#pragma once
// The diagram editor window: a row of tool controls over the view of one
// diagram scene. Opened by the main window in "Create", "Update" or "Edit"
// mode; closing only hides it, and nothing is saved but by its save button.

#include "diagramhistory.h"
#include "sxemafile.h"
#include "tablestore.h"
#include "ui_cgraph_dms.h"

#include <QColor>
#include <QPointF>
#include <QString>
#include <QWidget>
#include <memory>

class CmenuBranch;
class CmenuNode;
class DiagramScene;
class KeptReads;
class QGraphicsItem;

class CGraph_DMS : public QWidget, public Ui_CGraph_DMS {
    Q_OBJECT
public:
    CGraph_DMS(QString mode, QWidget* mainWindow);
    ~CGraph_DMS() override;

    void SaveGraphToXML(QString);
    // The diagram or the tables differ from what was last read or saved.
    bool hasUnsavedChanges() const;
    // Before another editor or a command takes this one's place: comes to
    // the front and asks whether to save its unsaved work, naming itself;
    // Yes saves, No drops it (drop, when given, is set: the caller drops it).
    // False when the editor stays (Cancel, or a save that did not go
    // through); it is then shown again.
    bool mayGiveWay(bool* drop = nullptr);
    DiagramScene* scene() const { return m_pScene; }

    // What the user sees of the diagram: the zoom and the place.
    struct View {
        int scaleIndex = 3;
        int x = 0;
        int y = 0;
    };
    View view() const;
    void setView(const View& v);

    // Files of the editor written by another window or a command (names
    // relative to the working directory). Rows of the tables are taken in
    // where the editor can; otherwise an editor without edits is to be
    // opened anew, and one with edits asks whether to.
    enum class Follow { TakenIn, Reopen, Kept };
    Follow followFiles(const QStringList& names);
    // The files the last follow read and could not take in, for the
    // opening anew (offered to it through KeptReads::Offer).
    std::shared_ptr<KeptReads> takeKeptReads() { return std::move(m_pKept); }
    CmenuNode* menuNode() const { return m_pMenuNode; }
    CmenuBranch* menuBranch() const { return m_pMenuBranch; }
    // The text palette, by its list position.
    static QColor paletteColor(int i);

    QColor m_clrFind;
    double m_dMenuX = 0.0;
    double m_dMenuY = 0.0;
    QWidget* m_pMainWnd = nullptr;
    CmenuNode* m_pMenuNode = nullptr;
    CmenuBranch* m_pMenuBranch = nullptr;
    QString m_BkColor;
    int m_iScaleIndex = 3;
    DiagramScene* m_pScene = nullptr;
    // The tables named missing nodes when the editor opened.
    bool m_bRejected = false;
    // The stored diagram was read only in part (a cut or broken file): a
    // save would put that part in place of the whole, so none is made.
    bool m_bLookOnly = false;

    // What a save would write for the diagram now.
    SxemaLin currentRecord() const;
    // The diagram as last read or saved, as currentRecord() gave it then.
    const SxemaLin& savedRecord() const;

private:
    // rec with the stored rows the editor could not draw, as they stood.
    SxemaLin withUnread(SxemaLin rec) const;
    SxemaLin m_Unread;
    // Taken at the opening as a shot, written out at the first question
    // about it.
    mutable SxemaLin m_SavedRecord;
    mutable RecordShot m_SavedShot;
    mutable bool m_bSavedShot = false;
    // m_SavedRecord is built from m_SavedShot or written by a save.
    mutable bool m_bSavedRecord = false;
    QColor m_SavedBack;
    ShablonTable m_SavedVtv;
    ShablonTable m_SavedUzl;
    // Sxema_base.xml as last read or written by the editor itself.
    QByteArray m_SxemaDigest;
    // The tables as the files hold them now, taken into the editor.
    bool takeInTables();
    // The rows of the tables as read (a table nobody wrote as last taken
    // in) taken in.
    bool takeInTables(const ShablonTable& uzl, const ShablonTable& vtv);
    // A row the editor numbered itself and has not saved stays its own
    // whatever another writer saves under that number: the file's rows of
    // such a number (and that writer's branches to such a node) are left
    // out of what the editor takes in, so that its save keeps them and
    // writes its own row under the next free number.
    void leaveOthersOwnKeys(ShablonTable& uzl, ShablonTable& vtv);
    // A number another writer saved a new row under while a state of the
    // history holds another row of it (one the editor deleted and saved,
    // which an undo brings back) is the editor's own new row there.
    void claimKeysHistoryHolds(const ShablonTable& uzl, const ShablonTable& vtv);
    // Numbers of rows no state of the history holds any more are no
    // longer the editor's.
    void forgetOwnKeysGone();
    // Rows written by a save are numbered by the file from then on.
    void forgetWrittenKeys();
    // Once no state holds the number a take-in left the file's rows out
    // for, those rows are taken in: the other writer's row is shown.
    void takeInLeftOut();
    QSet<QString> m_LeftOutNodes, m_LeftOutBranches;
    // Sxema_base.xml saved by another writer (its digest given, read)
    // taken in where the editor's elements stand; the scene then keeps
    // read. False where an opening must read it.
    bool takeInDiagram(std::unique_ptr<ReadSxem>& read, const QByteArray& digest);
    std::shared_ptr<KeptReads> m_pKept;

public slots:
    void slot_NodeExec(int n);
    void slot_BranchExec(int n);
    void slot_NodeMenu(QPointF pos, QString name, QGraphicsItem* item);
    void slot_BranchMenu(QPointF pos, QString name, QGraphicsItem* item);
    void slot_TransMenu(QPointF pos, QString name, QGraphicsItem* item);

private slots:
    void deleteItem();
    void slot_DelEmpty();
    void pointerClicked();
    void SizeClicked();
    void TextpointerClicked();
    void bringToFront();
    void sendToBack();
    void slot_RotateF();
    void slot_NodeAdd();
    void currentFontChanged(QFont font);
    void fontSizeChanged(QString size);
    void sceneScaleChanged(QString scale);
    void slot_Scale_minus();
    void slot_Scale_plus();
    void slot_Scale_Matrix();
    void slot_UndoChanged(int n);
    void slot_RedoChanged(int n);
    void slot_Undo();
    void slot_Redo();
    void textColorChanged(QString text);
    void FindButtonTriggered();
    void bkGroundButtonTriggered();
    void handleFontChange();
    void slot_colorBkgSelected(QColor color);
    void slot_SaveGraph();
    void slot_ParamShow();
    void slot_RefreshText();
    void slot_RegimAdd();
    void slot_NavigateButton();
    void slot_Navigate(QPointF pos);
};
