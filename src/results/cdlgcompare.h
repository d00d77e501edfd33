#pragma once
// Two archived regimes side by side: each shown as node and branch pages,
// and their comparison listing the elements whose chosen quantities differ
// by more than a threshold.

#include "ui_compareur.h"

#include <QDialog>
#include <QMap>
#include <QStringList>

class ReadRegim;

class CDlgCompare : public QDialog, private Ui_CompareUR {
    Q_OBJECT
public:
    // parent: the main window.
    explicit CDlgCompare(QWidget* parent);
    ~CDlgCompare() override;

    QStringList files() const { return m_Files; }
    QString regim1() const { return m_sRegim1; }
    QString regim2() const { return m_sRegim2; }

    // The archive folder as it is now; the chosen names and the current
    // row stay where their files still are.
    void listFiles();

public slots:
    void slot_Regim1();
    void slot_Regim2();
    void slot_View1();
    void slot_View2();
    void slot_Compare();

private:
    void ViewHtml(int k);
    // Reads an archived regime; null (with the message given) when it holds
    // no nodes or did not read whole.
    // Says what the user must know of the file (empty, cut, cells that are
    // no numbers: badOutcome says what becomes of them); null when unusable.
    ReadRegim* readRegim(const QString& name, const QString& emptyText, const QString& emptyTitle,
                         const QString& badOutcome);
    void releaseRegims();

    QWidget* m_pParent = nullptr;
    ReadRegim* m_pRegim1 = nullptr;
    ReadRegim* m_pRegim2 = nullptr;
    QString m_sRegim1;
    QString m_sRegim2;
    QStringList m_Files;
    QStringList m_NodeRows;
    QStringList m_LineRows;
    QMap<QString, int> m_NodeMap;
    QMap<QString, int> m_LineMap;
};
