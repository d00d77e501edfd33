/*
 * Overrides the dialog seam's calls with toolkit dialogs and keeps hold of one progress window
 * between calls.
 */
#pragma once
// The toolkit's dialogs behind the dialog seam, as the user sees them.

#include "dialogs.h"

#include <QPointer>

class QProgressDialog;

class WidgetDialogs : public Dialogs::Seam {
public:
    int box(const Dialogs::Box& b) override;
    QString fileName(const Dialogs::FileRequest& r) override;
    QColor color(const QColor& initial, const QString& title, QWidget* parent) override;
    bool font(QFont& font, const QString& title, QWidget* parent) override;
    void printPreview(PaperBook& book, QWidget* parent, bool landscape) override;
    bool printSetup(QPrinter& printer, QWidget* parent) override;
    void openReport(const QString& name, bool isHtml) override;
    void progress(const Dialogs::Progress& p) override;
    void progressEnd() override;

private:
    // A QPointer turns null when the dialog is deleted elsewhere, for instance with its parent
    // window, so no dangling pointer stays behind.
    QPointer<QProgressDialog> m_progress;
};
