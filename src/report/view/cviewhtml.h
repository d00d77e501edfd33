#pragma once
// The window in which every report page and log is read: an HTML page of
// "html" (type "html") or a text file of the working directory (any other
// type, "txt" by convention). Create it with new and no parent and forget
// it: it shows itself when its file was read, deletes itself when closed,
// and releases itself at once when the file cannot be read.

#include <QString>
#include <QWidget>

#include "ui_cviewhtml.h"

class QTextDocument;

class CViewHtml : public QWidget, private Ui_CViewHtml {
    Q_OBJECT
public:
    CViewHtml(QString name, QString type, QWidget* parent = nullptr);
    ~CViewHtml() override;

private slots:
    void OnActNextClick(bool);
    void OnActPrevClick(bool);
    void OnPrintPreviewClick(bool);

private:
    void FindTextInEditor(bool backward);

    QTextDocument* m_pDocument = nullptr;
    QString m_Content;
};
