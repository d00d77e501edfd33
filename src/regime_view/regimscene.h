#pragma once
// The scene of the regime diagram: the network model, the last computed
// regime and the stored diagram joined by node number and branch id.
// It computes nothing electrical and writes no file.

#include "tablestore.h"

#include <QColor>
#include <QGraphicsScene>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPainterPath>
#include <QPointF>
#include <QSet>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

class ReadModel;
class ReadRegim;
class ReadSxem;
class QGraphicsItem;
class BussItem;
class VLKLs_Item;
class Transf2s;
class Transf3s;

class RegimScene : public QGraphicsScene {
    Q_OBJECT
public:
    RegimScene(QObject* parent, QObject* mainWindow);
    ~RegimScene() override;

    void ShowModel(QString mode, QString name);
    void ShowW(int mode);
    void resetRegimeValues();
    void ReadRegionClr();
    // The regime and the diagram read again and drawn, with the network
    // tables first when model is true or they changed since last read; the
    // files read side by side. What a file holds wrong is told once per
    // version of it, over the items drawn before, which go only then.
    // dropOld runs where the picture drawn before goes, once every file is
    // read and told.
    void readAndDraw(bool model, const std::function<void()>& dropOld = {});
    // The elements and free texts of the last build, topmost first as the
    // toolkit stacks them (by z value, the later drawn above the earlier):
    // the scene's own list sorts every item and takes long on a large
    // diagram.
    QVector<QGraphicsItem*> drawnItems() const;
    static QColor getColorFromRgbString(const QString& text, bool* error = nullptr);
    bool isItemChange(int) { return false; }
    // Voltage class by the scene's bounds: 14 when none exceeds u.
    int voltageClass(double u) const;

    QColor m_ClassColor[13];
    double m_ClassBound[14];
    QColor m_clrBack;
    QList<QColor> m_ColorU;
    QList<int> m_SLine;
    int m_nNodes = 0;
    int m_nBranches = 0;
    QVector<double> m_NodeUnom, m_NodePn, m_NodePg, m_NodeQn, m_NodeQg, m_NodeU, m_NodeAngle;
    QVector<double> m_NodeWPn, m_NodeWQn, m_NodeWPg, m_NodeWQg;
    QVector<QString> m_NodeName;
    QVector<int> m_BranchLabelRot, m_BranchOff;
    QVector<double> m_BranchLabelX, m_BranchLabelY;
    QVector<double> m_BranchKT, m_BranchL, m_BranchP, m_BranchQ, m_BranchI, m_BranchDP, m_BranchDQ;
    QVector<double> m_BranchQvl, m_BranchDU, m_BranchS, m_BranchKz, m_BranchUnom;
    QVector<QString> m_BranchName, m_BranchInfo, m_BranchId;
    QVector<double> m_BranchWdP, m_BranchWdQ, m_BranchWP, m_BranchWQ;
    QVector<double> m_NodeWPxx, m_NodeWQxx, m_NodePxx, m_NodeQxx;
    QVector<double> m_ShowDP, m_ShowDQ, m_ShowP, m_ShowQ;
    QVector<double> m_ShowPxx, m_ShowQxx, m_ShowPn, m_ShowQn, m_ShowPg, m_ShowQg;
    QVector<QString> m_NodeRaion, m_BranchRaion;
    QVector<QColor> m_RaionColor;
    QMap<QString, int> m_RaionIndex;
    QHash<QString, int> m_NodeIndex;
    QHash<QString, int> m_BranchIndex;
    QVector<QGraphicsItem*> m_FindItems;
    QStringList m_FindNames;
    QVector<int> m_FindKinds;
    int m_iLeft = 0, m_iTop = 0, m_iRight = 800, m_iBottom = 600;
    QString m_ViewMode;
    QString m_ViewName;
    QObject* m_pParent = nullptr;
    QStringList m_OffList;
    ReadModel* m_pModel = nullptr;

    // Which elements the last read regime gives values for: a node it lists
    // with the network's number, nominal voltage and name and with readable
    // cells, a branch it lists with readable cells whose end nodes have
    // values. The others are drawn as having no data.
    bool nodeHasRegime(int k) const { return k >= 0 && k < m_NodeHasRegime.size() && m_NodeHasRegime[k]; }
    bool branchHasRegime(int k) const
    {
        return k >= 0 && k < m_BranchHasRegime.size() && m_BranchHasRegime[k];
    }
    QVector<char> m_NodeHasRegime, m_BranchHasRegime;
    // What the user should know about the last read regime ("" when it is
    // whole and this network's), and the file version it was read from.
    QString m_RegimNote;
    QVector<BadNumber> m_RegimBad; // of the regime file, for task.log
    QString m_RegimStamp;

    // A build drawn from the regime, diagram and network files as they are
    // now can be shown in another view by giving its elements back the look
    // AddGraph_ gave them: reading and drawing the files again would draw
    // the same. The drawing settings and districts are read again first
    // when they changed.
    bool itemsCurrent() const;
    void restoreLook();
    // The next build reads the files whatever their size and time say.
    void forgetBuild()
    {
        m_Built = false;
        m_DrawnSxema.clear();
        m_LastRegim.reset();
    }
    // Size and time of a file, empty when there is none.
    static QString fileStamp(const QString& path);

    // The files the scene's readers have read, as names in the working
    // directory, in the order first read.
    QStringList readFiles() const { return m_ReadOrder; }
    // Word that the program put path (as FileNews gives it) in place: true
    // when it is one of the files read.
    bool noteNews(const QString& path);
    // The files read whose version is no longer the one read.
    QStringList changedFiles() const;
    // A file's version: the program's writes of it and its size and time.
    QString versionOf(const QString& name) const;
    // The drawing settings and districts read again when they changed.
    void readSmallFiles();

public slots:
    void AddGraph_();
    void slot_LineDisconnect(QString id);
    void slot_LineConnect(QString id);
    void slot_TrDisconnect(QString id);
    void slot_TrConnect(QString id);

private:
    void readSettings();
    // A file about to be read, at the version it has now.
    QString noteRead(const QString& name);
    // Whether what a file's read found wrong is to be told: once per
    // version of the file, whoever asks.
    bool toTell(const QString& name, const QString& version);
    void tellModel(const ReadModel& m, const QStringList& told);
    void tellSxema(const ReadSxem& sx, const QString& version);
    QStringList m_ReadOrder;
    QHash<QString, QString> m_ReadAt; // version of each file when last read
    QHash<QString, int> m_News;       // the program's writes of each file
    QHash<QString, QString> m_Told;   // version whose faults were told
    QStringList m_ModelFiles;
    void takeModel(ReadModel* model);
    void takeRegim(const ReadRegim& r, const QString& path, bool exists);
    void startDrawing();
    void drawTexts(const ReadSxem& sx);
    // The path of a diagram line row, and the middle of its first leg.
    struct LinePath {
        bool drawn = false;
        QPointF middle;
        QPainterPath path;
    };
    static QVector<LinePath> linePaths(const ReadSxem& sx);
    void drawElements(const ReadSxem& sx, const QVector<LinePath>& paths);
    void setLineOff(const QString& id, int off);
    void setTrOff(const QString& id, int off);
    void markBranchOff(const QString& id, int off);
    QColor settingsColor(int cls) const;
    int settingsWidth(int cls) const;
    QColor classColor(int cls) const;
    QVector<int> m_BranchNode1, m_BranchNode2; // node index of each end, or -1
    void drawnLook(BussItem* b) const;
    void drawnLook(VLKLs_Item* l) const;
    void drawnLook(Transf2s* t, const QSet<QString>& off) const;
    void drawnLook(Transf3s* t, const QSet<QString>& off) const;
    void markOffList();
    // The elements drawn joined anew to the tables just taken, where each
    // still finds its node or branch and no row passed over finds one now:
    // false when the diagram is to be drawn anew.
    bool relinkElements(bool modelTaken);
    QString m_DrawnSxema;     // the diagram version the elements are of
    std::shared_ptr<ReadRegim> m_LastRegim; // the regime file as last read
    QString m_LastRegimVersion;
    QSet<QString> m_Unmatched; // bus ("u") and line ("l") keys passed over
    struct BranchLabel {
        QString key;
        QPointF at;
        QString hide;
    };
    QVector<BranchLabel> m_BranchLabels; // as the drawing placed them
    bool m_Built = false; // drawn from the files as last read
    QVector<QGraphicsItem*> m_Drawn; // what the last build added, in order
    QVector<QGraphicsItem*> m_Texts; // free texts and where the file puts them
    QVector<QPointF> m_TextPlaces;
};
