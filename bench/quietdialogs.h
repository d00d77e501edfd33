#pragma once

#include "dialogs.h"

// Answers every box at once with its default, so that a benchmark never waits.
class QuietDialogs : public Dialogs::Seam {
public:
    int box(const Dialogs::Box& b) override { return b.defaultButton ? b.defaultButton : Dialogs::Ok; }
    QString fileName(const Dialogs::FileRequest&) override { return QString(); }
    QColor color(const QColor&, const QString&, QWidget*) override { return QColor(); }
    bool font(QFont&, const QString&, QWidget*) override { return false; }
    void printPreview(PaperBook&, QWidget*, bool) override {}
    void openReport(const QString&, bool) override {}
};
