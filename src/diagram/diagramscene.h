#pragma once
// The scene of the diagram editor: it owns the network tables loaded when
// the editor opens, the indices and adjacency built from them, the registry
// of drawn elements, the undo history, the drawing settings per voltage
// class and the three branch parameter panels. Nothing reaches the disk
// until the editor window saves.

#include "graphitems.h"
#include "sxemafile.h"
#include "tablestore.h"

#include <QColor>
#include <QFont>
#include <QGraphicsScene>
#include <QHash>
#include <QMap>
#include <QPainterPath>
#include <QPointF>
#include <QSet>
#include <QStringList>
#include <QVector>

#include <functional>

class CparamUCH;
class CparamTR2;
class CparamTR3;
struct RecordShot;

struct SORTED_OBJECT_INF {
    QString name;
    int kind = 0;          // 0 bus, 2 two-winding, 3 three-winding, 4 line
    QString key;           // node number, or branch id (HV winding's)
    QStringList keys;      // of a bus: ids of its lines
    QGraphicsItem* item = nullptr;
};

struct TR3link {
    int hv = -1;
    int mv = -1;
    int lv = -1;
    int star = -1;
    QString idHV;
    QString idMV;
    QString idLV;
    double uHV = 0;
    double uMV = 0;
    double uLV = 0;
    int type = 0;          // 0 three-winding, 1 split windings, 2 autotransformer
};

struct TR2link {
    int nb = -1;
    int ne = -1;
    QString id;
    double uNB = 0;
    double uNE = 0;
};

// Per voltage class sizes and colours of the table "sxtool", row i serving
// class i. The regime diagram reads the same table.
struct SxToolSettings {
    QList<QColor> color;
    QList<int> wBus, hBus, sLine, wTr2, hTr2, wTr3;
    static const QStringList& attrs();
    static SxToolSettings read();
};

class DiagramScene : public QGraphicsScene {
    Q_OBJECT
public:
    enum Mode { TextMode = 0, PointerMode = 1, IdleMode = 2 };

    // Progress of the automatic drawing; every history entry keeps its own,
    // so that a group taken back by undo is drawn again by the next press.
    struct DrawState {
        int orderPos = 0;
        int searchFrom = 0;
        int nodeLeft = 0;
        int freeCount = 1;
        QVector<bool> nodeDone;
        QVector<bool> branchDone;
        QVector<QPointF> nodePos;
        QSet<int> pendingLines;
        // Number and id of each row the vectors above are indexed by: a
        // restore re-keys them to the rows of its own tables.
        QStringList nodeNum;
        QStringList branchId;
    };

    // What a deletion of the selection takes with it.
    struct Deletion {
        QHash<QString, int> nodes;    // node rows, by number
        QSet<QString> endNodes;       // branches ending here go as well
        QHash<QString, int> branches; // rows of the selected branch items
        QList<QGraphicsItem*> items;  // everything leaving the diagram
        int withBuses = 0;            // branch rows going only because of the buses
    };

    explicit DiagramScene(QObject* parent);
    ~DiagramScene() override;

    // Voltage class of a nominal voltage, kV.
    static int _KU(float U);
    static QColor getColorFromRgbString(const QString& text, bool* error);
    bool isItemChange(int type) const;
    void OBJECT_INF(QString name, int kind, QString key, QStringList keys, QGraphicsItem* item);

    // Loads the tables and the stored diagram and draws by the build mode;
    // true when a branch names a missing node (nothing is drawn then).
    bool CalcModel();
    void AddPST();
    void AddXMLGraph();

    void TextAdd(QPointF pos, int kind, QString hide, QString text, QString key, QColor color);
    void BusAdd(QPointF pos, int w, int h, int type, double unom, QString key, QString name,
                QStringList lines, QString hide, QPointF textPos);
    void TRAdd(QPointF pos, int w, int h, double uvn, double unn, QString key, QString name,
               int rotate, int kind, QString hide, QPointF textPos);
    void TR3Add(QPointF pos, int size, double uvn, double usn, double unn, QString key1,
                QString key2, QString key3, QString name, int rotate, int kind, QString hide,
                QPointF textPos);
    void LineAdd(QPainterPath path, double unom, QString key, QString keyNB, QString name,
                 QString hide, QPointF textPos);

    // Rows of a diagram record from the items on the scene. forHistory:
    // an element without a label is written as having none ("2"), so that
    // undo and redo draw no label the screen did not show.
    void fillRecord(SxemaLin& rec, bool forHistory = false) const;
    // What fillRecord writes its rows from.
    void takeShot(RecordShot& shot) const;
    // One history step of what changed; false when nothing did, and no
    // step is recorded then.
    bool SaveGraf();
    // Takes what changed on the diagram and in the tables since the last
    // step into the state on the screen, as part of that state: no step.
    void amendGraf();
    void UndoGraf();
    void RedoGraf();
    // Draws history entry i anew from its whole record (the plain way);
    // undo and redo change only what their step changed.
    void UndoUCH(int i);
    // The whole diagram record of history entry i.
    SxemaLin historyRecord(int i) const;
    // Rows another writer changed in the tables (from was to now) taken
    // into the tables and into every state of the history that still
    // holds them as they were, the selection and the history kept. Rows
    // whose drawn cells stay change their elements where they stand; the
    // elements of other rows are drawn again in their stacking places.
    // False, with nothing changed, when a key repeats, the rows hold what
    // an opening refuses (a number that is none, a branch to a node the
    // table has not), or so many elements would be drawn again that
    // opening anew is the faster way.
    bool takeInRows(const ShablonTable& uzlWas, const ShablonTable& uzlNow,
                    const ShablonTable& vtvWas, const ShablonTable& vtvNow);
    // A diagram another writer saved (read), taken in where the elements
    // stand: those of the rows it changed, added or listed elsewhere are
    // drawn again where an opening stacks them, those of the rows it left
    // out go, and the history starts from the file as an opening's does;
    // the scene keeps read. False, with nothing changed, where a key
    // repeats or opening anew draws the changes faster.
    bool takeInDiagram(ReadSxem* read);
    static QString keyOfItem(QGraphicsItem* it);
    // What a bus and a line show of their rows (colour, width, voltage, type).
    void styleBus(BusItem* bus, int type, double unom);
    void styleLine(VLKL_Item* line, double unom);
    void styleTransf(Transf2* tr);
    void styleTransf(Transf3* tr);
    // The drawing settings of sxtool.xml as they are now, every element
    // drawn from the tables restyled where it stands.
    void takeInSettings();
    // The node and branch tables of the files now, read as the opening reads them.
    static ShablonTable nodesAsRead();
    static ShablonTable branchesAsRead();
    // Those of the two asked for (non-null), read at once while meanwhile
    // runs; what a file has to say is said here after before has run.
    // Quiet, a file that has something to say is left empty instead, and
    // its name ("uzl", "vtv") returned: an opening says it.
    static QStringList readNetTables(ShablonTable* uzl, ShablonTable* vtv,
                                     const std::function<void()>& meanwhile = {},
                                     const std::function<void()>& before = {},
                                     bool quiet = false);

    QString guidBranch() const;
    QString guidNode() const;
    void AddNewBus(int index);
    void AddLine(QString number);
    void AddLineBus();
    void AddTP(double unn);
    void AddTP3(double usn, double unn);
    void AddBranchPoints();
    void DelBranchPoints();
    void DelItems();
    // The plan of deleting the current selection, rows untouched.
    Deletion planDeletion() const;
    // Carries out a plan made of the selection as it still stands.
    void DelItems(Deletion d);
    void DelEmpty();
    // The editor's tables into set: only what the editor changed since
    // uzlRead and vtvRead (the tables as read or last saved) is put onto
    // the files as they are now, rows found by node number and branch id.
    // False when a conflict's question was cancelled: nothing may be written.
    // A bus or branch the editor numbered itself whose number the file took
    // meanwhile is written under the file's next free number, its branches
    // and elements with it (renumberNew); renumbered then gets the box's text.
    bool SaveModel(TableSetWriter& set, const ShablonTable& uzlRead, const ShablonTable& vtvRead,
                   QString* renumbered = nullptr);
    // Buses (old node number -> new) and branches (old id -> new) added here
    // take new numbers everywhere: tables, elements, labels, the whole
    // history; the diagram is drawn again from the state on the screen.
    void renumberNew(const QHash<QString, QString>& nodes, const QHash<QString, QString>& branches);
    // Rows the editor numbered that an undo took away stay in the history
    // for a redo: before a save they take numbers past any it may give, so
    // that a row renumbered by the save never meets them.
    void setAsideUndoneNumbers();

    void ParamUCH(int kind, QPoint pos);
    void ParamTR3(QGraphicsItem* item, QPoint pos);

    void moveSelectedItemsByKey(int dx, int dy);
    void setFont(const QFont& font);
    void setTextColor(const QColor& color);

    // The registry record of an element item, or null.
    SORTED_OBJECT_INF* recordOf(QGraphicsItem* item) const;
    CparamUCH* paramUCH() const { return m_pParamUCH; }
    CparamTR2* paramTR2() const { return m_pParamTR2; }
    CparamTR3* paramTR3() const { return m_pParamTR3; }

    // Drawing settings per voltage class.
    QList<QColor> m_ColorU;
    QList<int> m_WBus;
    QList<int> m_HBus;
    QList<int> m_WTr2;
    QList<int> m_HTr2;
    QList<int> m_WTr3;
    QList<int> m_SLine;

    QObject* m_pParent = nullptr;
    QGraphicsItem* m_pBranchItem = nullptr;
    QGraphicsItem* m_pNodeItem = nullptr;
    QGraphicsItem* m_pTransItem = nullptr;
    ReadSxem* m_pReadSxem = nullptr;
    SxemaLin m_Sxema;
    SxemaLin m_SxemaSnap;
    // Entry 0 of m_UndoSxema is the whole diagram record of the first
    // state; entry i > 0 holds the rows step i brought, and entry i of
    // m_UndoGone the rows it took away: a step keeps only what it changed.
    QVector<SxemaLin> m_UndoSxema;
    QVector<SxemaLin> m_UndoGone;
    QVector<ShablonTable> m_UndoVtv;
    QVector<ShablonTable> m_UndoUzl;
    QVector<DrawState> m_UndoDraw;
    // The states a step cut off the history's end, kept until the next
    // step: a step that comes to nothing gives Redo back.
    struct RedoTail {
        int step = -1; // history index of the step that cut them
        QVector<SxemaLin> sxema, gone;
        QVector<ShablonTable> vtv, uzl;
        QVector<DrawState> draw;
    } m_RedoTail;
    QString m_NodeKey;
    QString m_BranchKey;
    QPointF m_CurPos;
    QPointF m_StartPos;
    int m_iTrType = 0;
    int m_iBuild = 1;
    int m_iOrderPos = 0;
    int m_iNewNumber = 8000;
    int m_iFreeCount = 1;
    int m_iLeft = 0;
    int m_iTop = 0;
    int m_iRight = 1200;
    int m_iBottom = 800;
    bool m_bChanged = false;
    QColor m_clrMissing = QColor(222, 222, 222);
    QColor m_clrBack;
    ShablonTable m_Vtv;
    ShablonTable m_Uzl;
    // Node numbers and branch ids the editor gave rows it added (not typed).
    QSet<QString> m_NumberedNodes;
    QSet<QString> m_NumberedBranches;
    QStringList m_NewLine;
    QStringList m_NewTR;
    QStringList m_NewNode;
    QVector<SORTED_OBJECT_INF*> m_Objects;
    QStringList m_NoKeys;
    QVector<QGraphicsItem*> m_FindItems;
    QStringList m_FindNames;
    QVector<int> m_FindKinds;
    CparamUCH* m_pParamUCH = nullptr;
    CparamTR2* m_pParamTR2 = nullptr;
    CparamTR3* m_pParamTR3 = nullptr;
    bool m_bMoved = false;
    int m_iUndo = 0;
    Mode m_Mode = PointerMode;
    QFont m_Font;
    DiagramTextItem* m_pTextItem = nullptr;
    QColor m_TextColor = Qt::black;
    QPointF m_LastPos;
    bool m_bLeftDown = false;
    QVector<int> m_NodeTRCount;
    QVector<int> m_NodeDegree;
    QVector<int> m_AdjStart;
    QVector<int> m_AdjNode;
    QVector<int> m_AdjBranch;
    QVector<int> m_NodeType;
    QVector<int> m_BranchNB;
    QVector<int> m_BranchNE;
    QVector<double> m_NodeUnom;
    QVector<double> m_BranchUnom;
    QVector<double> m_BranchKT;
    QVector<bool> m_bBranchDone;
    QVector<bool> m_bNodeDone;
    int m_iNewClass = 6;
    int m_iBranchLeft = 0;
    int m_iNodeLeft = 0;
    QVector<QPointF> m_NodePos;
    QStringList m_NodeName;
    QStringList m_BranchName;
    QStringList m_BranchNBNum;
    QStringList m_NodeNum0;
    QStringList m_NodeNum;
    QMap<QString, int> m_NodeIndex0;
    QMap<QString, int> m_NodeIndex;
    QStringList m_BranchId;
    QStringList m_BranchId0;
    QMap<QString, int> m_BranchIndex0;
    QMap<QString, int> m_BranchIndex;
    QVector<QStringList> m_PSNodes;
    QVector<QStringList> m_PSLines;
    QVector<QStringList> m_PSTR2;
    QVector<QStringList> m_PSTR3;
    QList<TR3link> m_TR3;
    QList<TR2link> m_TR2;
    QVector<double> m_PSUmax;
    QVector<int> m_Order;

signals:
    void itemSelected(QGraphicsItem* item);
    void UndoChanged(int);
    void RedoChanged(int);

public slots:
    void setMode(DiagramScene::Mode mode);
    void editorLostFocus(DiagramTextItem* item);

private slots:
    void slot_ParamUCH(QStringList UCH);
    void slot_ATchanged(int status);
    void slot_AT3changed(int status);
    // One OK of a panel: its rows and kind join the history.
    void slot_ParamApplied();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* e) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* e) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* e) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* e) override;

private:
    // The selected bus when it stands in the model; a bus missing from the
    // model is refused with a message, anything else silently.
    BusItem* selectedModelBus();
    // Size and colour lists indexed by class, safe for a missing row.
    int sizeAt(const QList<int>& list, int k) const;
    QColor colorAt(int k) const;
    void connectPopup(QObject* item, const char* signal, const char* slot);
    // A pop-up connection as looked up for one kind of item and receiver;
    // signal and slot are the caller's SIGNAL()/SLOT() literals.
    struct PopupLink {
        const QMetaObject* from;
        const QMetaObject* to;
        const char* signal;
        const char* slot;
        int signalIndex;
        int slotIndex;
    };
    QVector<PopupLink> m_PopupLinks;
    void noteBus(const QPointF& pos);
    void addBranchId(const QString& key);
    void setBranchIds(const QStringList& ids);
    void clearRegistry();
    // Takes items off the scene with their registry records and find
    // entries, in one pass however many there are.
    void removeElements(const QList<QGraphicsItem*>& items);
    // Node and branch indices from m_Uzl and m_Vtv, as undo rebuilds them.
    void rebuildAdjacency(const QVector<int>& nbRow, const QVector<int>& neRow);
    void markPlaced(int node, const QPointF& pos);
    void lineStep();
    void groupStep(int g);
    void leftOverStep();
    bool isPlaced(int node) const;
    bool groupHasOpenNode(int g) const;
    QStringList branchesOf(int node) const;
    // Removes the first node row of each key (nodeKey of its number), as
    // often as the key is counted.
    void removeRows(ShablonTable& table, QHash<QString, int> count);
    // A step's rows: what it took away and what it brought, by table.
    struct Change {
        SxemaLin gone;
        SxemaLin added;
        bool isEmpty() const;
    };
    // Pushes a step after the state on the screen, dropping the states that
    // could have been redone. fold: changes that recorded no step of their
    // own, made part of the state on the screen first.
    void pushHistory(const Change& step, const Change* fold = nullptr);
    // What changed on the diagram since the history last saw it, by a walk
    // over all items; the history then sees the diagram as it is.
    Change scanChanges();
    // Rows of the given items as fillRecord writes them for the history
    // (without labels).
    void recordItems(SxemaLin& rec, const QList<QGraphicsItem*>& items) const;
    // The history's row of one element item, or table -1.
    int itemRow(QGraphicsItem* it, const std::function<QStringList(const QString&)>& labelCells,
                QStringList* row) const;
    // The row of an element item as it stands, its label found by name.
    int rowOf(QGraphicsItem* it, QStringList* row) const;
    void clearRecorded();
    void widenBounds(double x, double y);
    // Draws one row of a diagram record; the element item, or null.
    QGraphicsItem* drawRow(int table, const QStringList& r);
    // Row r of table t as the history keeps it once drawn: a label the
    // file gave no place stands at its default one.
    QStringList openedRow(int t, const QStringList& r) const;
    // Where the label of an element of record table t stands when its row
    // gives it no place: by the element's position, or a line's path.
    static QPointF labelPlace(int table, const QPointF& pos, const QPainterPath& path = {});
    void noteRecorded(QGraphicsItem* item, int table, const QStringList& row);
    // lost: the element left without a step of its own; the next step
    // takes its row away.
    void forgetRecorded(QGraphicsItem* item, bool lost = true);
    // Moves the screen from history entry from to entry to, changing only
    // the elements the steps between them changed. ofOthers: rows of
    // others just taken in, the items just scanned for edits without a
    // step; the mid-points whose windings stay keep their marks.
    void restoreStep(int from, int to, bool ofOthers = false);
    // Node and branch indices from the tables, as a restore builds them.
    void rebuildModel();
    // The same, the marks of three-winding mid-points kept (keep) where
    // none of their branches is in branches; the keys of those that lost
    // their marks.
    QStringList rebuildModelMarked(bool keep, const QSet<QString>& branches);
    void useSettings(const SxToolSettings& s);
    // The model's names, voltages and node types of the rows of nodes and
    // branches (by key) taken from the model's rows, their elements and
    // labels changed where they stand.
    void restyleRows(const QStringList& nodes, const QStringList& branches);
    // Every element and label in stacking order, by what each shows, and
    // those selected: the items drawn again for them go back to their
    // places and their selection.
    // Until restored, removed items are kept alive: an item drawn again
    // cannot take a removed one's address and pass for it.
    struct Stacking {
        QList<QGraphicsItem*> stacked;
        QSet<QGraphicsItem*> was;
        QSet<QPair<int, QString>> selected;
        QList<QGraphicsItem*> removed;
        // Drawn again elsewhere: left where drawn.
        QSet<QPair<int, QString>> elsewhere;
    };
    void noteStacking(Stacking& s);
    void restoreStacking(Stacking& s);
    Stacking* m_pStacking = nullptr;
    // Whether drawing the elements of so many rows again in their stacking
    // places costs less than opening anew.
    bool fewToDrawAgain(int rows) const;
    // The names, indices and number cells of the nodes and branches of
    // m_Uzl and m_Vtv, read through uzl and vtv; the branch ends and the
    // row of each node number.
    void indexRows(NumberCells& uzl, NumberCells& vtv, QHash<int, int>& nodeOfInt, QVector<int>& nb,
                   QVector<int>& ne, QStringList& ids);
    DrawState drawState() const;
    void setDrawState(const DrawState& d);
    // Moves the items as a drag step does: buses with their line ends,
    // transformers, texts and labels; false when nothing moved.
    bool moveSelection(const QList<QGraphicsItem*>& sel, const QPointF& d);
    // True when a press on the item starts a drag of the selection by the scene.
    static bool startsMove(const QGraphicsItem* item);
    // The last history state becomes what the scene shows now.
    void refreshLastState();
    // Removes the last step, on the screen, when the edits folded into it
    // since have undone it; the position becomes from, where it was before.
    void dropUndoneStep(int from);
    void remapTransformers();
    // One press of the add button's drawing, without a history step.
    void drawStep();

    // Largest bus position drawn so far; recomputed after moves.
    bool m_bBusMaxValid = true;
    bool m_bAnyBus = false;
    QPointF m_BusMax;
    QSet<QString> m_BranchIdSet;
    QHash<QGraphicsItem*, SORTED_OBJECT_INF*> m_RecordOfItem;
    QHash<QString, QVector<SORTED_OBJECT_INF*>> m_LineRecords;
    QHash<QString, BusItem*> m_BusOfKey;
    QHash<QString, int> m_SymbolKeys; // transformer keys with a symbol
    // Per group: two-winding transformers between nodes the group reached
    // already (parallel ones), which the group lists leave out.
    QVector<QStringList> m_PSTR2More;
    QHash<QString, QVector<int>> m_TR2OfId;
    QHash<QString, int> m_TR3OfId;
    // The transformer lists as analysed, with the node number of each row
    // they refer to.
    QList<TR2link> m_TR2Analysed;
    QList<TR3link> m_TR3Analysed;
    QStringList m_TRNodeNum;
    QStringList m_TRRowsFor; // the node numbers the lists were last mapped to
    QSet<int> m_PendingLines;
    int m_iSearchFrom = 0;
    QList<QGraphicsItem*> m_StepCaptions; // of the current press
    // The history position of the addition whose panel is open: its OK
    // completes that step instead of making one (-1: none).
    int m_iParamStep = -1;
    bool m_bParamEdited = false;
    // The history position and selection of the last key move (-1: none).
    int m_iKeyStep = -1;
    int m_iKeyFrom = 0; // the position the key step was made from
    QSet<QGraphicsItem*> m_KeySelection;
    // Each element item with its row as the history holds it for the state
    // on the screen, and the items of each row.
    // What a row is written from, cheap to take and compare.
    struct Look {
        QPointF pos;
        QSizeF size;
        QPainterPath path;
        int rotate = 0;
        int kind = 0;
        QString label;
        const TextParam* labelItem = nullptr;
        QPointF labelPos;
        QString labelHide;
        bool always = false;
        bool operator==(const Look& o) const;
    };
    Look lookOf(QGraphicsItem* it) const;
    struct Recorded {
        int table = -1;
        QStringList row;
        Look look;
    };
    // The items the history keeps rows of; labels are rows of no table of
    // their own.
    static bool isElement(const QGraphicsItem* it);
    using RecordedAt = QHash<QGraphicsItem*, Recorded>::iterator;
    // Whether an element item stands as the row the history holds for it
    // (at r, or end): table and row are then that row, else the item's row
    // now (table -1: none).
    bool standsAsRecorded(QGraphicsItem* it, RecordedAt r, int* table, QStringList* row);
    void forgetRecorded(RecordedAt r);
    QHash<QGraphicsItem*, Recorded> m_Recorded;
    QHash<QStringList, QVector<QGraphicsItem*>> m_ItemsOfRow[5];
    QHash<QString, QVector<TextParam*>> m_LabelsOfName;
    SxemaLin m_LostRows;
    // Node types still carry the star marks of the analysis, which a
    // restore does not set again.
    bool m_bAnalysedTypes = true;

    // Drawing the diagram the editor opens with: the rows as drawn go to
    // m_Opened, the first state of the history.
    bool m_bOpening = false;
    SxemaLin m_Opened;
    QSet<DiagramTextItem*> m_FreeTexts;
    // The tables the node and branch indices were built from.
    ShablonTable m_ModelUzl;
    ShablonTable m_ModelVtv;
};
