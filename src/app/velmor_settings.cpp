// The settings file "taskparam.xml" and the settings widgets.

#include "velmor.h"

#include "dialogs.h"
#include "safefile.h"
#include "tablestore.h"
#include "tasksettings.h"
#include "ui_velmor.h"
#include "vocabulary.h"

#include <QDateTime>
#include <QLabel>
#include <QStatusBar>
#include <QXmlStreamWriter>

namespace {

// Reader's columns, in this order.
const QStringList toolAttrs = {"print", "pQreg", "korPn", "korQn", "period", "year", "kz",
                               "temp", "kfor", "useKf", "Tay", "useTay", "kholi", "tgfi",
                               "dPLin", "dPtr", "dPxx", "Izol", "Korona", "Ntab", "NaviW",
                               "Model"};

// The settings row read by the tables' rule: a decimal comma is the point,
// a cell that is none is kept in cells and its field keeps the form's value.
// A setting of the calculation that is missing or empty shows the value the
// calculation takes for it; any other is 0.
struct ToolRow {
    // Both members are references, so a ToolRow is valid only while the table row and the
    // NumberCells it was built from still exist.
    const QStringList& row;
    NumberCells& cells;
    // The position of the name in toolAttrs is the column number, so the two orders must agree. A
    // name not in the list gives -1, and value() then returns an empty string, as it does for a
    // row with too few cells.
    QString text(const char* name) const { return row.value(toolAttrs.indexOf(QLatin1String(name))); }
    // Spaces alone count as empty. A blank cell whose name is not in taskSettingNames is not
    // absent here and goes on to the cells parser.
    bool absent(const char* name) const
    {
        return text(name).trimmed().isEmpty() && taskSettingNames.contains(QLatin1String(name));
    }
    // On false, value is left untouched. ReadTools reuses one variable for many settings, so the
    // result has to be tested before the value is used, or the previous setting's number would go
    // to the wrong widget.
    bool integer(const char* name, int& value) const
    {
        if (absent(name)) {
            value = int(taskSettingDefault(QLatin1String(name)));
            return true;
        }
        // A rejected cell is recognised by the list of bad cells growing during the parse; the
        // returned number is then discarded.
        const int before = cells.bad().size();
        const int v = cells.whole(text(name), QLatin1String(name));
        if (cells.bad().size() > before)
            return false;
        value = v;
        return true;
    }
    bool number(const char* name, double& value) const
    {
        if (absent(name)) {
            value = taskSettingDefault(QLatin1String(name));
            return true;
        }
        const int before = cells.bad().size();
        const double v = cells.number(text(name), QLatin1String(name));
        if (cells.bad().size() > before)
            return false;
        value = v;
        return true;
    }
};

// A stored number cut toward zero for an integer spin box; out-of-range
// values end at the box's bound instead of overflowing the cast.
int truncated(double v, int lo, int hi)
{
    // Only NaN differs from itself. It would pass both bound checks below, and casting it to int
    // is undefined.
    if (v != v)
        return 0;
    if (v <= lo)
        return lo;
    if (v >= hi)
        return hi;
    // Strictly between the bounds the cast drops the fraction: with a range of 0 to 100, 7.9 gives
    // 7, while 1e12 has already ended at 100 above.
    return static_cast<int>(v);
}

} // namespace

// Loads the first settings row into the widgets and members, one setting at a time, so one
// unreadable cell does not stop the others. The steps after the row block run even when there is
// no row.
void Velmor::ReadTools()
{
    const ShablonTable rows = ReadShablonXML("taskparam", toolAttrs, "Params");
    // Without a settings row the form's defaults stand; the file comes with
    // the first save.
    if (!rows.isEmpty()) {
        NumberCells cells(QStringLiteral("taskparam.xml"));
        cells.row(QStringLiteral("строка 1"));
        const ToolRow t{rows.first(), cells};
        int i = 0;
        double d = 0;
        if (t.integer("print", i))
            ui->URprint->setValue(i);
        // Read as a real number and then cut, so a stored 12.7 shows as 12 if the spin box's range
        // allows it.
        if (t.number("pQreg", d))
            ui->Qreg->setValue(truncated(d, ui->Qreg->minimum(), ui->Qreg->maximum()));
        if (t.number("korPn", d))
            ui->kPn->setValue(d);
        if (t.number("korQn", d))
            ui->kQn->setValue(d);
        // A period outside the list has no meaning: keep the form's one.
        if (t.integer("period", i) && i >= 0 && i < Period.size()) {
            // The stored period is a zero-based index into Period, and the combo box takes the
            // same index.
            m_Period = i;
            ui->MonthCombo->setCurrentIndex(m_Period);
        }
        if (t.integer("year", i))
            ui->Period->setValue(i);
        if (t.number("kz", d))
            ui->kZn->setValue(d);
        if (t.number("temp", d))
            ui->TempMec->setValue(d);
        if (t.number("kfor", d))
            ui->Kf2->setValue(d);
        if (t.number("Tay", d))
            ui->Tay->setValue(truncated(d, ui->Tay->minimum(), ui->Tay->maximum()));
        if (t.number("kholi", d))
            ui->kHoliday->setValue(d);
        if (t.number("tgfi", d))
            ui->TgFi->setValue(d);
        if (t.number("dPLin", d))
            ui->dPLin->setValue(truncated(d, ui->dPLin->minimum(), ui->dPLin->maximum()));
        if (t.number("dPtr", d))
            ui->dPtr->setValue(truncated(d, ui->dPtr->minimum(), ui->dPtr->maximum()));
        if (t.number("dPxx", d))
            ui->dPxx->setValue(truncated(d, ui->dPxx->minimum(), ui->dPxx->maximum()));
        if (t.integer("Izol", i))
            p_Iz = i;
        if (t.integer("Korona", i))
            p_Kor = i;
        if (t.integer("Ntab", i))
            ui->spinTab->setValue(i);
        if (t.integer("NaviW", i))
            ui->spinNavi->setValue(i);
        // Plain text with no default: a missing attribute leaves the model name empty.
        m_Model = t.text("Model");
        if (t.integer("useKf", i))
            ui->pKf2->setChecked(i != 0);
        if (t.integer("useTay", i))
            ui->pTay->setChecked(i != 0);
        // Set from the members rather than inside the reads, so after an unreadable cell the box
        // shows what p_Iz or p_Kor already held.
        ui->checkIzol->setChecked(p_Iz != 0);
        ui->checkKorona->setChecked(p_Kor != 0);
        // Asked after the last read, so one warning covers all rejected cells.
        if (!cells.clean())
            Dialogs::warning(badNumbersText(cells.bad(),
                                            QStringLiteral("Для них оставлены значения формы"),
                                            false));
    }
    // Taken from the spin box, not the file, so it holds the value after the box has applied its
    // own limits.
    NaviW = ui->spinNavi->value();
    // Must come before the label is created, because the label takes its first text from
    // NamePeriod.
    statusText();
    m_pStatusLabel = new QLabel(NamePeriod, this);
    statusBar()->addWidget(m_pStatusLabel, 0);
    ui->tabMain1->setCurrentIndex(ui->spinTab->value());
}

void Velmor::statusText()
{
    // The period name comes from m_Period, while the widget called Period holds the year. All
    // three texts go into one arg() call, so a "%1" inside the model name is not replaced in turn.
    NamePeriod = QString("Расчетный период: %1 %2 год. Модель сети  %3")
                     .arg(Period.value(m_Period), QString::number(ui->Period->value()), m_Model);
    if (m_pStatusLabel)
        m_pStatusLabel->setText(NamePeriod);
}

// Builds the whole document in memory before touching the disk. ReadTools finds values by
// attribute name, so a new setting needs the same name here and in toolAttrs, plus a read there.
void Velmor::slot_SaveTools()
{
    // Always writes a decimal point, whatever the locale. Digits past the second are lost on the
    // next load: 1.234 is stored as 1.23.
    const auto n2 = [](double v) { return QString::number(v, 'f', 2); };
    const auto flag = [](bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); };

    QByteArray data;
    QXmlStreamWriter xml(&data);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();
    xml.writeStartElement("TaskTool");
    xml.writeAttribute("created", QDateTime::currentDateTime().toString("dd.MM.yyyy hh:mm:ss"));
    xml.writeAttribute("modeling_authority", "TARNO");
    xml.writeStartElement("Params");
    // Not among toolAttrs, so ReadTools never looks at it.
    xml.writeAttribute("path_sx", QString());
    xml.writeAttribute("print", QString::number(ui->URprint->value()));
    xml.writeAttribute("pQreg", QString::number(ui->Qreg->value()));
    xml.writeAttribute("korPn", n2(ui->kPn->value()));
    xml.writeAttribute("korQn", n2(ui->kQn->value()));
    // The member is stored, not the combo box's current index.
    xml.writeAttribute("period", QString::number(m_Period));
    xml.writeAttribute("year", QString::number(ui->Period->value()));
    xml.writeAttribute("tgfi", n2(ui->TgFi->value()));
    xml.writeAttribute("kz", n2(ui->kZn->value()));
    xml.writeAttribute("temp", QString::number(ui->TempMec->value(), 'f', 1));
    xml.writeAttribute("kfor", n2(ui->Kf2->value()));
    xml.writeAttribute("useKf", flag(ui->pKf2->isChecked()));
    xml.writeAttribute("Tay", QString::number(ui->Tay->value()));
    xml.writeAttribute("useTay", flag(ui->pTay->isChecked()));
    xml.writeAttribute("kholi", n2(ui->kHoliday->value()));
    xml.writeAttribute("dPLin", QString::number(ui->dPLin->value()));
    xml.writeAttribute("dPtr", QString::number(ui->dPtr->value()));
    xml.writeAttribute("dPxx", QString::number(ui->dPxx->value()));
    xml.writeAttribute("Izol", flag(ui->checkIzol->isChecked()));
    xml.writeAttribute("Korona", flag(ui->checkKorona->isChecked()));
    xml.writeAttribute("Ntab", QString::number(ui->spinTab->value()));
    xml.writeAttribute("NaviW", QString::number(ui->spinNavi->value()));
    xml.writeAttribute("Model", m_Model);
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();

    // The old settings stay in place unless the new ones are complete.
    if (!writeFileSafely(m_TaskParamPath, data)) {
        Dialogs::error("Настроечные параметры не сохранены: невозможно записать файл -" +
                       m_TaskParamPath);
        return;
    }
    // Reached only after a successful write, so a failed save leaves NaviW and the status line as
    // they were.
    NaviW = ui->spinNavi->value();
    statusText();
    Dialogs::information("Настроечные параметры сохранены");
}
