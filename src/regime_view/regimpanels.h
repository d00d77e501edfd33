/*
 * Declares widgets that take their controls from the generated Ui_ base classes and report a
 * choice only through signals, so that their owner decides what it does.
 */
#pragma once
// The small windows of the regime diagram: label panel, switching menus,
// short report list and the please-wait window.

#include "ui_cmenuline.h"
#include "ui_cmenutr.h"
#include "ui_cparamshow.h"
#include "ui_cshowreport.h"
#include "ui_csplashscreen.h"

#include <QWidget>

class CparamShow : public QWidget, public Ui_CparamShow {
    Q_OBJECT
public:
    explicit CparamShow(QWidget* parent = nullptr);
    ~CparamShow() override;
    // Both fields are written by Param_OK just before it sends them, so they hold the choice last
    // sent; -1 means the none box was checked.
    int m_iNode = 0;
    int m_iLine = 0;
signals:
    void signalCheckParamButton(int param, int param2);
public slots:
    void Param_OK();
};

class CmenuLine : public QWidget, public Ui_CmenuLine {
    Q_OBJECT
public:
    explicit CmenuLine(QWidget* parent = nullptr);
    ~CmenuLine() override;
signals:
    // Carries 0 from Off_OK and 1 from On_OK; CmenuTr uses the same codes.
    void signalLineMenu(int);
public slots:
    void Off_OK();
    void On_OK();
};

class CmenuTr : public QWidget, public Ui_CmenuTR {
    Q_OBJECT
public:
    explicit CmenuTr(QWidget* parent = nullptr);
    ~CmenuTr() override;
signals:
    void signalTrMenu(int);
public slots:
    void Off_OK();
    void On_OK();
};

class CShowReport : public QWidget, public Ui_CShowReport {
    Q_OBJECT
public:
    explicit CShowReport(QWidget* parent = nullptr);
    ~CShowReport() override;
};

class CSplashScreen : public QWidget, public Ui_CSplashScreen {
    Q_OBJECT
public:
    explicit CSplashScreen(QWidget* parent = nullptr);
    ~CSplashScreen() override;
};
