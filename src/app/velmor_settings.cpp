// The settings file "taskparam.xml" and the settings widgets.

#include "velmor.h"

#include "dialogs.h"
#include "safefile.h"
#include "tablestore.h"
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

struct ToolRow {
    const QStringList& row;
    QString text(const char* name) const { return row.value(toolAttrs.indexOf(QLatin1String(name))); }
    int integer(const char* name) const
    {
        bool ok = false;
        const int v = text(name).toInt(&ok);
        return ok ? v : 0;
    }
    double number(const char* name) const
    {
        bool ok = false;
        const double v = text(name).toDouble(&ok);
        return ok ? v : 0.0;
    }
};

// A stored number cut toward zero for an integer spin box; out-of-range
// values end at the box's bound instead of overflowing the cast.
int truncated(double v, int lo, int hi)
{
    if (v != v)
        return 0;
    if (v <= lo)
        return lo;
    if (v >= hi)
        return hi;
    return static_cast<int>(v);
}

} // namespace

void Velmor::ReadTools()
{
    const ShablonTable rows = ReadShablonXML("taskparam", toolAttrs, "Params");
    // Without a settings row the form's defaults stand; the file comes with
    // the first save.
    if (!rows.isEmpty()) {
        const ToolRow t{rows.first()};
        ui->URprint->setValue(t.integer("print"));
        ui->Qreg->setValue(truncated(t.number("pQreg"), ui->Qreg->minimum(), ui->Qreg->maximum()));
        ui->kPn->setValue(t.number("korPn"));
        ui->kQn->setValue(t.number("korQn"));
        // A period outside the list has no meaning: keep the form's one.
        const int period = t.integer("period");
        if (period >= 0 && period < Period.size()) {
            m_Period = period;
            ui->MonthCombo->setCurrentIndex(m_Period);
        }
        ui->Period->setValue(t.integer("year"));
        ui->kZn->setValue(t.number("kz"));
        ui->TempMec->setValue(t.number("temp"));
        ui->Kf2->setValue(t.number("kfor"));
        ui->Tay->setValue(truncated(t.number("Tay"), ui->Tay->minimum(), ui->Tay->maximum()));
        ui->kHoliday->setValue(t.number("kholi"));
        ui->TgFi->setValue(t.number("tgfi"));
        ui->dPLin->setValue(truncated(t.number("dPLin"), ui->dPLin->minimum(), ui->dPLin->maximum()));
        ui->dPtr->setValue(truncated(t.number("dPtr"), ui->dPtr->minimum(), ui->dPtr->maximum()));
        ui->dPxx->setValue(truncated(t.number("dPxx"), ui->dPxx->minimum(), ui->dPxx->maximum()));
        p_Iz = t.integer("Izol");
        p_Kor = t.integer("Korona");
        ui->spinTab->setValue(t.integer("Ntab"));
        ui->spinNavi->setValue(t.integer("NaviW"));
        m_Model = t.text("Model");
        ui->pKf2->setChecked(t.integer("useKf") != 0);
        ui->pTay->setChecked(t.integer("useTay") != 0);
        ui->checkIzol->setChecked(p_Iz != 0);
        ui->checkKorona->setChecked(p_Kor != 0);
    }
    NaviW = ui->spinNavi->value();
    statusText();
    m_pStatusLabel = new QLabel(NamePeriod, this);
    statusBar()->addWidget(m_pStatusLabel, 0);
    ui->tabMain1->setCurrentIndex(ui->spinTab->value());
}

void Velmor::statusText()
{
    NamePeriod = QString("Расчетный период: %1 %2 год. Модель сети  %3")
                     .arg(Period.value(m_Period), QString::number(ui->Period->value()), m_Model);
    if (m_pStatusLabel)
        m_pStatusLabel->setText(NamePeriod);
}

void Velmor::slot_SaveTools()
{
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
    xml.writeAttribute("path_sx", QString());
    xml.writeAttribute("print", QString::number(ui->URprint->value()));
    xml.writeAttribute("pQreg", QString::number(ui->Qreg->value()));
    xml.writeAttribute("korPn", n2(ui->kPn->value()));
    xml.writeAttribute("korQn", n2(ui->kQn->value()));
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
    NaviW = ui->spinNavi->value();
    statusText();
    Dialogs::information("Настроечные параметры сохранены");
}
