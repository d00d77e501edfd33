/*
 * Drives table widgets through mouse and key events, so that a test passes through the same
 * editors and popups as a user. Cell editing rests on settleEditors: editors are found by
 * searching the table's viewport, where a closed one stays a child until its deferred deletion has
 * run. The combo helpers share waitForPopup and clickInOpenList; pickFromCombo is handed its combo
 * box, while chooseInCell has to find the one that the cell click brought up.
 */
#include "tablecells.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QTableWidget>
#include <QtTest>

// An action of that name is taken before a button. QFAIL returns only from this function, so the
// calling test goes on after it.
void pressControl(QWidget& window, const QString& name)
{
    if (auto* a = window.findChild<QAction*>(name))
        a->trigger();
    else if (auto* b = window.findChild<QAbstractButton*>(name))
        b->click();
    else
        QFAIL(qPrintable("no such control " + name));
}

// Row strings go into the markup unescaped, so the caller has to escape them. With no rows the
// root element has no children.
QByteArray tableXml(const QString& root, const QString& elem, const QStringList& rows)
{
    QString s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + root +
                " created=\"01.03.2025 09:00:00\" modeling_authority=\"TARNO\">\n";
    for (const QString& r : rows)
        s += "  <" + elem + " " + r + "/>\n";
    s += "</" + root + ">\n";
    return s.toUtf8();
}

void settleEditors()
{
    QApplication::processEvents();
    // processEvents alone does not carry out deleteLater calls, so the deferred deletes are sent
    // explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QDoubleSpinBox* openSpinEditor(QTableWidget* table, int row, int col)
{
    settleEditors();
    table->setCurrentCell(row, col);
    table->editItem(table->item(row, col));
    QApplication::processEvents();
    QDoubleSpinBox* spin = nullptr;
    // A visible spin box wins; a hidden one is kept only when it is the first found.
    for (QDoubleSpinBox* s : table->viewport()->findChildren<QDoubleSpinBox*>())
        if (s->isVisible() || !spin)
            spin = s;
    return spin;
}

bool typeIntoCell(QTableWidget* table, int row, int col, const QString& text)
{
    QDoubleSpinBox* spin = openSpinEditor(table, row, col);
    if (!spin)
        return false;
    spin->selectAll();
    QTest::keyClicks(spin, text);
    QTest::keyClick(spin, Qt::Key_Return);
    settleEditors();
    return true;
}

// A cell without an item gives an empty string, so the entries stay in step with the visible rows.
QStringList visibleColumn(QTableWidget* table, int col)
{
    QStringList out;
    for (int r = 0; r < table->rowCount(); ++r)
        if (!table->isRowHidden(r))
            out << (table->item(r, col) ? table->item(r, col)->text() : QString());
    return out;
}

int reportsOf(const DialogRecorder& rec, const QString& name)
{
    int n = 0;
    for (const RecordedDialog& d : rec.dialogs)
        n += d.kind == "report" && d.text == name;
    return n;
}

void clickCell(QTableWidget* table, int row, int col)
{
    QTableWidgetItem* it = table->item(row, col);
    table->scrollToItem(it);
    QApplication::processEvents();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                      table->visualItemRect(it).center());
}

namespace {
bool waitForPopup()
{
    // Up to 300 waits of 10 ms, about 3 seconds, ending as soon as a popup is up.
    for (int i = 0; i < 300 && !QApplication::activePopupWidget(); ++i)
        QTest::qWait(10);
    return QApplication::activePopupWidget() != nullptr;
}
} // namespace

bool clickInOpenList(QComboBox* combo, const QString& text)
{
    if (!waitForPopup())
        return false;
    const int i = combo->findText(text, Qt::MatchExactly);
    if (i < 0) {
        // Closes the list so that no popup stays open to take the next events.
        combo->hidePopup();
        return false;
    }
    QAbstractItemView* view = combo->view();
    const QModelIndex mi = view->model()->index(i, combo->modelColumn());
    view->scrollTo(mi);
    const QPoint at(view->viewport()->width() / 2, view->visualRect(mi).center().y());
    // A release right after the list opened counts as the opening click.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    QTest::mouseMove(view->viewport(), at);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    settleEditors();
    return true;
}

bool pickFromCombo(QComboBox* combo, const QString& text)
{
    QTest::mouseClick(combo, Qt::LeftButton);
    return clickInOpenList(combo, text);
}

bool chooseInCell(QTableWidget* table, int row, int col, const QString& text)
{
    settleEditors();
    clickCell(table, row, col);
    if (!waitForPopup())
        return false;
    QComboBox* combo = nullptr;
    for (QComboBox* c : table->viewport()->findChildren<QComboBox*>())
        if (c->isVisible())
            combo = c;
    return combo && clickInOpenList(combo, text);
}

void clickHeader(QTableWidget* table, int col)
{
    QHeaderView* h = table->horizontalHeader();
    // sectionViewportPosition allows for horizontal scrolling, so the point is in viewport
    // coordinates.
    const QPoint at(h->sectionViewportPosition(col) + h->sectionSize(col) / 2, h->height() / 2);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QApplication::processEvents();
}
