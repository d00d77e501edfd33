// Calculation commands of the main window and the report and log viewers.

#include "velmor.h"

#include "busy.h"
#include "c_urtask.h"
#include "dialogs.h"

namespace {

// A page is opened by its name alone, so each of these must match the title under which the page
// was written, letter for letter.
const QString pageUR = QStringLiteral("Расчет установившегося режима");
const QString pageTKZ = QStringLiteral("Расчет токов короткого замыкания");
const QString pageNet = QStringLiteral("Обобщенная характеристика сети");
const QString pageMax = QStringLiteral("Расчет потерь электроэнергии методом максимальных нагрузок");
const QString pageMid = QStringLiteral("Расчет потерь электроэнергии методом средних нагрузок");
const QString pageIzol = QStringLiteral("Расчет потерь электроэнергии в изоляции кабельных линий");
const QString pageOverload = QStringLiteral("Анализ перегруженных элементов сети");

void openPage(const QString& name)
{
    // The second argument tells a page title (true) from the name of a text file (false).
    Dialogs::seam().openReport(name, true);
}

void openText(const QString& file)
{
    Dialogs::seam().openReport(file, false);
}

} // namespace

void Velmor::slot_RunUR()
{
    // Lives until the slot returns, so it also covers the opening of the report.
    CalcBusy busy(this);
    C_URtask* task = new C_URtask;
    const int result = task->mainUR(2, "");
    // Any other result opens nothing, so a page left from an earlier run is not shown as the new
    // one.
    if (result == 0)
        slot_URView();
    // The task is deleted once control is back in the event loop, not at this line.
    task->deleteLater();
}

void Velmor::slot_RunTKZ()
{
    CalcBusy busy(this);
    C_URtask* task = new C_URtask;
    const int result = task->mainUR(3, "");
    if (result == 0)
        openPage(pageTKZ);
    task->deleteLater();
}

void Velmor::slot_ViewNet()
{
    CalcBusy busy(this);
    C_URtask* task = new C_URtask;
    task->mainUR(0, "");
    // The result of mainUR is not used here. The page opens only if one was written and none
    // failed: with both flags set it stays closed.
    const bool written = task->pageWritten && !task->pageNotWritten;
    task->deleteLater();
    if (written)
        openPage(pageNet);
}

void Velmor::slot_RunMetod1()
{
    CalcBusy busy(this);
    C_URtask* task = new C_URtask;
    const int result = task->mainUR(11, "");
    if (result == 0)
        slot_PotMaxView();
    task->deleteLater();
}

void Velmor::slot_RunMetod2()
{
    CalcBusy busy(this);
    C_URtask* task = new C_URtask;
    const int result = task->mainUR(12, "");
    if (result == 0)
        slot_PotEnView();
    task->deleteLater();
}

void Velmor::slot_RunMetodIzol()
{
    CalcBusy busy(this);
    C_URtask* task = new C_URtask;
    // This calculation has its own entry instead of a mode number, but 0 again means that the page
    // may be opened.
    if (task->runIzol() == 0)
        openPage(pageIzol);
    task->deleteLater();
}

void Velmor::slot_ExportCDU()
{
    CalcBusy busy(this);
    C_URtask* task = new C_URtask;
    // The checks and the task log of mode 7777: one way to the card file.
    task->mainUR(7777, "");
    task->deleteLater();
}

void Velmor::slot_URView()
{
    openPage(pageUR);
}

void Velmor::slot_PotEnView()
{
    openPage(pageMid);
}

void Velmor::slot_PotMaxView()
{
    openPage(pageMax);
}

void Velmor::slot_Analiz_Line()
{
    // Nothing is calculated here: the page is shown as it was last written.
    openPage(pageOverload);
}

void Velmor::slot_LogUR()
{
    // Both logs are opened, the task log first.
    openText("task.log");
    openText("ur.log");
}

void Velmor::slot_LogPoter()
{
    openText("task.log");
}
