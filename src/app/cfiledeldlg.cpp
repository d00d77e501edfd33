/*
 * Lists a folder's files and removes the one the user picks and confirms. The constructor fills
 * the list and shows the window; OK() maps the selected row to a name, asks, deletes, announces
 * the path and closes. A row number serves both the list widget and m_List because they are filled
 * together.
 */
#include "cfiledeldlg.h"

#include "dialogs.h"
#include "filenews.h"
#include "velmor.h"

#include <QDir>
#include <QFile>
#include <QKeyEvent>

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
    // Both lists are appended to, never cleared, so a second call would show every file twice.
    m_List += files;
    FileList->addItems(files);
}

void CFileDelDlg::OK()
{
    // The current row the list keeps while it has the focus is no choice.
    const QList<QListWidgetItem*> picked = FileList->selectedItems();
    const int row = picked.size() == 1 ? FileList->row(picked.first()) : -1;
    if (row < 0 || row >= m_List.size()) {
        Dialogs::warning("Файл не выбран", QString(), this);
        close();
        return;
    }
    Dialogs::Box box;
    box.icon = Dialogs::Icon::Question;
    box.title = "Удалить данные?";
    box.text = "Удаление " + m_List[row];
    box.buttons = Dialogs::Yes | Dialogs::No;
    box.defaultButton = Dialogs::No;
    box.parent = this;
    box.fontFamily = "Arial";
    box.fontPointSize = 12;
    box.bold = true;
    if (Dialogs::seam().box(box) != Dialogs::Yes)
        return;
    // Listed names are plain names of this folder.
    const QString path = m_Dir + m_List[row];
    // A file that is already gone counts as deleted: remove() fails, but exists() is false too, so
    // the change is still announced.
    if (!QFile::remove(path) && QFile::exists(path))
        Dialogs::error("Невозможно удалить файл -" + path);
    else
        FileNews::instance()->tell(path); // the lists of the folder follow
    close();
}

void CFileDelDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
