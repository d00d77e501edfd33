#pragma once
// The power flows of one computed regime as two linked tables: the nodes,
// and the branches of the node chosen among them. Archives the current
// regime, deletes archived ones and makes the regime shown the base of the
// node data.

#include "ui_cdlgregim.h"

#include <QDialog>
#include <QString>

class ReadRegim;

class CDlgRegim : public QDialog, private Ui_CDlgRegim {
    Q_OBJECT
public:
    // path: the complete path of the regime file; parent: the main window.
    CDlgRegim(QString path, QWidget* parent);
    ~CDlgRegim() override;

    bool isArxiv() const { return m_bArxiv; }
    QString path() const { return m_sPath; }
    QString currentNode() const { return m_sNode; }
    // The regime file as it is now, the order, node and place kept.
    void followFile();
    // Another regime file in place of the one shown.
    void showRegim(const QString& path);

signals:
    // The main window's shared chooser and deletion dialog do the file work.
    void signalFileDlg(int mode, QString dir, QString file);
    void signalFileDelDlg(QString dir);

public slots:
    void slot_SaveReg();
    void slot_BaseReg();
    void slot_DelReg();
    void slot_Find();
    void slot_Change_Row(int row, int column);
    void slot_GOTO_Row(int row, int column);
    void slot_fileSelected(QString sfile);

private:
    void slot_loadReg();
    void setTitle();
    // Refills a table without letting it re-sort under the new rows.
    void beginFill(QTableWidget* table);
    void endFill(QTableWidget* table);

    QWidget* m_pParent = nullptr;
    ReadRegim* m_pRegim = nullptr;
    QString m_sNode;
    int m_iFindRow = 0;
    bool m_bArxiv = false;
    QString m_sFind;
    QString m_sPath;
};
