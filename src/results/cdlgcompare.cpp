/*
 * Turns archived regime files into HTML pages, either the full tables of one chosen file or the
 * elements of two files whose checked quantities differ by more than a percentage. Choosing files
 * only stores their names; a file is read when a view or comparison is requested, and the loaded
 * objects are released before the viewers open. Elements of two regimes are paired by the first 32
 * characters of their ids, with the first regime setting the row order. Rows are built as strings,
 * written to a page per title, and a viewer opens only for a page that was written.
 */
#include "cdlgcompare.h"
#include "filenews.h"

#include "badcells.h"
#include "busy.h"
#include "dialogs.h"
#include "htmlbody.h"
#include "readregim.h"
#include "tablestore.h"
#include "vocabulary.h"

#include <QDir>
#include <QVector>
#include <cmath>
#include <memory>

namespace {

const QString whiteRow = QStringLiteral("<tr BGCOLOR = '#FFFFFF'>");

// The text goes in unescaped because headings carry their own markup such as <br>; pass program
// literals here, not names from a file.
QString headCell(const QString& text)
{
    return "<td align='center'><span style=\" font-weight:600; \">" + text + "</span></td>";
}

// Names and ids are user data: they must not break the page.
QString nameCell(const QString& id, const QString& name)
{
    return "<td align='center'><a href=\"keyLink=" + htmlEscape(id) + "\">" + htmlEscape(name) +
           "</a></td>";
}

// Not escaped either, since a compared value is two numbers joined by <br>.
QString valueCell(const QString& text)
{
    return "<td>" + text + "</td>";
}

QString fixed(double v, int decimals)
{
    return QString::number(v, 'f', decimals);
}

// One compared quantity: the value in each regime and its print decimals.
struct Quantity {
    // A pointer to member lets one loop serve node and branch arrays alike. The chosen array must
    // be indexed like the ids it is compared under: node fields by node, branch fields by branch.
    const QVector<double> ReadRegim::*field;
    int decimals;
    QString valueHead;
    QString diffHead;
};

// Fills the two cells of a quantity; true when it deviates beyond the
// threshold (a share, not percent).
bool deviation(double a, double b, int d, double threshold, QString& value, QString& diff)
{
    // Blank cells are set first, so a quantity that does not deviate still fills its two columns
    // and the row stays aligned with the header.
    value = " ";
    diff = " ";
    // The larger magnitude is the base, so swapping the regimes gives the same share and a zero on
    // one side gives 100%. With 110 and 121 the share is 11 / 121 = 0.0909; at a threshold of 0.05
    // and one decimal the cells read 110.0 over 121.0 and 11.0 over (9.1%). Opposite signs can
    // reach 200%.
    const double m = std::max(std::fabs(a), std::fabs(b));
    if (a == b || !(m > 0))
        return false;
    const double share = std::fabs(a - b) / m;
    // A share equal to the threshold does not count as a deviation. The negated test also turns
    // away NaN, which compares false with everything.
    if (!(share > threshold))
        return false;
    value = fixed(a, d) + "<br>" + fixed(b, d);
    // The difference is signed, second regime minus first, while the percentage has no sign.
    diff = fixed(b - a, d) + "<br>(" + fixed(share * 100, 1) + "%)";
    return true;
}

// Rows of a comparison page: the header, then the elements of the first
// regime that have a partner and deviate in at least one quantity.
QStringList comparedRows(const ReadRegim& r1, const ReadRegim& r2, bool nodes,
                         const QMap<QString, int>& partners, const QVector<Quantity>& quantities,
                         double threshold)
{
    QStringList rows;
    QString head = headCell("Название объекта");
    for (const Quantity& q : quantities)
        head += headCell(q.valueHead) + headCell(q.diffHead);
    // The header closes a row it does not open, and the list later closes a table it does not
    // open, so these rows are not a complete table by themselves.
    rows << head + "</tr>\n";

    const QVector<QString>& ids = nodes ? r1.id : r1.idV;
    const QVector<QString>& names = nodes ? r1.name : r1.nameV;
    for (int i = 0; i < ids.size(); ++i) {
        // The key must be cut exactly as it was when the map was filled. Elements present in only
        // one regime are left out of the page.
        const int k = partners.value(ids[i].left(32), -1);
        if (k < 0)
            continue;
        // An element without readable values in either regime has nothing
        // to compare; its cells were named when the regime was read.
        if (nodes ? !r1.nodeOk(i) || !r2.nodeOk(k) : !r1.lineOk(i) || !r2.lineOk(k))
            continue;
        // Cells are collected before it is known whether the row is wanted. With no quantity
        // checked nothing can deviate, and the page holds only its header.
        QString cells;
        bool deviates = false;
        for (const Quantity& q : quantities) {
            QString value, diff;
            if (deviation((r1.*q.field)[i], (r2.*q.field)[k], q.decimals, threshold, value, diff))
                deviates = true;
            cells += valueCell(value) + valueCell(diff);
        }
        if (!deviates)
            continue;
        // The node page links the whole number, the branch page its first 32
        // characters.
        const QString link = nodes ? ids[i] : ids[i].left(32);
        rows << (nodes ? QString("<tr>") : whiteRow) + nameCell(link, names[i]) + cells + "</tr>\n";
    }
    rows << "</table>\n";
    return rows;
}

// The result tells the caller whether the page may be opened.
bool writePage(const QString& title, const QStringList& rows)
{
    // A page that could not be written would show an older one.
    if (!HtmlBody(title, QString(), rows)) {
        Dialogs::error("Невозможно создать файл -" + htmlPagePath(title));
        return false;
    }
    return true;
}

} // namespace

// The window deletes itself on close, so it has to be created with new. Comparing and viewing
// start disabled and are unlocked as files are chosen.
CDlgCompare::CDlgCompare(QWidget* parent) : QDialog(parent)
{
    setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    m_pParent = parent;
    move(150, 60);
    connect(Regim1, SIGNAL(clicked()), this, SLOT(slot_Regim1()));
    connect(Regim2, SIGNAL(clicked()), this, SLOT(slot_Regim2()));
    connect(View1, SIGNAL(clicked()), this, SLOT(slot_View1()));
    connect(View2, SIGNAL(clicked()), this, SLOT(slot_View2()));
    connect(OKButt, SIGNAL(clicked()), this, SLOT(slot_Compare()));
    OKButt->setEnabled(false);
    View1->setEnabled(false);
    View2->setEnabled(false);
    listFiles();
}

void CDlgCompare::listFiles()
{
    const QString dir = Velmor_PATH + "regim";
    FileNews::noteRead(dir);
    // The name is copied before the list is cleared, because clearing destroys the item that holds
    // it.
    const QString current = FileList->currentItem() ? FileList->currentItem()->text() : QString();
    // The list widget is filled from this same list in the same order, which is what lets the
    // slots use a widget row as an index into m_Files.
    m_Files = QDir(dir).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    FileList->clear();
    FileList->addItems(m_Files);
    if (m_Files.contains(current))
        FileList->setCurrentRow(m_Files.indexOf(current));
}

// The main window clears its pointer to this window itself.
CDlgCompare::~CDlgCompare()
{
    releaseRegims();
}

// Pointers are reset after deletion, so repeated calls are harmless and the destructor may follow
// any earlier release.
void CDlgCompare::releaseRegims()
{
    delete m_pRegim1;
    m_pRegim1 = nullptr;
    delete m_pRegim2;
    m_pRegim2 = nullptr;
}

void CDlgCompare::slot_Regim1()
{
    const int row = FileList->currentRow();
    // The current row is -1 when nothing is selected; the earlier choice then stays.
    if (row < 0 || row >= m_Files.size())
        return;
    m_sRegim1 = m_Files[row];
    label_3->setText(m_sRegim1);
    View1->setEnabled(true);
    // An enabled view button stands for a chosen file, so the two files can be picked in either
    // order and the second pick unlocks the comparison.
    if (View2->isEnabled())
        OKButt->setEnabled(true);
}

void CDlgCompare::slot_Regim2()
{
    const int row = FileList->currentRow();
    if (row < 0 || row >= m_Files.size())
        return;
    m_sRegim2 = m_Files[row];
    lab_->setText(m_sRegim2);
    View2->setEnabled(true);
    if (View1->isEnabled())
        OKButt->setEnabled(true);
}

void CDlgCompare::slot_View1()
{
    if (m_sRegim1.isEmpty())
        Dialogs::warning("Режим-1 не выбран", "Предупреждение", this);
    else
        ViewHtml(1);
}

void CDlgCompare::slot_View2()
{
    if (m_sRegim2.isEmpty())
        Dialogs::warning("Режим-2 не выбран", "Предупреждение", this);
    else
        ViewHtml(2);
}

// The caller owns the returned object. An empty or damaged file ends in null after a warning,
// whereas unreadable cells only produce a warning and the regime is still returned, so callers
// must check nodeOk and lineOk before using values.
ReadRegim* CDlgCompare::readRegim(const QString& name, const QString& emptyText,
                                  const QString& emptyTitle, const QString& badOutcome)
{
    const QString path = Velmor_PATH + "regim/" + name;
    ReadRegim* r = new ReadRegim(path);
    if (r->nNodes == 0) {
        // With no text given, the message is the file's path under the supplied title.
        Dialogs::warning(emptyText.isEmpty() ? path : emptyText, emptyTitle, this);
        delete r;
        return nullptr;
    }
    // A cut-off file would hide the elements after the cut.
    if (r->damaged) {
        Dialogs::warning("Файл поврежден -" + path, "Предупреждение", this);
        delete r;
        return nullptr;
    }
    const QString told = readFaultsText(r->bad, badOutcome, r->otherAttributes);
    if (!told.isEmpty())
        Dialogs::warning(told, "Предупреждение", this);
    return r;
}

// Either choice is loaded into m_pRegim1; k selects the file name and the number in the page
// titles, which keeps the pages of the two regimes apart.
void CDlgCompare::ViewHtml(int k)
{
    // Ends before the pages open: their viewers take keys typed meanwhile.
    auto busy = std::make_unique<BusyScope>();
    const QString name = k == 1 ? m_sRegim1 : m_sRegim2;
    // Anything still loaded goes first, since the next assignment would otherwise lose the old
    // pointer.
    releaseRegims();
    m_pRegim1 = readRegim(name, QString(), "Нет данных для вывода",
                          "Элементы с такими ячейками показаны без данных");
    if (!m_pRegim1)
        return;
    const ReadRegim& r = *m_pRegim1;
    const QString number = QString::number(k);

    QStringList rows;
    QString head;
    for (const char* h : {"Объект", "U, кВ", "Pг, МВт", "Qг, мвар", "Pн, МВт", "Qн, мвар"})
        head += headCell(QString::fromUtf8(h));
    rows << head + "</tr>\n";
    // Unlike the comparison, a node without readable values keeps its row here, with its name and
    // blank cells.
    for (int i = 0; i < r.nNodes; ++i) {
        QString row = whiteRow + nameCell(r.id[i].left(32), r.name[i]);
        for (double v : {r.u[i], r.pg[i], r.qg[i], r.pl[i], r.ql[i]})
            row += valueCell(r.nodeOk(i) ? fixed(v, 2) : QStringLiteral(" "));
        rows << row + "</tr>\n";
    }
    rows << "</table>\n";
    const QString nodeTitle = "Данные о режиме " + number + " по узлам";
    const bool nodesWritten = writePage(nodeTitle, rows);

    // The lists are reused for the branch page, so the node rows must be gone before it is built.
    rows.clear();
    head.clear();
    for (const char* h : {"Объект", "Pлин, МВт", "Qлин, мвар", "Ток, А", "Потери Р, МВт",
                          "Потери Q, мвар"})
        head += headCell(QString::fromUtf8(h));
    rows << head + "</tr>\n";
    for (int j = 0; j < r.nLines; ++j) {
        QString row = whiteRow + nameCell(r.idV[j].left(32), r.nameV[j]);
        for (double v : {r.ptk1[j], r.qtk1[j], r.tok1[j], r.dp[j], r.dq[j]})
            row += valueCell(r.lineOk(j) ? fixed(v, 2) : QStringLiteral(" "));
        rows << row + "</tr>\n";
    }
    rows << "</table>\n";
    const QString lineTitle = "Данные о режиме " + number + " по ветвям";
    const bool linesWritten = writePage(lineTitle, rows);
    // The reference r is invalid from here on; only the titles and the write results are used
    // below.
    releaseRegims();
    // The sign stays until the viewers are shown; keys typed meanwhile go to them.
    BusyScope opening(BusyScope::Input::KeepForAfter);
    // The new scope already exists when the old one ends, so the two overlap without a gap.
    busy.reset();
    if (nodesWritten)
        Dialogs::seam().openReport(nodeTitle, true);
    if (linesWritten)
        Dialogs::seam().openReport(lineTitle, true);
}

void CDlgCompare::slot_Compare()
{
    // Ends before the pages open: their viewers take keys typed meanwhile.
    auto busy = std::make_unique<BusyScope>();
    // Names are compared before either file is read.
    if (m_sRegim1 == m_sRegim2) {
        Dialogs::warning("Выбрано два одинаковых режима", "Предупреждение", this);
        return;
    }
    releaseRegims();
    const QString notCompared = QStringLiteral("Элементы с такими ячейками не сравниваются");
    m_pRegim1 = readRegim(m_sRegim1, "Режим-1. Нет данных для сравнения", "Предупреждение",
                          notCompared);
    if (!m_pRegim1)
        return;
    m_pRegim2 = readRegim(m_sRegim2, "Режим-2. Нет данных для сравнения", "Предупреждение",
                          notCompared);
    if (!m_pRegim2) {
        // The first regime was already loaded, so it is released here instead of staying in memory
        // until the next request.
        releaseRegims();
        return;
    }
    const ReadRegim& r1 = *m_pRegim1;
    const ReadRegim& r2 = *m_pRegim2;

    // Maps a shortened id to its index in the second regime. Should two ids share their first 32
    // characters, the later one replaces the earlier as partner.
    m_NodeMap.clear();
    for (int i = 0; i < r2.nNodes; ++i)
        m_NodeMap.insert(r2.id[i].left(32), i);
    m_LineMap.clear();
    for (int j = 0; j < r2.nLines; ++j)
        m_LineMap.insert(r2.idV[j].left(32), j);

    // The box holds percent and deviation expects a share: 5 becomes 0.05.
    const double threshold = SpinBox->value() / 100.0;

    // The order of these appends is the column order of the page. Decimals affect printing only,
    // as deviations are judged on full values: at a zero threshold 110.04 and 110.01 count as
    // different though both print as 110.0.
    QVector<Quantity> nodeQ;
    if (checkU->isChecked())
        nodeQ.append({&ReadRegim::u, 1, "Uраб, кВ", "dU,<br> кВ (%)"});
    if (checkPG->isChecked())
        nodeQ.append({&ReadRegim::pg, 1, "Pген,<br> МВт", "dPг,<br> МВт (%)"});
    if (checkQG->isChecked())
        nodeQ.append({&ReadRegim::qg, 1, "Qген,<br> мвар", "dQг,<br> мвар (%)"});
    if (checkPL->isChecked())
        nodeQ.append({&ReadRegim::pl, 2, "Pнаг,<br> МВт", "dPн,<br> МВт (%)"});
    if (checkQL->isChecked())
        nodeQ.append({&ReadRegim::ql, 2, "Qнаг,<br> мвар", "dQн,<br> мвар (%)"});
    QVector<Quantity> lineQ;
    if (checkLineP->isChecked())
        lineQ.append({&ReadRegim::ptk1, 2, "Pлин,<br> МВт", "dPлин,<br> МВт (%)"});
    if (checkLineQ->isChecked())
        lineQ.append({&ReadRegim::qtk1, 2, "Qлин,<br> мвар", "dQлин,<br> мвар (%)"});
    if (checkLinI->isChecked())
        lineQ.append({&ReadRegim::tok1, 1, "Ток, А", "dТок,<br> А (%)"});
    if (checkDP->isChecked())
        lineQ.append({&ReadRegim::dp, 4, "Потери Р,<br> МВт", "dPлин, <br>МВт (%)"});
    if (checkDQ->isChecked())
        lineQ.append({&ReadRegim::dq, 2, "Потери Q<br>мвар", "dQлин, <br>мвар (%)"});

    // Both row lists must be built while the regimes are loaded; they hold finished text and stay
    // valid after the release.
    m_NodeRows = comparedRows(r1, r2, true, m_NodeMap, nodeQ, threshold);
    m_LineRows = comparedRows(r1, r2, false, m_LineMap, lineQ, threshold);
    releaseRegims();

    const QString nodeTitle = "Результаты сравнения режимов по узлам";
    const QString lineTitle = "Результаты сравнения режимов по ветвям";
    const bool nodesWritten = writePage(nodeTitle, m_NodeRows);
    const bool linesWritten = writePage(lineTitle, m_LineRows);
    // The sign stays until the viewers are shown; keys typed meanwhile go to them.
    BusyScope opening(BusyScope::Input::KeepForAfter);
    busy.reset();
    if (nodesWritten)
        Dialogs::seam().openReport(nodeTitle, true);
    if (linesWritten)
        Dialogs::seam().openReport(lineTitle, true);
}
