#include "cdlgarxiv.h"
#include "busy.h"

#include "badcells.h"
#include "dialogs.h"
#include "htmlbody.h"
#include "lossarchive.h"
#include "vocabulary.h"

#include <QBrush>
#include <QHeaderView>
#include <QSet>

namespace {

// A record whose total no-load losses are missing shows those of its
// transformers.
QVector<RaionPot> fromArchive(const QVector<RaionPoter>& in)
{
    QVector<RaionPot> out;
    out.reserve(in.size());
    for (const RaionPoter& p : in) {
        RaionPot r;
        r.year = p.year;
        r.period = p.period;
        r.type = p.type;
        r.rows = p.rows;
        r.unreadable = p.unreadable;
        r.noKey = p.noKey;
        r.keyText = p.keyText;
        r.place = p.place;
        // One that cannot be read is kept as it stands.
        if (r.unreadable) {
            out << r;
            continue;
        }
        for (QStringList& row : r.rows) {
            while (row.size() < ArxColumns)
                row << QString();
            if (arxivNumber(row, ArxPotxSum) == 0)
                row[ArxPotxSum] = row[ArxPotXx];
        }
        out << r;
    }
    return out;
}

QVector<RaionPoter> toArchive(const QVector<RaionPot>& in)
{
    QVector<RaionPoter> out;
    out.reserve(in.size());
    for (const RaionPot& r : in) {
        RaionPoter p;
        p.year = r.year;
        p.period = r.period;
        p.type = r.type;
        p.rows = r.rows;
        p.unreadable = r.unreadable;
        p.noKey = r.noKey;
        p.keyText = r.keyText;
        p.place = r.place;
        out << p;
    }
    return out;
}

QString recordName(const RaionPot& r)
{
    RaionPoter p;
    p.year = r.year;
    p.period = r.period;
    p.type = r.type;
    p.noKey = r.noKey;
    p.place = r.place;
    return arxivRecordName(p);
}

} // namespace

CDlgArxiv::CDlgArxiv(QWidget* parent) : QDialog(parent)
{
    setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    move(300, 60);
    m_pParent = parent;
    connect(ShowButton, SIGNAL(clicked()), this, SLOT(slot_showArxiv()));
    connect(DelButton, SIGNAL(clicked()), this, SLOT(slot_delRow()));
    connect(DelArxiv, SIGNAL(clicked()), this, SLOT(slot_EraseArxiv()));
    connect(ShowExcel, SIGNAL(clicked()), this, SLOT(slot_showExcel()));
    LoadArxiv();
    tableWidget->verticalHeader()->hide();
    // The main window's own text of its year; none gives the box's lowest.
    int year = 0;
    wholeCell(pYear, year);
    spinBox->setValue(year);
}

// The main window clears its pointer to this window itself.
CDlgArxiv::~CDlgArxiv() = default;

QString CDlgArxiv::arxivPath() const
{
    return Velmor_PATH + "arxivpot.xml";
}

void CDlgArxiv::LoadArxiv()
{
    ReadArxiv();
    MetodCombo->addItems(TaskDescr);
    connect(MetodCombo, SIGNAL(currentIndexChanged(int)), this, SLOT(slot_MetodComboChanged(int)));
    connect(spinBox, SIGNAL(valueChanged(int)), this, SLOT(slot_MetodComboChanged(int)));
    tableWidget->horizontalHeader()->setStyleSheet("::section{Background-color:rgb(190,190,190)}");
    tableWidget->setColumnWidth(0, 110);
    tableWidget->setColumnWidth(1, 77);
    tableWidget->setRowCount(Period.size());
    for (int r = 0; r < Period.size(); ++r) {
        tableWidget->setItem(r, 0, new QTableWidgetItem(Period[r]));
        auto* box = new QTableWidgetItem();
        box->setCheckState(Qt::Unchecked);
        tableWidget->setItem(r, 1, box);
    }
    MetodCombo->setCurrentIndex(0);
    slot_MetodComboChanged(0);
}

void CDlgArxiv::ReadArxiv()
{
    ArxivRead status = ArxivRead::Ok;
    QVector<RaionPoter> cut;
    ArxivUnreadable unreadable;
    QVector<RaionPoter> records = ReadArxivXML(arxivPath(), &status, &cut, &unreadable);
    // A record with a number that is none would be summed as 0: it is named,
    // shown greyed and can only be deleted.
    const QString told = readFaultsText(
        unreadable.cells, QStringLiteral("Записи с такими ячейками показаны серым: их можно только удалить"),
        unreadable.otherAttributes);
    if (!told.isEmpty())
        Dialogs::warning(told);
    m_Arxiv += fromArchive(records);
    // The whole records before the error are listed; nothing will be written
    // from them, and the one the error cut off is named, never summed. The
    // reader cannot go on past the error, so whatever follows it is unseen.
    if (status == ArxivRead::Damaged) {
        QString text = "Файл поврежден -" + arxivPath();
        if (!cut.isEmpty()) {
            QStringList names;
            for (const RaionPoter& r : qAsConst(cut))
                names << arxivRecordName(r);
            text += "\nНе показаны неполные записи: " + names.join(", ");
        }
        text += "\nЗаписи архива после поврежденного места не показаны";
        Dialogs::warning(text);
    } else if (status == ArxivRead::Empty) {
        Dialogs::information("Архив потерь пуст");
    }
}

void CDlgArxiv::followArchive()
{
    QVector<int> ticked;
    for (int r = 0; r < tableWidget->rowCount(); ++r)
        if (tableWidget->item(r, 1)->checkState() == Qt::Checked)
            ticked << r;
    m_Arxiv.clear();
    ReadArxiv();
    slot_MetodComboChanged(0);
    for (int r : qAsConst(ticked))
        if (tableWidget->item(r, 1)->flags() & Qt::ItemIsUserCheckable)
            tableWidget->item(r, 1)->setCheckState(Qt::Checked);
}

void CDlgArxiv::slot_MetodComboChanged(int)
{
    m_Year = spinBox->value();
    m_Metod = MetodCombo->currentIndex();
    QSet<int> held, unreadable;
    for (const RaionPot& r : m_Arxiv) {
        if (r.noKey == 0 && r.year == m_Year && r.type == m_Metod) {
            held.insert(r.period);
            if (r.unreadable)
                unreadable.insert(r.period);
        }
    }
    for (int r = 0; r < tableWidget->rowCount(); ++r) {
        QTableWidgetItem* name = tableWidget->item(r, 0);
        QTableWidgetItem* box = tableWidget->item(r, 1);
        box->setCheckState(Qt::Unchecked);
        name->setFlags(Qt::NoItemFlags);
        box->setFlags(Qt::NoItemFlags);
        const bool grey = unreadable.contains(r);
        name->setForeground(grey ? QBrush(Qt::gray) : QBrush());
        name->setToolTip(grey ? QStringLiteral("Запись содержит ячейки, не читаемые как число: "
                                               "ее можно только удалить")
                              : QString());
        if (held.contains(r)) {
            name->setFlags(Qt::ItemIsEnabled);
            box->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        }
    }
}

void CDlgArxiv::clearMarks()
{
    for (RaionPot& r : m_Arxiv)
        r.marked = false;
}

int CDlgArxiv::selectRecords(QString* periodText)
{
    clearMarks();
    int count = 0;
    for (int p = 0; p < tableWidget->rowCount(); ++p) {
        if (tableWidget->item(p, 1)->checkState() != Qt::Checked)
            continue;
        for (RaionPot& r : m_Arxiv) {
            if (r.noKey == 0 && r.period == p && r.year == m_Year && r.type == m_Metod) {
                r.marked = true;
                ++count;
                if (periodText)
                    *periodText += Period.value(p) + ":";
            }
        }
    }
    return count;
}

bool CDlgArxiv::prepareReport(QString& periodText, int& n)
{
    periodText.clear();
    if (selectRecords(&periodText) == 0) {
        Dialogs::warning("Не выбраны данные для вывода");
        return false;
    }
    // A record read with a cell that is no number would be summed as 0.
    QStringList skipped;
    bool any = false;
    for (RaionPot& r : m_Arxiv) {
        if (r.marked && r.unreadable) {
            r.marked = false;
            skipped << recordName(r);
        }
        any = any || r.marked;
    }
    if (!skipped.isEmpty())
        Dialogs::warning("Записи с ячейками, не читаемыми как число, не показаны: "
                         + skipped.join(", "));
    if (!any)
        return false;
    periodText += QString::number(m_Year) + " года";
    n = sumMarkedRows(m_Arxiv, m_Table);
    return true;
}

void CDlgArxiv::slot_showArxiv()
{
    QString period;
    int n = 0;
    const QString title = arxivTitle(MetodCombo->currentIndex());
    bool written = false;
    {
        BusyScope busy;
        if (!prepareReport(period, n))
            return;
        written = HtmlBody(title, period, arxivReportRows(m_Table, n));
    }
    // A page that could not be written would show an older report.
    if (written)
        Dialogs::seam().openReport(title, true);
    else
        Dialogs::error("Невозможно создать файл -" + htmlPagePath(title));
}

void CDlgArxiv::slot_showExcel()
{
    BusyScope busy;
    QString period;
    int n = 0;
    if (!prepareReport(period, n))
        return;
    const QString title = arxivTitle(MetodCombo->currentIndex());
    const QString path = Velmor_PATH + title + ".xlsx";
    // The old workbook is replaced only by a complete new one.
    if (saveArxivWorkbook(osFileName(path), title, period, m_Table, n))
        Dialogs::information("Данные сохранены в файл " + path);
    else
        Dialogs::error("Невозможно создать файл -" + path);
}

bool CDlgArxiv::slot_delRow()
{
    if (selectRecords() == 0) {
        Dialogs::warning("Не выбраны данные для удаления");
        return true;
    }
    if (MsgBox("Удалить выбранные данные?", "Предупреждение")) {
        clearMarks();
        return true;
    }
    QSet<int> periods;
    for (const RaionPot& r : m_Arxiv)
        if (r.marked)
            periods.insert(r.period);
    const int year = m_Year, metod = m_Metod;
    return !removeRecords([&](const RaionPot& r) {
        return r.noKey == 0 && periods.contains(r.period) && r.year == year && r.type == metod;
    });
}

void CDlgArxiv::slot_EraseArxiv()
{
    clearMarks();
    int count = 0;
    for (RaionPot& r : m_Arxiv) {
        if (!(r.noKey & ArxKeyYear) && r.year == m_Year) {
            r.marked = true;
            ++count;
        }
    }
    if (count == 0) {
        Dialogs::warning("Нет данных для удаления за выбранный год");
        return;
    }
    if (MsgBox("Удалить данные за выбранный год?", "Предупреждение")) {
        clearMarks();
        return;
    }
    const int year = m_Year;
    if (!removeRecords([&](const RaionPot& r) { return !(r.noKey & ArxKeyYear) && r.year == year; }))
        return;
    // A record whose year cannot be read may be of this year too.
    QStringList kept;
    for (const RaionPot& r : qAsConst(m_Arxiv))
        if (r.noKey & ArxKeyYear)
            kept << recordName(r);
    if (!kept.isEmpty())
        Dialogs::warning("Оставлены записи, год которых не читается: " + kept.join(", "));
}

bool CDlgArxiv::removeRecords(const std::function<bool(const RaionPot&)>& chosen)
{
    // The file may have gained records since it was listed (the main window
    // archives while this window is open): delete from what is there now,
    // and never rewrite a file that did not read whole.
    ArxivRead status = ArxivRead::Ok;
    const QVector<RaionPot> now = fromArchive(ReadArxivXML(arxivPath(), &status));
    if (status == ArxivRead::Damaged) {
        clearMarks();
        Dialogs::error("Файл поврежден, архив не изменен -" + arxivPath());
        return false;
    }
    if (status == ArxivRead::Missing) {
        clearMarks();
        m_Arxiv.clear();
        slot_MetodComboChanged(0);
        Dialogs::warning("Отсутствует файл -" + arxivPath());
        return false;
    }
    QVector<RaionPot> kept;
    kept.reserve(now.size());
    for (const RaionPot& r : now)
        if (!chosen(r))
            kept << r;
    const QVector<RaionPot>& listed = kept;
    if (kept.size() == now.size()) {
        // Someone else removed them already.
        m_Arxiv = listed;
        slot_MetodComboChanged(0);
        Dialogs::warning("Не выбраны данные для удаления");
        return false;
    }
    // The list keeps the old records when the archive cannot be rewritten.
    const QVector<RaionPot> before = m_Arxiv;
    m_Arxiv = kept;
    if (!SaveDelArxiv()) {
        m_Arxiv = before;
        clearMarks();
        return false;
    }
    m_Arxiv = listed;
    slot_MetodComboChanged(0);
    return true;
}

bool CDlgArxiv::SaveDelArxiv()
{
    if (!saveArxivXML(arxivPath(), toArchive(m_Arxiv))) {
        Dialogs::error("Невозможно создать файл -" + arxivPath());
        return false;
    }
    slot_MetodComboChanged(0);
    Dialogs::warning("Данные удалены из архива");
    return true;
}
