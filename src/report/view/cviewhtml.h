#pragma once
// The window in which every report page and log is read: an HTML page of
// "html" (type "html") or a text file of the working directory (any other
// type, "txt" by convention). Create it with new and no parent and forget
// it: it shows itself when its file was read, deletes itself when closed,
// and releases itself at once when the file cannot be read.

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTextLength>
#include <QTimer>
#include <QVector>
#include <QWidget>

#include "ui_cviewhtml.h"

class QTextDocument;
class QTextTable;

class CViewHtml : public QWidget, private Ui_CViewHtml {
    Q_OBJECT
public:
    CViewHtml(QString name, QString type, QWidget* parent = nullptr);
    ~CViewHtml() override;

    // False while the later rows of a long page are still being taken in.
    bool isComplete() const { return m_Rest.isEmpty() && m_Tail.isEmpty(); }

private slots:
    void OnActNextClick(bool);
    void OnActPrevClick(bool);
    void OnPrintPreviewClick(bool);

private:
    void FindTextInEditor(bool backward);
    void takeNextPiece();
    void takePieces(int rows);
    void completePage();
    QTextTable* lastTable() const;
    void sizeColumns(QTextDocument& sample);
    void fitPiece(QTextTable* table);
    int chromeWidth() const;
    void fitToPage(QTextDocument& page, bool whole);
    void keepFrameOnScreen();

    QTextDocument* m_pDocument = nullptr;
    QString m_Content;

    // A long page is shown from its first rows; the rest follows piece by
    // piece from the event loop, every piece with the same column widths.
    QStringList m_Rest;
    QString m_PageTag;
    QString m_TableTag;
    QString m_Tail;
    int m_RowsIn = 0;
    QTimer m_Loader;
    QVector<QTextLength> m_Columns;
    QPointer<QTextTable> m_FirstPiece;
};
