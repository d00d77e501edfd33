#pragma once
// The window in which every report page and log is read: an HTML page of
// "html" (type "html") or a text file of the working directory (any other
// type, "txt" by convention). Create it with new and no parent and forget
// it: it shows itself when its file was read, deletes itself when closed,
// and releases itself at once when the file cannot be read.

#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTextCursor>
#include <QTextLength>
#include <QTimer>
#include <QVector>
#include <QWidget>
#include <memory>

#include "paperfit.h"
#include "ui_cviewhtml.h"

class QMimeData;
class QTextBlock;
class QTextDocument;
class QTextTable;

class CViewHtml : public QWidget, private Ui_CViewHtml {
    Q_OBJECT
public:
    CViewHtml(QString name, QString type, QWidget* parent = nullptr);
    ~CViewHtml() override;

    // False while later rows of a long page still wait outside the document.
    bool isComplete() const { return m_Waiting == 0; }
    // Takes every waiting row in, as the user's use of the whole page does.
    void completePage();

private slots:
    void OnActNextClick(bool);
    void OnActPrevClick(bool);
    void OnPrintPreviewClick(bool);

private:
    void FindTextInEditor(bool backward);
    void takePieces(int first, int last);
    void holdRest(QTextDocument& sample, const QString& tail);
    void takeInView();
    qreal holderEnd(const QTextBlock& b) const;
    void takeReached(int from, int to);
    void settleRange();
    bool mayHold(int piece, const QString& text);
    bool copiesWhole(const QTextCursor& c) const;
    // The page in its order: the text, the tables and the pieces still
    // waiting; which of them stand as the file has them, and which continue
    // the table above them.
    struct PageItem {
        enum Kind { Text, Table, Holder } kind = Text;
        int from = 0;
        int to = 0;
        int piece = -2; // -1 the table's first piece, -2 none of its pieces
        QTextTable* table = nullptr;
        bool original = false;
        bool joins = false;
        bool empty = true;
    };
    QVector<PageItem> pageItems() const;
    QString textOf(int from, int to) const;
    uint signOf(const PageItem& item) const;
    void noteTables(int from, int to);
    void noteOriginal();
    QString holderRows(int k) const;
    QString pageText(const QVector<PageItem>& items) const;
    QString pageMarkup(const QVector<PageItem>& items) const;
    PaperBook::Edited editedParts() const;
    QMimeData* wholeCopy();
    void learnRowsText(const struct PagePieces& pieces, QTextDocument& sample);
    void fitPiece(QTextTable* table);
    int chromeWidth() const;
    void fitToPage(QTextDocument& page, bool whole);
    void keepFrameOnScreen();

    QTextDocument* m_pDocument = nullptr;
    QString m_Content;
    // The pieces of a long page as they were cut from its file: they go on
    // paper as they are.
    std::unique_ptr<struct PagePieces> m_Pieces;

    // A long page is shown from its first rows; each later piece waits in
    // an empty paragraph of about its height (`m_Holders`, null once taken)
    // until it is scrolled to, searched or the whole page is used. Every
    // piece has the same column widths.
    QStringList m_Rest;
    QVector<QTextCursor> m_Holders;
    QStringList m_SearchText;
    int m_Waiting = 0;
    qreal m_RowHeight = 0;
    QString m_PageTag;
    QString m_TableTag;
    int m_RowsIn = 0;
    bool m_InView = false;
    bool m_RowsReadable = false;
    bool m_TrailingBlank = false;
    QVector<QTextLength> m_Columns;
    QPointer<QTextTable> m_FirstPiece;
    // Where the text after a long table begins; null when nothing follows it.
    QTextCursor m_TailStart;
    // The text of each part as read (the pieces by index, the text before
    // and after the table by the keys below), to tell the user's changes.
    QHash<int, uint> m_Signs;
    static constexpr int headKey = -100;
    static constexpr int tailKey = -101;
};
