#pragma once
// Drawing settings per voltage class (table "sxtool"): colour, bus, line
// and transformer sizes, one row per class in class order.

#include "ui_csxtool.h"

#include "tablestore.h"

#include <QDialog>
#include <QStringList>

class TableGrid;

class CSxTool : public QDialog, public Ui_CSxTool {
    Q_OBJECT
public:
    explicit CSxTool(QWidget* parent);
    ~CSxTool() override;

    int LoadSxTool();

    QWidget* m_pParent = nullptr;
    QStringList m_AttrSx;
    // The file as read or last written, for the save to put changes onto.
    ShablonTable m_Read;

private:
    TableGrid* m_guard = nullptr;

private slots:
    bool slot_saveSxTool();
    bool slot_bgColor(int row, int column);
};
