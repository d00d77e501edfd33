#include "reportedit.h"

#include <QKeyEvent>
#include <QTextDocument>
#include <QMimeData>
#include <QTextFrame>
#include <QTextTable>

namespace {

const int continuesProperty = QTextFormat::UserProperty + 1;

// The copy of a selection that holds joins: its plain text is read without
// them, every other form comes from the editor's own copy.
class JoinedMimeData : public QMimeData {
public:
    JoinedMimeData(QMimeData* own, const QString& text) : m_Own(own), m_Text(text) {}
    ~JoinedMimeData() override { delete m_Own; }
    QStringList formats() const override { return m_Own->formats(); }

protected:
    QVariant retrieveData(const QString& type, QVariant::Type t) const override
    {
        if (type == QLatin1String("text/plain"))
            return m_Text;
        return m_Own->hasFormat(type) ? QVariant(m_Own->data(type)) : QMimeData::retrieveData(type, t);
    }

private:
    QMimeData* m_Own;
    QString m_Text;
};

bool isModifier(int key)
{
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta
           || key == Qt::Key_AltGr;
}

} // namespace

ReportEdit::ReportEdit(QWidget* parent) : QTextEdit(parent) {}

void ReportEdit::setContinues(QTextTable* table, bool continues)
{
    QTextTableFormat f = table->format();
    f.setProperty(continuesProperty, continues);
    table->setFormat(f);
}

bool ReportEdit::continues(const QTextTable* table)
{
    return table->format().boolProperty(continuesProperty);
}

namespace {
// Keys that only move the cursor or the view: the rows they reach come in as
// they are shown.
bool onlyMoves(const QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        return false;
    }
}
} // namespace

void ReportEdit::reachSelection(int around)
{
    const QTextCursor c = textCursor();
    emit aboutToReach(c.selectionStart() - around, c.selectionEnd() + around);
}

bool ReportEdit::changesPage(const std::function<void()>& act)
{
    bool changed = false;
    const auto watch = connect(document(), &QTextDocument::contentsChanged, this, [&changed] { changed = true; });
    act();
    disconnect(watch);
    return changed;
}

void ReportEdit::showCursor()
{
    // Rows taken in above or at the cursor move it; a few rounds settle.
    for (int round = 0; round < 8 && changesPage([this] { ensureCursorVisible(); }); ++round) {
    }
}

void ReportEdit::keyPressEvent(QKeyEvent* e)
{
    // Selecting all and copying all need no row in the page.
    const bool wholeCopyKey = copiesWhole
                              && (e == QKeySequence::SelectAll
                                  || (e == QKeySequence::Copy && copiesWhole(textCursor())));
    if (e == QKeySequence::SelectAll) {
    } else if (e == QKeySequence::Copy) {
        if (!wholeCopyKey)
            reachSelection(0);
    } else if (!isModifier(e->key()) && !onlyMoves(e)) {
        // An edit reaches the selection and the characters beside it.
        reachSelection(1);
    }
    const bool moves = onlyMoves(e);
    // Rows that came in where the key went have moved the cursor's place.
    if (changesPage([this, e] { QTextEdit::keyPressEvent(e); }) && moves)
        showCursor();
}

void ReportEdit::inputMethodEvent(QInputMethodEvent* e)
{
    reachSelection(1);
    QTextEdit::inputMethodEvent(e);
}

void ReportEdit::mousePressEvent(QMouseEvent* e)
{
    // The middle button pastes where it is; the others only place the cursor.
    if (e->button() == Qt::MiddleButton) {
        const int at = cursorForPosition(e->pos()).position();
        emit aboutToReach(at - 1, at + 1);
    }
    QTextEdit::mousePressEvent(e);
}

void ReportEdit::contextMenuEvent(QContextMenuEvent* e)
{
    emit aboutToUse();
    QTextEdit::contextMenuEvent(e);
}

void ReportEdit::dropEvent(QDropEvent* e)
{
    // Text moved within the page leaves its place too.
    reachSelection(1);
    const int at = cursorForPosition(e->pos()).position();
    emit aboutToReach(at - 1, at + 1);
    QTextEdit::dropEvent(e);
}

QVector<QPair<int, int>> ReportEdit::joinsIn(int start, int end) const
{
    QVector<QPair<int, int>> joins;
    QTextTable* previous = nullptr;
    for (QTextFrame* f : document()->rootFrame()->childFrames()) {
        auto* t = qobject_cast<QTextTable*>(f);
        // From the end of the previous piece's last cell up to this piece's
        // first cell; the whole table has one cell boundary there.
        if (t && previous && continues(t) && previous->lastPosition() >= start && t->firstPosition() <= end)
            joins << qMakePair(previous->lastPosition(), t->firstPosition() - 1);
        previous = t;
    }
    return joins;
}

QString ReportEdit::selectedPageText() const
{
    const QTextCursor c = textCursor();
    const int start = c.selectionStart();
    const int end = c.selectionEnd();
    const QString raw = document()->toRawText();
    QString text;
    text.reserve(end - start);
    int from = start;
    for (const auto& j : joinsIn(start, end)) {
        text += raw.midRef(from, j.first - from);
        from = j.second; // the boundary character of the whole table
    }
    text += raw.midRef(from, end - from);
    return plainFromRaw(text);
}

QString ReportEdit::plainFromRaw(QString text)
{
    // As the document gives its plain text.
    for (QChar& ch : text) {
        switch (ch.unicode()) {
        case 0xfdd0: // beginning of a frame
        case 0xfdd1: // end of a frame
        case QChar::ParagraphSeparator:
        case QChar::LineSeparator:
            ch = QLatin1Char('\n');
            break;
        case QChar::Nbsp:
            ch = QLatin1Char(' ');
            break;
        default:
            break;
        }
    }
    return text;
}

QMimeData* ReportEdit::createMimeDataFromSelection() const
{
    if (copiesWhole && copiesWhole(textCursor()))
        return wholeCopy(textCursor());
    QMimeData* own = QTextEdit::createMimeDataFromSelection();
    const QTextCursor c = textCursor();
    if (!own || c.hasComplexSelection() || joinsIn(c.selectionStart(), c.selectionEnd()).isEmpty())
        return own;
    return new JoinedMimeData(own, selectedPageText());
}
