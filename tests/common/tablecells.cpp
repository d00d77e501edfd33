#include "tablecells.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QTableWidget>
#include <QtTest>

void pressControl(QWidget& window, const QString& name)
{
    if (auto* a = window.findChild<QAction*>(name))
        a->trigger();
    else if (auto* b = window.findChild<QAbstractButton*>(name))
        b->click();
    else
        QFAIL(qPrintable("no such control " + name));
}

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
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QDoubleSpinBox* openSpinEditor(QTableWidget* table, int row, int col)
{
    settleEditors();
    table->setCurrentCell(row, col);
    table->editItem(table->item(row, col));
    QApplication::processEvents();
    QDoubleSpinBox* spin = nullptr;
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
