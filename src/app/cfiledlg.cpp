/*
 * One file chooser for loading, copying and saving under a name. CreateList() sets the mode,
 * folder and source file and fills the list, and has to run before the window is of use; OK() then
 * acts on that mode. Load and SaveAs only report the choice through signalFileDialogSelected,
 * while Copy does the copying here. When saving, the text in the name line decides, and clicking a
 * row merely fills that line through Fill().
 */
#include "cfiledlg.h"

#include "dialogs.h"
#include "safefile.h"
#include "velmor.h"

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QFileInfo>

namespace {

QStringList filesOf(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
}

// One spelling per file: absolute, cleaned, and through links when it exists.
QString samePathKey(const QString& path)
{
    // canonicalFilePath() is empty for a file that does not exist, as with the target of a new
    // copy; the cleaned absolute path stands in for it then.
    const QFileInfo fi(path);
    const QString canonical = fi.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(fi.absoluteFilePath()) : canonical;
}

void noFileChosen(QWidget* parent)
{
    Dialogs::warning("Файл не выбран", QString(), parent);
}

} // namespace

CFileDlg::CFileDlg(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    initVelmorResources();
    setupUi(this);
    connect(OKButt, SIGNAL(clicked()), this, SLOT(OK()));
    connect(FileList, SIGNAL(clicked(QModelIndex)), this, SLOT(Fill()));
    move(400, 200);
}

// The name is appended straight to m_Dir, so a separator in it could lead out of the folder, and
// "." or ".." would name a folder instead of a file.
bool CFileDlg::validName(const QString& name)
{
    if (name.trimmed().isEmpty() || name == "." || name == "..")
        return false;
    return !name.contains('/') && !name.contains('\\') && !name.contains(QChar(0));
}

void CFileDlg::CreateList(int mode, QString dir, QString file)
{
    m_Mode = mode;
    m_Dir = dir;
    m_File = file;
    FileList->clear();
    if (mode == Load) {
        label->setText("Выберите нужный файл и нажмите ОК");
        setWindowTitle("Загрузка файла");
        lineEdit->hide();
    } else {
        label->setText("Введите имя файла в строке и нажмите ОК");
        setWindowTitle("Сохранение файла");
        lineEdit->show();
    }
    m_List = filesOf(dir);
    FileList->addItems(m_List);
    // Starts with no row chosen, so pressing OK in Load mode without a click gives the warning.
    FileList->setCurrentRow(-1);
    // Suggests the first file's name; in an empty folder the line keeps the text it had before.
    if (!m_List.isEmpty())
        lineEdit->setText(m_List.first());
}

int CFileDlg::chosenRow() const
{
    // Once the list has the focus it keeps a current row of its own, shown
    // unselected; only a row the user selected is a choice.
    const QList<QListWidgetItem*> picked = FileList->selectedItems();
    if (picked.size() != 1)
        return -1;
    const int row = FileList->row(picked.first());
    return row < m_List.size() ? row : -1;
}

void CFileDlg::Fill()
{
    const int row = FileList->currentRow();
    if (row >= 0 && row < m_List.size())
        lineEdit->setText(m_List[row]);
}

bool CFileDlg::confirmReplace(const QString& path)
{
    if (!QFileInfo::exists(path))
        return true;
    // A zero from MsgBox() is taken as consent, hence the negation.
    return !MsgBox("Файл " + QFileInfo(path).fileName() + " уже существует. Заменить его?",
                   "Сохранение файла");
}

void CFileDlg::copyFile(const QString& target)
{
    QFile source(m_File);
    if (!source.open(QIODevice::ReadOnly)) {
        Dialogs::warning("Отсутствует файл -" + m_File);
        return;
    }
    // readAll() returns whatever it got even when reading breaks off, so the error state has to be
    // checked before the data replaces anything.
    const QByteArray data = source.readAll();
    const bool complete = source.error() == QFileDevice::NoError;
    source.close();
    // The old target stays until the new copy is whole.
    if (!complete || !writeFileSafely(target, data)) {
        Dialogs::error("Невозможно создать файл -" + target);
        return;
    }
    Dialogs::information("Данные сохранены");
}

void CFileDlg::OK()
{
    // Row and text are both taken before the mode is looked at: Load goes by the row alone, the
    // saving modes by the text.
    const int row = chosenRow();
    const bool chosen = row >= 0;
    const QString typed = lineEdit->text();

    if (m_Mode == Load) {
        // The hidden name line is not a choice.
        hide();
        if (!chosen) {
            noFileChosen(this);
            return;
        }
        emit signalFileDialogSelected(m_List[row]);
        return;
    }
    // Any other mode has nothing to do on OK and just closes.
    if (m_Mode != Copy && m_Mode != SaveAs) {
        hide();
        return;
    }
    if (!chosen && typed.isEmpty()) {
        hide();
        noFileChosen(this);
        return;
    }
    // Returns without hiding, so the user can correct the name and press OK again.
    if (!validName(typed)) {
        Dialogs::error("Недопустимое имя файла - " + typed + ". Имя не может быть пустым, "
                       "\".\" или \"..\" и не может содержать \"/\" или \"\\\"");
        return;
    }
    const QString target = m_Dir + typed;
    // Compared by resolved path, so a link or a different spelling of the source is caught as
    // well. SaveAs has no source to collide with.
    if (m_Mode == Copy && samePathKey(target) == samePathKey(m_File)) {
        Dialogs::error("Нельзя скопировать файл в себя");
        hide();
        return;
    }
    // Declining to replace also keeps the window open for another name.
    if (!confirmReplace(target))
        return;
    if (m_Mode == SaveAs) {
        // The full path is sent here, whereas Load sends the bare name from the list; receivers
        // must tell the two apart.
        emit signalFileDialogSelected(target);
    } else {
        copyFile(target);
    }
    hide();
}

void CFileDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
