#pragma once
// The viewer's page. It says when the user is about to read or change the
// document as a whole (a key, a paste, a drop, the context menu), so that
// the viewer can take in the rest of a long page first; and its copies read
// a table that the viewer cut into pieces as the one table of the page.

#include <QTextEdit>
#include <functional>

class QTextTable;

class ReportEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit ReportEdit(QWidget* parent = nullptr);

    // Marks a table as the continuation of the table before it.
    static void setContinues(QTextTable* table, bool continues);
    static bool continues(const QTextTable* table);

    // The selected text as the uncut page reads it: the joins of the pieces
    // add no line.
    QString selectedPageText() const;

    // Scrolls the cursor into view and keeps it there while the rows that
    // come into view change the page.
    void showCursor();

    // The document's raw text as its plain text reads.
    static QString plainFromRaw(QString raw);

    // Whether `wholeCopy` gives the copy of a selection that the document
    // alone cannot give (rows still waiting outside it), and that copy.
    std::function<bool(const QTextCursor&)> copiesWhole;
    std::function<QMimeData*(const QTextCursor&)> wholeCopy;

signals:
    void aboutToUse();
    // An edit or a copy is about to touch the document between these
    // positions: only there must rows still waiting come in first.
    void aboutToReach(int from, int to);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    QMimeData* createMimeDataFromSelection() const override;

private:
    void reachSelection(int around);
    // Whether the page's text changed while `act` ran.
    bool changesPage(const std::function<void()>& act);
    // Positions [from, to) of the raw text between two pieces of a table
    // that the selection holds whole.
    QVector<QPair<int, int>> joinsIn(int start, int end) const;
};
