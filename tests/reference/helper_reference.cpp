#include "helper_reference.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QTableWidget>
#include <QtTest>

QByteArray tableXml(const QString& root, const QString& elem, const QStringList& rows)
{
    QString s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + root
                + " created=\"01.03.2025 09:00:00\" modeling_authority=\"TARNO\">\n";
    for (const QString& r : rows)
        s += "  <" + elem + " " + r + "/>\n";
    s += "</" + root + ">\n";
    return s.toUtf8();
}

static void settle()
{
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

static QWidget* openEditor(QTableWidget* table, int row, int col)
{
    settle();
    const auto before = table->viewport()->findChildren<QWidget*>();
    table->setCurrentCell(row, col);
    table->editItem(table->item(row, col));
    QApplication::processEvents();
    for (QWidget* w : table->viewport()->findChildren<QWidget*>())
        if (!before.contains(w) && w->parentWidget() == table->viewport())
            return w;
    return nullptr;
}

static void closeEditor(QTableWidget* table, QWidget* editor)
{
    QTest::keyClick(editor, Qt::Key_Escape);
    settle();
    Q_UNUSED(table);
}

bool typeIntoCell(QTableWidget* table, int row, int col, const QString& text)
{
    auto* spin = qobject_cast<QDoubleSpinBox*>(openEditor(table, row, col));
    if (!spin)
        return false;
    spin->selectAll();
    QTest::keyClicks(spin, text);
    QTest::keyClick(spin, Qt::Key_Return);
    settle();
    return true;
}

bool cellOpensEditor(QTableWidget* table, int row, int col)
{
    QWidget* e = openEditor(table, row, col);
    if (!e)
        return false;
    closeEditor(table, e);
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
    if (e)
        closeEditor(table, e);
    return spin != nullptr;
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

void clickCell(QTableWidget* table, int row, int col)
{
    QTableWidgetItem* it = table->item(row, col);
    table->scrollToItem(it);
    QApplication::processEvents();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                      table->visualItemRect(it).center());
}
