#pragma once
// The small file chooser over one folder of the working directory: load
// (reports a listed name), save-as (reports folder + typed name) or copy
// (copies a given file into the folder under a typed name by itself).

#include "ui_filedlg.h"

#include <QStringList>
#include <QWidget>

class CFileDlg : public QWidget, public Ui_FileDlg {
    Q_OBJECT
public:
    enum Mode { Copy = 0, Load = 1, SaveAs = 2 };

    explicit CFileDlg(QWidget* parent);
    // Prepares one request; the caller shows the dialog afterwards.
    void CreateList(int mode, QString dir, QString file);

    QStringList entries() const { return m_List; }
    int mode() const { return m_Mode; }
    QString folder() const { return m_Dir; }

    // A name typed for a file of the folder must stay in that folder.
    static bool validName(const QString& name);

signals:
    void signalFileDialogSelected(QString Data);

protected:
    // Escape leaves the window choosing nothing, as the toolkit's dialogs do.
    void keyPressEvent(QKeyEvent* event) override;

private slots:
    void Fill();
    void OK();

private:
    int chosenRow() const;
    bool confirmReplace(const QString& path);
    void copyFile(const QString& target);

    QStringList m_List;
    int m_Mode = Load;
    QString m_Dir;
    QString m_File;
};
