/*
 * Opens table cell editors for window tests, reads the limits of a spin box editor, presses
 * buttons by object name and writes a settings file. cellOpensEditor and editorRange both go
 * through openEditor and, when an editor appeared, leave it through closeEditor, whose Escape
 * drops the edit.
 */
#include "helper_reference.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QTableWidget>
#include <QtTest>

static QWidget* openEditor(QTableWidget* table, int row, int col)
{
    settleEditors();
    // The editor is found as the difference between the viewport's children before and after the
    // edit starts, so widgets already there are not mistaken for it.
    const auto before = table->viewport()->findChildren<QWidget*>();
    table->setCurrentCell(row, col);
    table->editItem(table->item(row, col));
    QApplication::processEvents();
    // findChildren also returns nested widgets, such as the line edit inside a spin box; the
    // parent check picks the editor itself.
    for (QWidget* w : table->viewport()->findChildren<QWidget*>())
        if (!before.contains(w) && w->parentWidget() == table->viewport())
            return w;
    return nullptr;
}

static void closeEditor(QWidget* editor)
{
    QTest::keyClick(editor, Qt::Key_Escape);
    settleEditors();
}

bool cellOpensEditor(QTableWidget* table, int row, int col)
{
    QWidget* e = openEditor(table, row, col);
    if (!e)
        return false;
    closeEditor(e);
    return true;
}

bool editorRange(QTableWidget* table, int row, int col, double& min, double& max, int& decimals)
{
    QWidget* e = openEditor(table, row, col);
    auto* spin = qobject_cast<QDoubleSpinBox*>(e);
    if (spin) {
        min = spin->minimum();
        max = spin->maximum();
        decimals = spin->decimals();
    }
    // An editor that is no double spin box is closed too; min, max and decimals then stay
    // untouched.
    if (e)
        closeEditor(e);
    return spin != nullptr;
}

void writeSettings(TestWorkDir& wd, const QString& kz)
{
    const QString params =
        "path_sx=\"\" print=\"1\" pQreg=\"50\" korPn=\"1.00\" korQn=\"1.00\" period=\"3\" "
        "year=\"2024\" tgfi=\"0.40\" kz=\"" + kz + "\" temp=\"20.0\" kfor=\"1.20\" useKf=\"0\" "
        "Tay=\"560\" useTay=\"0\" kholi=\"0.80\" dPLin=\"0\" dPtr=\"0\" dPxx=\"0\" Izol=\"0\" "
        "Korona=\"0\" Ntab=\"2\" NaviW=\"400\" Model=\"\"";
    wd.write("taskparam.xml", tableXml("TaskTool", "Params", {params}));
}

void clickButton(QWidget* w, const char* name)
{
    auto* b = w->findChild<QAbstractButton*>(name);
    QVERIFY2(b, name);
    b->click();
}
