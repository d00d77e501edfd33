#pragma once
// The small pop-up menus of the diagram editor: on a bus (new lines and
// transformers from it) and on a line (bend points, parameters). A button
// comes back to the editor as its number.

#include "ui_cmenubranch.h"
#include "ui_cmenunode.h"

#include <QWidget>

class CmenuNode : public QWidget, public Ui_CmenuNode {
    Q_OBJECT
public:
    explicit CmenuNode(QWidget* parent = nullptr);
    ~CmenuNode() override;

signals:
    void signalNodeMenu(int n);

public slots:
    void Slot_NewLine() { emit signalNodeMenu(0); }
    void Slot_AddLine() { emit signalNodeMenu(1); }
    void Slot_AddTP() { emit signalNodeMenu(2); }
    void Slot_AddTP3() { emit signalNodeMenu(3); }
};

class CmenuBranch : public QWidget, public Ui_CmenuBranch {
    Q_OBJECT
public:
    explicit CmenuBranch(QWidget* parent = nullptr);
    ~CmenuBranch() override;

signals:
    void signalBranchMenu(int n);

public slots:
    void AddPoint_OK() { emit signalBranchMenu(0); }
    void DelPoint_OK() { emit signalBranchMenu(1); }
    void Param_OK() { emit signalBranchMenu(2); }
    void Disc_OK() { emit signalBranchMenu(3); }
};
