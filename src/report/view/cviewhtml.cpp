#include "cviewhtml.h"

#include "dialogs.h"
#include "htmlbody.h"
#include "vocabulary.h"

#include <QFile>
#include <QPrinter>
#include <QStyle>
#include <QTextDocument>

// Until the icon resources are linked in, the style's icons keep the buttons
// recognisable.
static void keepIcon(QAbstractButton* button, QStyle::StandardPixmap fallback)
{
    if (button->icon().pixmap(button->iconSize()).isNull())
        button->setIcon(button->style()->standardIcon(fallback));
}

CViewHtml::CViewHtml(QString name, QString type, QWidget* parent) : QWidget(parent)
{
    setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    keepIcon(m_PreviewButton, QStyle::SP_FileDialogContentsView);
    keepIcon(m_ActNext, QStyle::SP_ArrowDown);
    keepIcon(m_ActPrev, QStyle::SP_ArrowUp);
    connect(m_ActNext, &QPushButton::clicked, this, &CViewHtml::OnActNextClick);
    connect(m_ActPrev, &QPushButton::clicked, this, &CViewHtml::OnActPrevClick);
    connect(m_PreviewButton, &QPushButton::clicked, this, &CViewHtml::OnPrintPreviewClick);
    move(20, 20);
    setWindowTitle(name);

    const bool isHtml = type == "html";
    const QString path = isHtml ? htmlPagePath(name) : Velmor_PATH + osFileName(name);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        // Nobody holds a viewer: one that shows nothing must not linger.
        deleteLater();
        return;
    }
    m_Content = QString::fromUtf8(file.readAll());
    file.close();

    m_pDocument = new QTextDocument(this);
    QFont font;
    font.setWeight(12);
    m_pDocument->setDefaultFont(font);
    if (isHtml)
        m_pDocument->setHtml(m_Content);
    else
        m_pDocument->setPlainText(m_Content);
    textEdit->setCurrentFont(font);
    textEdit->setDocument(m_pDocument);
    show();
}

CViewHtml::~CViewHtml() = default;

void CViewHtml::OnActNextClick(bool)
{
    FindTextInEditor(false);
}

void CViewHtml::OnActPrevClick(bool)
{
    FindTextInEditor(true);
}

void CViewHtml::FindTextInEditor(bool backward)
{
    const QString text = m_ValueFind->text();
    if (!m_pDocument || text.isEmpty())
        return;
    QTextDocument::FindFlags flags;
    if (backward)
        flags |= QTextDocument::FindBackward;
    // Starts behind (or before) the current selection, so clicks walk on.
    const QTextCursor found = m_pDocument->find(text, textEdit->textCursor(), flags);
    if (!found.isNull())
        textEdit->setTextCursor(found);
}

void CViewHtml::OnPrintPreviewClick(bool)
{
    if (!m_pDocument)
        return;
    // The editor's current content is printed, edits included.
    QTextDocument copy;
    copy.setHtml(textEdit->toHtml());
    Dialogs::seam().printPreview([&copy](QPrinter* printer) { copy.print(printer); }, nullptr);
}
