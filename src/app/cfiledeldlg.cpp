#include "cfiledeldlg.h"

#include "dialogs.h"
#include "velmor.h"

#include <QDir>
#include <QFile>

CFileDelDlg::CFileDelDlg(QString dir, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
    , m_Dir(dir)
{
    initVelmorResources();
    setupUi(this);
    connect(OKButt, SIGNAL(clicked()), this, SLOT(OK()));
    CreateList();
    move(120, 120);
    show();
}

void CFileDelDlg::CreateList()
{
    const QStringList files = QDir(m_Dir).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    m_List += files;
    FileList->addItems(files);
}

void CFileDelDlg::OK()
{
    Dialogs::Box box;
    box.icon = Dialogs::Icon::Question;
    box.title = "Удалить данные?";
    box.text = "Удаление";
    box.buttons = Dialogs::Yes | Dialogs::No;
    box.defaultButton = Dialogs::No;
    box.parent = this;
    box.fontFamily = "Arial";
    box.fontPointSize = 12;
    box.bold = true;
    if (Dialogs::seam().box(box) != Dialogs::Yes)
        return;
    const int row = FileList->currentRow();
    if (row < 0 || row >= m_List.size()) {
        Dialogs::warning("Файл не выбран", QString(), this);
    } else {
        // Listed names are plain names of this folder.
        const QString path = m_Dir + m_List[row];
        if (!QFile::remove(path) && QFile::exists(path))
            Dialogs::error("Невозможно удалить файл -" + path);
    }
    close();
}
