#pragma once
// The regime diagram window: the last computed regime drawn on the stored
// one-line diagram, coloured and labelled by the chosen view, with
// switching marks and a steady-state calculation of its own.

#include "ui_cregimshow.h"

#include <QColor>
#include <QPointF>
#include <QSet>
#include <QWidget>

class RegimScene;
class CparamShow;
class CmenuLine;
class CmenuTr;
class CShowReport;
class CSplashScreen;
class CNavigate;
class BussItem;
class QGraphicsItem;
class QLabel;

class CRegimShow : public QWidget, public Ui_CRegimShow {
    Q_OBJECT
public:
    CRegimShow(QString mode, QWidget* mainWindow);
    ~CRegimShow() override;

    // The working files the window shows, as names in the working directory
    // ("uzl.xml", "regim.xml", ...), as its readers read them. It follows
    // every write of them itself, keeping its view.
    QStringList readFiles() const;

    QColor LimitU(int node);
    QColor LineKz(int branch);
    QColor TrKz(int branch);
    QColor Raion(int kind, int index);
    void ShowBusInfo(const BussItem& bus);
    void ShowLineInfo(int branch);
    void ShowTRInfo(int branch);

    QString m_Mode;
    QWidget* m_pParent = nullptr;
    RegimScene* m_pScene = nullptr;
    CparamShow* m_pParamShow = nullptr;
    CmenuLine* m_pMenuLine = nullptr;
    CmenuTr* m_pMenuTr = nullptr;
    CShowReport* m_pShowReport = nullptr;
    CSplashScreen* m_pSplash = nullptr;
    QLabel* m_pDataNote = nullptr;
    QString m_CurName;
    int m_iScaleIndex = 2;
    int m_iVid = 0;
    int m_iVidNode = 0;
    int m_iVidVLKL = 0;
    int m_iNodeParam = 0;
    int m_iLineParam = 0;
    int m_iSaveNodeParam = 0;
    int m_iSaveLineParam = 0;
    int m_bParamSaved = 0;

public slots:
    void ViewComboChanged(int mode);
    void sceneScaleChanged(QString scale);
    void slot_Scale_minus();
    void slot_Scale_plus();
    void slot_Scale_Matrix();
    void NodeViewComboChanged(int mode);
    void LineViewComboChanged(int mode);
    void bkGroundButtonTriggered();
    void FindButtonTriggered();
    void ViewButtonTriggered();
    void slot_colorBkgSelected(QColor colorBkg);
    void slot_EditGraph();
    void slot_Region();
    void slot_RunUR();
    void slot_ParamView(int NodeParam, int LineParam);
    void slot_LineMenu(QPointF pos, QString name);
    void slot_TrMenu(QPointF pos, QString name);
    void slot_LineExec(int k);
    void slot_TrExec(int k);
    void slot_NavigateButton();
    void slot_Navigate(QPointF p);

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    // Builds the window again in place from the files that changed.
    void followFiles();

private:
    void queueFollow();
    bool m_FollowQueued = false;
    int m_FollowLevel = 0; // the loop the writers ran in
    // A build or calculation of the window under way: a file written
    // meanwhile is followed once it is done.
    int m_Building = 0;
    struct Building {
        CRegimShow& w;
        explicit Building(CRegimShow& window);
        ~Building();
    };
    bool m_FollowAgain = false; // a file changed while a build showed a box
    void tellRegime();
    void noteLostData();
    QString m_DataRegime;   // the regime version the next fields are of
    QSet<QString> m_HadData; // elements with its values when first drawn
    int m_LostData = 0;
    QVector<QGraphicsItem*> m_Labels; // the labels of the last rebuild
    QString m_RegimTold; // the regime note last told, with its file version
    void colourItem(QGraphicsItem* it);
    void recolour(const QString& key);
    static QPointF findPoint(const QGraphicsItem* it);
    void addLabel(const QString& text, const QColor& color, const QPointF& at, bool turned);
    void addBranchLabel(int branch, const QString& text, const QColor& color);
    QString branchRegimeText(int branch, const QString& duTag) const;
};
