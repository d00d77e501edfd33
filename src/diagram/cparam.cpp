#include "cparam.h"

#include "branchparams.h"
#include "dialogs.h"
#include "nettables.h"
#include "vocabulary.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <algorithm>
#include <cmath>

namespace {

const QString off = QStringLiteral("Откл");
const QString on = QStringLiteral("Вкл");
// Both catalogues name in S what a branch's S holds: the wire cross-section,
// the winding's rated power.
const int sWire = 2;
const int sWinding = 3;

// Rows keep all their cells; a short row is padded so that OK can write.
QStringList fullRow(QStringList row)
{
    while (row.size() < attrVtv.size())
        row << QString();
    return row;
}

QString number(double v, int decimals)
{
    return QString::number(v, 'f', decimals);
}

// The row's own mark stays on offer when the catalogue has no entry for it
// at this voltage, so that the list need not fall back to another; it
// gives the row its own S and no catalogue row.
void offerOwnMark(const QStringList& row, QStringList& marks, QStringList& values,
                  QVector<int>& rows)
{
    const QString own = cell(row, VtvCol::Info);
    if (own.isEmpty())
        return;
    for (const QString& m : qAsConst(marks)) {
        if (m.compare(own, Qt::CaseInsensitive) == 0)
            return;
    }
    marks << own;
    values << cell(row, VtvCol::S);
    rows << -1;
}

// A row without a mark shows none selected: nothing of the list is its own.
void fillList(QComboBox* combo, const QStringList& marks, const QStringList& row)
{
    combo->clear();
    combo->addItems(marks);
    const QString own = cell(row, VtvCol::Info);
    selectMark(combo, own);
    if (own.isEmpty())
        combo->setCurrentIndex(-1);
}

// The list shows another mark than the row's own: the user picked one.
bool markChanged(const QStringList& row, const QComboBox* combo)
{
    return combo->currentIndex() >= 0
           && combo->currentText().compare(row[VtvCol::Info], Qt::CaseInsensitive) != 0;
}

// The catalogue entry of the mark the list shows, or -1.
int entryOf(const QComboBox* combo, const QVector<int>& rows, const ShablonTable& kat)
{
    const int i = combo->currentIndex();
    return i >= 0 && i < rows.size() && rows[i] >= 0 && rows[i] < kat.size() ? rows[i] : -1;
}

// A row keeps every value it had unless the user changed its part of the
// panel: a mark picked brings its S and the catalogue's parameters; a new
// length of a line (already in the row) gives R, X and B of its mark's
// entry again. What the catalogue lacks stays as it was.
void applyChoice(QStringList& row, const QComboBox* combo, const QStringList& values,
                 const QVector<int>& rows, const ShablonTable& kat, bool transformer,
                 bool lengthChanged = false)
{
    const bool picked = markChanged(row, combo);
    if (!picked && !lengthChanged)
        return;
    const int i = combo->currentIndex();
    if (picked) {
        if (i < values.size())
            row[VtvCol::S] = values[i];
        row[VtvCol::Info] = combo->currentText();
    }
    const int entry = entryOf(combo, rows, kat);
    if (entry < 0)
        return;
    const QMap<int, QString> p = branchParamsFromEntry(row, kat[entry], transformer);
    for (auto it = p.cbegin(); it != p.cend(); ++it)
        if (picked || it.key() != VtvCol::S)
            row[it.key()] = it.value();
}

// The catalogue entries OK would apply, when one of them has a cell that is
// no number: named in a box, and then OK changes nothing (the panel stays).
// So too an entry of a catalogue read only in part: the list may lack the
// mark meant, and OK names the file instead.
struct Chosen {
    const QComboBox* combo;
    const QVector<int>* rows;
    bool applied; // the user changed the part of the panel the entry serves
};

bool entryUnreadable(const QVector<Chosen>& chosen, const ShablonTable& kat, bool transformer,
                     const QString& damagedFile)
{
    QVector<BadNumber> bad;
    for (const Chosen& c : chosen) {
        const int entry = entryOf(c.combo, *c.rows, kat);
        if (!c.applied || entry < 0)
            continue;
        if (!damagedFile.isEmpty()) {
            Dialogs::warning("Файл " + damagedFile + " поврежден\nПараметры ветви не изменены");
            return true;
        }
        // The length is the panel's own; only the entry is read here.
        branchParamsFromEntry(QStringList(), kat[entry], transformer, &bad);
    }
    if (bad.isEmpty())
        return false;
    Dialogs::warning(badNumbersText(bad, "Параметры ветви не изменены", false));
    return true;
}

// A number of a row or catalogue cell; one that is none counts 0.
double cellValue(const QStringList& row, int col)
{
    double v = 0;
    numberCell(cellRef(row, col), v);
    return v;
}

const char* unreadProp = "unread";
const char* shownProp = "unreadShown";

// Fills a spin box from a number of the branch row. One that is no number
// shows 0 (or its least) and is kept on the box, so that OK does not write
// that unless the user changed it.
void setSpin(QDoubleSpinBox* box, const QStringList& row, int col)
{
    double v = 0;
    const bool bad = numberCell(cellRef(row, col), v) == CellNumber::Bad;
    box->setProperty(unreadProp, bad ? QStringList{"ветвь " + cell(row, VtvCol::id), attrVtv[col],
                                                   cell(row, col)}
                                     : QStringList());
    box->setValue(v);
    // What the box shows of it (a ratio box starts above 0).
    box->setProperty(shownProp, box->value());
}

bool spinChanged(const QDoubleSpinBox* box)
{
    return std::fabs(box->value() - box->property(shownProp).toDouble()) > 1e-9;
}

// What OK writes of a spin box: the cell as it stood until the user
// changes the box, whatever the box made of it.
QString spinText(const QDoubleSpinBox* box, const QString& stood)
{
    return spinChanged(box) ? number(box->value(), box->decimals()) : stood;
}

// The state cell as it stood unless the user ticked or cleared the box.
void applyState(QStringList& row, const QCheckBox* box)
{
    if (box->isChecked() != (row[VtvCol::State] == off))
        row[VtvCol::State] = box->isChecked() ? off : on;
}

void applyName(QStringList& row, const QLineEdit* edit)
{
    if (edit->text() != row[VtvCol::name])
        row[VtvCol::name] = edit->text();
}

// True, with a box naming the cell, when a spin box still shows what it
// made of a cell that was no number.
bool unreadShown(const QDoubleSpinBox* box)
{
    const QStringList c = box->property(unreadProp).toStringList();
    if (c.size() != 3 || spinChanged(box))
        return false;
    Dialogs::warning(
        badNumbersText({{"vtv.xml", c[0], c[1], c[2]}}, "Параметры ветви не изменены", false));
    return true;
}

} // namespace

void offeredMarks(const ShablonTable& kat, double U, int sCol, QStringList& marks,
                  QStringList& values, QVector<int>* rows)
{
    marks.clear();
    values.clear();
    if (rows)
        rows->clear();
    for (int k = 0; k < kat.size(); ++k) {
        const QStringList& r = kat[k];
        const double u = cellValue(r, 1);
        if (u > 0.8 * U && u < 1.2 * U) {
            marks << cell(r, 0);
            values << cell(r, sCol);
            if (rows)
                rows->append(k);
        }
    }
}

void selectMark(QComboBox* combo, const QString& info)
{
    int sel = 0;
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemText(i).compare(info, Qt::CaseInsensitive) == 0) {
            sel = i;
            break;
        }
    }
    combo->setCurrentIndex(combo->count() ? sel : -1);
}

// ---------------------------------------------------------------- CparamUCH

CparamUCH::CparamUCH(QWidget* parent) : QWidget(parent)
{
    setupUi(this);
}

CparamUCH::~CparamUCH() = default;

void CparamUCH::SetUCH(QStringList row)
{
    m_Row = fullRow(row);
    KommEdit->setText(m_Row[VtvCol::name]);
    setSpin(DlinaSpin, m_Row, VtvCol::L);
    checkOtkl->setChecked(m_Row[VtvCol::State] == off);
    offeredMarks(m_Kat, cellValue(m_Row, VtvCol::Unom), sWire, m_Marks, m_MarkS, &m_MarkRows);
    offerOwnMark(m_Row, m_Marks, m_MarkS, m_MarkRows);
    fillList(Markacombo, m_Marks, m_Row);
}

void CparamUCH::Param_OK()
{
    const bool lengthChanged = spinChanged(DlinaSpin);
    if (unreadShown(DlinaSpin)
        || entryUnreadable({{Markacombo, &m_MarkRows, lengthChanged || markChanged(m_Row, Markacombo)}},
                           m_Kat, false, m_KatDamaged))
        return;
    applyName(m_Row, KommEdit);
    m_Row[VtvCol::L] = spinText(DlinaSpin, m_Row[VtvCol::L]);
    applyState(m_Row, checkOtkl);
    applyChoice(m_Row, Markacombo, m_MarkS, m_MarkRows, m_Kat, false, lengthChanged);
    m_S = m_Row[VtvCol::S];
    emit signalOKParamButton(m_Row);
    emit signalParamApplied();
    hide();
}

// ---------------------------------------------------------------- CparamTR2

CparamTR2::CparamTR2(QWidget* parent) : QWidget(parent)
{
    setupUi(this);
}

CparamTR2::~CparamTR2() = default;

void CparamTR2::SetUCH(QStringList row, int status)
{
    m_Row = fullRow(row);
    m_iAuto = status;
    if (status == 0)
        radioTR1->setChecked(true);
    else
        radioTR2->setChecked(true);
    KommEdit->setText(m_Row[VtvCol::name]);
    setSpin(spinOtv, m_Row, VtvCol::TR1);
    checkOtkl->setChecked(m_Row[VtvCol::State] == off);
    offeredMarks(m_Kat, cellValue(m_Row, VtvCol::Unom), sWinding, m_Marks, m_MarkS, &m_MarkRows);
    offerOwnMark(m_Row, m_Marks, m_MarkS, m_MarkRows);
    fillList(Markacombo, m_Marks, m_Row);
}

void CparamTR2::Param_OK()
{
    if (unreadShown(spinOtv)
        || entryUnreadable({{Markacombo, &m_MarkRows, markChanged(m_Row, Markacombo)}}, m_Kat, true,
                           m_KatDamaged))
        return;
    applyName(m_Row, KommEdit);
    m_Row[VtvCol::TR1] = spinText(spinOtv, m_Row[VtvCol::TR1]);
    applyState(m_Row, checkOtkl);
    applyChoice(m_Row, Markacombo, m_MarkS, m_MarkRows, m_Kat, true);
    m_S = m_Row[VtvCol::S];
    emit signalOKParamButton(m_Row);
    const int k = radioTR2->isChecked() ? 1 : 0;
    if (k != m_iAuto)
        emit signalAT2changed(k);
    emit signalParamApplied();
    hide();
}

// ---------------------------------------------------------------- CparamTR3

CparamTR3::CparamTR3(QWidget* parent) : QWidget(parent)
{
    setupUi(this);
}

CparamTR3::~CparamTR3() = default;

void CparamTR3::SetUCH(QStringList hv, QStringList mv, QStringList lv, int status,
                       QVector<double> unom)
{
    m_Row1 = fullRow(hv);
    m_Row2 = fullRow(mv);
    m_Row3 = fullRow(lv);
    m_iKind = status;
    if (status == 0)
        radioTR1->setChecked(true);
    else if (status == 1)
        radioTR2->setChecked(true);
    else
        radioTR3->setChecked(true);
    KommEdit->setText(m_Row1[VtvCol::name]);
    setSpin(spinOtv, m_Row1, VtvCol::TR1);
    checkOtkl->setChecked(m_Row1[VtvCol::State] == off);
    checkOtkl_2->setChecked(m_Row2[VtvCol::State] == off);
    checkOtkl_3->setChecked(m_Row3[VtvCol::State] == off);
    // Each winding is offered the entries of its own voltage.
    QComboBox* combos[] = {Markacombo, Markacombo_2, Markacombo_3};
    const QStringList* rows[] = {&m_Row1, &m_Row2, &m_Row3};
    for (int i = 0; i < 3; ++i) {
        const double u = unom.value(i) > 0 ? unom.value(i) : cellValue(m_Row1, VtvCol::Unom);
        offeredMarks(m_Kat, u, sWinding, m_ListMarks[i], m_ListS[i], &m_ListRows[i]);
        offerOwnMark(*rows[i], m_ListMarks[i], m_ListS[i], m_ListRows[i]);
        fillList(combos[i], m_ListMarks[i], *rows[i]);
    }
    m_Marks = m_ListMarks[0];
    m_MarkS = m_ListS[0];
    m_MarkRows = m_ListRows[0];
}

void CparamTR3::Param_OK()
{
    if (unreadShown(spinOtv)
        || entryUnreadable({{Markacombo, &m_ListRows[0], markChanged(m_Row1, Markacombo)},
                            {Markacombo_2, &m_ListRows[1], markChanged(m_Row2, Markacombo_2)},
                            {Markacombo_3, &m_ListRows[2], markChanged(m_Row3, Markacombo_3)}},
                           m_Kat, true, m_KatDamaged))
        return;
    applyName(m_Row1, KommEdit);
    m_Row1[VtvCol::TR1] = spinText(spinOtv, m_Row1[VtvCol::TR1]);
    applyState(m_Row1, checkOtkl);
    applyState(m_Row2, checkOtkl_2);
    applyState(m_Row3, checkOtkl_3);
    applyChoice(m_Row1, Markacombo, m_ListS[0], m_ListRows[0], m_Kat, true);
    applyChoice(m_Row2, Markacombo_2, m_ListS[1], m_ListRows[1], m_Kat, true);
    applyChoice(m_Row3, Markacombo_3, m_ListS[2], m_ListRows[2], m_Kat, true);
    m_S1 = m_Row1[VtvCol::S];
    m_S2 = m_Row2[VtvCol::S];
    m_S3 = m_Row3[VtvCol::S];
    emit signalOKParamButton(m_Row1);
    emit signalOKParamButton(m_Row2);
    emit signalOKParamButton(m_Row3);
    const int k = radioTR3->isChecked() ? 2 : radioTR2->isChecked() ? 1 : 0;
    if (k != m_iKind)
        emit signalATchanged(k);
    emit signalParamApplied();
    hide();
}
