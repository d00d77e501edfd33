/*
 * Carries out the program's requests for dialogs with Qt's own widgets. The calls that ask the
 * user something, and the print preview, block until the window is closed, and hold a pause of the
 * busy state meanwhile. The progress window works differently: it is made on the first report,
 * kept in a member and updated by later reports until the work ends.
 */
#include "widgetdialogs.h"

#include "busy.h"
#include "cviewhtml.h"
#include "paperpreview.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QProgressDialog>
#include <QPrinter>

int WidgetDialogs::box(const Dialogs::Box& b)
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (b.icon) {
    case Dialogs::Icon::NoIcon: icon = QMessageBox::NoIcon; break;
    case Dialogs::Icon::Information: icon = QMessageBox::Information; break;
    case Dialogs::Icon::Warning: icon = QMessageBox::Warning; break;
    case Dialogs::Icon::Critical: icon = QMessageBox::Critical; break;
    case Dialogs::Icon::Question: icon = QMessageBox::Question; break;
    }
    // The box waits for the user: no wait cursor over it.
    const BusyPause pause;
    QMessageBox box(icon, b.title, b.text, QMessageBox::StandardButtons(b.buttons), b.parent);
    // With no default named, the message box picks one itself.
    if (b.defaultButton != Dialogs::NoButton)
        box.setDefaultButton(QMessageBox::StandardButton(b.defaultButton));
    // The box keeps its usual font unless something was asked for. Once it is touched, the weight
    // is set as well, so a family given without bold comes out in normal weight.
    if (!b.fontFamily.isEmpty() || b.fontPointSize > 0 || b.bold) {
        QFont f = box.font();
        if (!b.fontFamily.isEmpty())
            f.setFamily(b.fontFamily);
        if (b.fontPointSize > 0)
            f.setPointSize(b.fontPointSize);
        f.setBold(b.bold);
        box.setFont(f);
    }
    return box.exec();
}

// An empty string means that the user cancelled.
QString WidgetDialogs::fileName(const Dialogs::FileRequest& r)
{
    const BusyPause pause;
    switch (r.mode) {
    case Dialogs::FileMode::Open:
        return QFileDialog::getOpenFileName(r.parent, r.caption, r.dir, r.filter);
    case Dialogs::FileMode::Save:
        return QFileDialog::getSaveFileName(r.parent, r.caption, r.dir, r.filter);
    case Dialogs::FileMode::Directory:
        return QFileDialog::getExistingDirectory(r.parent, r.caption, r.dir);
    }
    return QString();
}

// A cancelled dialog gives an invalid colour, not the initial one, so callers need to test
// isValid().
QColor WidgetDialogs::color(const QColor& initial, const QString& title, QWidget* parent)
{
    const BusyPause pause;
    return QColorDialog::getColor(initial, parent, title);
}

bool WidgetDialogs::font(QFont& font, const QString& title, QWidget* parent)
{
    const BusyPause pause;
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, font, parent, title);
    // The caller's font is replaced only on acceptance; after a cancel it is as it was.
    if (ok)
        font = chosen;
    return ok;
}

void WidgetDialogs::printPreview(PaperBook& book, QWidget* parent, bool landscape)
{
    const BusyPause pause;
    // The preview works on the caller's book by reference, which holds because exec() returns only
    // after the window is closed.
    PaperPreview preview(book, landscape, parent);
    preview.exec();
}

bool WidgetDialogs::printSetup(QPrinter& printer, QWidget* parent)
{
    const BusyPause pause;
    QPrintDialog dialog(&printer, parent);
    // The dialog works on the caller's printer itself, so accepted settings are found there
    // afterwards.
    return dialog.exec() == QDialog::Accepted;
}

void WidgetDialogs::openReport(const QString& name, bool isHtml)
{
    // Top-level and self-deleting: nobody keeps the pointer.
    new CViewHtml(name, isHtml ? QStringLiteral("html") : QStringLiteral("txt"), nullptr);
}

void WidgetDialogs::progress(const Dialogs::Progress& p)
{
    if (!m_progress) {
        // No Cancel and no close button: the work cannot stop halfway.
        auto* d = new QProgressDialog(p.parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        d->setCancelButton(nullptr);
        d->setWindowModality(Qt::ApplicationModal);
        // By default the dialog resets and hides itself on reaching the maximum; here it stays
        // until progressEnd().
        d->setAutoClose(false);
        d->setAutoReset(false);
        d->setMinimumDuration(0);
        // Wide enough for the longest line, so the window keeps its size.
        d->setMinimumWidth(d->fontMetrics().horizontalAdvance(QString(60, QLatin1Char('0'))));
        m_progress = d;
    }
    m_progress->setWindowTitle(p.title);
    m_progress->setLabelText(p.text);
    // A maximum of 0 would turn the bar into an endless busy sign, so a total of 0 counts as 1.
    // The maximum is set before the value, which is bounded by it: 7 done of 5 shows as 5.
    m_progress->setMaximum(qMax(p.total, 1));
    if (!m_progress->isVisible())
        m_progress->show();
    // A modal progress dialog paints (and lets the window system in) here.
    m_progress->setValue(qBound(0, p.done, qMax(p.total, 1)));
}

void WidgetDialogs::progressEnd()
{
    delete m_progress;
}
