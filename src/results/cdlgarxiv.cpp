#include "cdlgarxiv.h"
#include "busy.h"

#include "badcells.h"
#include "dialogs.h"
#include "htmlbody.h"
#include "lossarchive.h"
#include "vocabulary.h"

#include <QBrush>
#include <QFont>
#include <QHash>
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
        r.raw = p.raw;
        r.place = p.place;
        r.why = p.why;
        r.element = p.element;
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
        p.raw = r.raw;
        p.place = r.place;
        p.element = r.element;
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
    p.element = r.element;
    return arxivRecordName(p);
}

// A record that fits no period row, by what can be read of it.
QString looseLabel(const RaionPot& r)
{
    // Short enough for the column; the tooltip names it whole.
    if (!r.element.isEmpty())
        return r.element;
    const bool period = !(r.noKey & ArxKeyPeriod), year = !(r.noKey & ArxKeyYear);
    if (period && year)
        return Period.value(r.period) + " " + QString::number(r.year);
    if (period)
        return Period.value(r.period);
    if (year)
        return QString::number(r.year) + " г.";
    return "запись " + QString::number(r.place);
}

// What a user's mark stands on, whatever place a follow moves it to: a
// readable record by its year, period and method, an unreadable one by its
// kept text (the n-th of equal texts).
QVector<QByteArray> recordKeys(const QVector<RaionPot>& records)
{
    QVector<QByteArray> keys;
    keys.reserve(records.size());
    QHash<QByteArray, int> seen;
    for (const RaionPot& r : records) {
        if (r.unreadable)
            keys << "u" + QByteArray::number(seen[r.raw]++) + ":" + r.raw;
        else
            keys << CDlgArxiv::readableKey(r.year, r.period, r.type);
    }
    return keys;
}

} // namespace

QByteArray CDlgArxiv::readableKey(int year, int period, int type)
{
    return "r" + QByteArray::number(year) + "/" + QByteArray::number(period) + "/"
           + QByteArray::number(type);
}

bool CDlgArxiv::yearShown(int year) const
{
    return year >= spinBox->minimum() && year <= spinBox->maximum();
}

QByteArray CDlgArxiv::lineKey(int row) const
{
    const Line& line = m_Lines[row];
    if (line.record < 0)
        return readableKey(m_Year, line.period, m_Metod);
    return m_Keys[line.record];
}

QSet<QByteArray> CDlgArxiv::tickedKeys() const
{
    QSet<QByteArray> keys;
    for (int row = 0; row < m_Lines.size() && row < tableWidget->rowCount(); ++row)
        if (tableWidget->item(row, 1)->checkState() == Qt::Checked)
            keys.insert(lineKey(row));
    return keys;
}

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
    // Another table's file has nothing to show, and is never rewritten.
    if (status == ArxivRead::Foreign) {
        Dialogs::warning(arxivForeignText(arxivPath()));
        return;
    }
    // A record that cannot be read would be summed as 0: it is named, shown
    // greyed and can only be deleted. An element of none of the archive's
    // names is named the same way.
    const QString outcome =
        QStringLiteral("Записи, которые не удалось прочитать, показаны серым: их можно только удалить");
    QString told = readFaultsText(unreadable.cells, outcome, unreadable.otherAttributes);
    if (!unreadable.elements.isEmpty())
        told = unreadable.elements.join('\n') + "\n" + (told.isEmpty() ? outcome : told);
    // A year the box cannot be set to is listed under the thirteen.
    QStringList years;
    for (const RaionPoter& r : qAsConst(records))
        if (!r.unreadable && !yearShown(r.year))
            years << arxivRecordName(r);
    if (!years.isEmpty()) {
        if (!told.isEmpty())
            told += "\n";
        told += "Записи за годы, которые нельзя выбрать, показаны под периодами: их можно только "
                "удалить: " + years.join(", ");
    }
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

CDlgArxiv::Marks CDlgArxiv::takeMarks() const
{
    Marks m;
    m.ticked = tickedKeys();
    const int row = tableWidget->currentRow();
    if (row >= 0 && row < m_Lines.size())
        m.current = lineKey(row);
    m.column = tableWidget->currentColumn();
    return m;
}

void CDlgArxiv::refill(const Marks& marks)
{
    slot_MetodComboChanged(0);
    int currentNow = -1;
    for (int row = 0; row < m_Lines.size(); ++row) {
        const QByteArray key = lineKey(row);
        QTableWidgetItem* box = tableWidget->item(row, 1);
        if (marks.ticked.contains(key) && (box->flags() & Qt::ItemIsUserCheckable))
            box->setCheckState(Qt::Checked);
        if (currentNow < 0 && !marks.current.isEmpty() && key == marks.current)
            currentNow = row;
    }
    // A record gone takes its current row with it, never leaving it to another.
    if (currentNow >= 0)
        tableWidget->setCurrentCell(currentNow, marks.column);
    else if (!marks.current.isEmpty())
        tableWidget->setCurrentIndex(QModelIndex());
}

void CDlgArxiv::followArchive()
{
    // The marks stay on their records wherever the new file puts them.
    const Marks marks = takeMarks();
    m_Arxiv.clear();
    ReadArxiv();
    refill(marks);
}

void CDlgArxiv::slot_MetodComboChanged(int)
{
    m_Year = spinBox->value();
    m_Metod = MetodCombo->currentIndex();
    m_Keys = recordKeys(m_Arxiv);
    QSet<int> held;
    QVector<QVector<int>> fitting(Period.size());
    QVector<int> loose;
    for (int i = 0; i < m_Arxiv.size(); ++i) {
        const RaionPot& r = m_Arxiv[i];
        if (r.noKey != 0 || !yearShown(r.year))
            loose << i;
        else if (r.year != m_Year || r.type != m_Metod)
            continue;
        else if (r.unreadable)
            fitting[r.period] << i;
        else
            held.insert(r.period);
    }
    // A period without a readable record shows its unreadable one in its
    // own row; the others go right under it.
    m_Lines.clear();
    for (int p = 0; p < Period.size(); ++p) {
        const QVector<int>& u = fitting[p];
        const bool own = held.contains(p) || u.isEmpty();
        m_Lines << Line{p, own ? -1 : u[0]};
        for (int k = own ? 0 : 1; k < u.size(); ++k)
            m_Lines << Line{p, u[k]};
    }
    // Readable records of one key share their row, as in a period's.
    QSet<QByteArray> listed;
    for (int i : qAsConst(loose))
        if (m_Arxiv[i].unreadable || !listed.contains(m_Keys[i])) {
            listed.insert(m_Keys[i]);
            m_Lines << Line{-1, i};
        }

    tableWidget->setRowCount(m_Lines.size());
    for (int row = 0; row < m_Lines.size(); ++row) {
        const Line& line = m_Lines[row];
        if (!tableWidget->item(row, 0))
            tableWidget->setItem(row, 0, new QTableWidgetItem());
        if (!tableWidget->item(row, 1))
            tableWidget->setItem(row, 1, new QTableWidgetItem());
        QTableWidgetItem* name = tableWidget->item(row, 0);
        QTableWidgetItem* box = tableWidget->item(row, 1);
        box->setCheckState(Qt::Unchecked);
        name->setFlags(Qt::NoItemFlags);
        box->setFlags(Qt::NoItemFlags);
        const RaionPot* own = line.record >= 0 ? &m_Arxiv[line.record] : nullptr;
        const RaionPot* grey = own && own->unreadable ? own : nullptr;
        name->setText(line.period >= 0 ? Period[line.period] : looseLabel(*own));
        // Grey on a shade of its own, told apart from the periods without a record.
        name->setForeground(grey ? QBrush(Qt::gray) : QBrush());
        name->setBackground(grey ? QBrush(QColor(232, 232, 232)) : QBrush());
        // A record under the thirteen says more than a period's name.
        QFont font = tableWidget->font();
        if (own && line.period < 0) {
            font.setBold(false);
            font.setPointSize(9);
        }
        name->setFont(font);
        box->setBackground(grey ? QBrush(QColor(232, 232, 232)) : QBrush());
        if (grey)
            name->setToolTip("Запись " + recordName(*grey) + " не удалось прочитать: ее можно "
                             "только удалить\n" + grey->why);
        else if (own)
            name->setToolTip("Запись " + recordName(*own) + " за год, который нельзя выбрать: ее "
                             "можно только удалить");
        else
            name->setToolTip(QString());
        if (own || held.contains(line.period)) {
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
    for (int row = 0; row < m_Lines.size(); ++row) {
        if (tableWidget->item(row, 1)->checkState() != Qt::Checked)
            continue;
        const Line& line = m_Lines[row];
        if (line.record >= 0) {
            // An unreadable record stands alone; a readable one for its key.
            for (int i = 0; i < m_Arxiv.size(); ++i)
                if (m_Keys[i] == m_Keys[line.record] && !m_Arxiv[i].marked) {
                    m_Arxiv[i].marked = true;
                    ++count;
                }
            continue;
        }
        // Only what will be summed names its period.
        for (RaionPot& r : m_Arxiv) {
            if (!r.unreadable && r.period == line.period && r.year == m_Year && r.type == m_Metod) {
                r.marked = true;
                ++count;
                if (periodText)
                    *periodText += Period.value(line.period) + ":";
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
    // An unreadable record would be summed as 0; one of a year the window
    // cannot show has no place in its report's heading.
    QStringList skipped, otherYears;
    bool any = false;
    for (RaionPot& r : m_Arxiv) {
        if (r.marked && r.unreadable) {
            r.marked = false;
            skipped << recordName(r);
        } else if (r.marked && !yearShown(r.year)) {
            r.marked = false;
            otherYears << recordName(r);
        }
        any = any || r.marked;
    }
    if (!skipped.isEmpty())
        Dialogs::warning("Записи, которые не удалось прочитать, не показаны: " + skipped.join(", "));
    if (!otherYears.isEmpty())
        Dialogs::warning("Записи за годы, которые нельзя выбрать, не показаны: " + otherYears.join(", "));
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
    // The sign stays until the viewer is shown; keys typed while it reads
    // the page go to it.
    BusyScope opening(BusyScope::Input::KeepForAfter);
    {
        // The viewer takes keys typed while it reads the page; this wait
        // drops them.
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
    // Each record goes by its identity in the file as it is now: a readable
    // one by year, period and method, an unreadable one by its own text.
    QSet<QByteArray> chosen;
    for (int i = 0; i < m_Arxiv.size(); ++i)
        if (m_Arxiv[i].marked)
            chosen.insert(m_Keys[i]);
    return !removeRecords([&](const RaionPot&, const QByteArray& key) { return chosen.contains(key); });
}

void CDlgArxiv::slot_EraseArxiv()
{
    // Whatever else cannot be read of a record, a year that reads as this
    // one makes it a record of this year.
    const auto ofYear = [](const RaionPot& r, int year) {
        return !(r.noKey & ArxKeyYear) && r.year == year;
    };
    clearMarks();
    int count = 0;
    for (RaionPot& r : m_Arxiv) {
        if (ofYear(r, m_Year)) {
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
    if (!removeRecords([&](const RaionPot& r, const QByteArray&) { return ofYear(r, year); }))
        return;
    // A record whose year cannot be read may be of this year too.
    QStringList kept;
    for (const RaionPot& r : qAsConst(m_Arxiv))
        if (r.noKey & ArxKeyYear)
            kept << recordName(r);
    if (!kept.isEmpty())
        Dialogs::warning("Оставлены записи, год которых не читается: " + kept.join(", "));
}

bool CDlgArxiv::removeRecords(const std::function<bool(const RaionPot&, const QByteArray&)>& chosen)
{
    // A deletion unticks every box; the current row stays on its record.
    Marks marks = takeMarks();
    marks.ticked.clear();
    // The file may have gained records since it was listed (the main window
    // archives while this window is open): delete from what is there now,
    // and never rewrite a file that did not read whole.
    ArxivRead status = ArxivRead::Ok;
    const QVector<RaionPot> now = fromArchive(ReadArxivXML(arxivPath(), &status));
    if (status == ArxivRead::Foreign) {
        clearMarks();
        Dialogs::error(arxivForeignText(arxivPath(), true));
        return false;
    }
    if (status == ArxivRead::Damaged) {
        clearMarks();
        Dialogs::error("Файл поврежден, архив не изменен -" + arxivPath());
        return false;
    }
    if (status == ArxivRead::Missing) {
        clearMarks();
        m_Arxiv.clear();
        refill(marks);
        Dialogs::warning("Отсутствует файл -" + arxivPath());
        return false;
    }
    const QVector<QByteArray> keys = recordKeys(now);
    QVector<RaionPot> kept;
    kept.reserve(now.size());
    for (int i = 0; i < now.size(); ++i)
        if (!chosen(now[i], keys[i]))
            kept << now[i];
    if (kept.size() == now.size()) {
        // Someone else removed them already.
        m_Arxiv = kept;
        refill(marks);
        Dialogs::warning("Не выбраны данные для удаления");
        return false;
    }
    // Boxes name records by their places in the file as rewritten.
    for (int k = 0; k < kept.size(); ++k)
        kept[k].place = k + 1;
    // The list keeps the old records when the archive cannot be rewritten.
    const QVector<RaionPot> before = m_Arxiv;
    m_Arxiv = kept;
    if (!SaveDelArxiv(marks)) {
        m_Arxiv = before;
        clearMarks();
        return false;
    }
    return true;
}

bool CDlgArxiv::SaveDelArxiv(const Marks& marks)
{
    if (!saveArxivXML(arxivPath(), toArchive(m_Arxiv))) {
        Dialogs::error("Невозможно создать файл -" + arxivPath());
        return false;
    }
    refill(marks);
    Dialogs::warning("Данные удалены из архива");
    return true;
}
