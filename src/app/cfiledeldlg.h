#pragma once
// Deletes one chosen file of a folder after a question. Shows itself when
// made; OK only hides it, its owner deletes it.

#include "ui_cfiledeldlg.h"

#include <QStringList>
#include <QWidget>

class CFileDelDlg : public QWidget, public Ui_CFileDelDlg {
    Q_OBJECT
public:
    CFileDelDlg(QString dir, QWidget* parent);
    void CreateList();

    QStringList entries() const { return m_List; }

protected:
    // Escape leaves the window choosing nothing, as the toolkit's dialogs do.
    void keyPressEvent(QKeyEvent* event) override;

private slots:
    void OK();

private:
    QStringList m_List;
    QString m_Dir;
};
