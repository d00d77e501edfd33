/*
 * Drives two table windows over one file through a seeded random walk, with another program
 * writing in between, and checks the result against a model of what each user changed. A user's
 * step acts on the window and records the same change in that side's Model. A save works out from
 * file, model and chosen answers what must come of it, then clicks the button and compares
 * questions, file and windows. After a write the models take the file in, as the grids are
 * expected to. Both windows must be open before the first step, because several steps read both
 * grids.
 */
#include "helper_writers.h"

#include "cdlgtblbalance.h"
#include "cdlgtblener.h"
#include "ctblbranches.h"
#include "ctblnodes.h"
#include "helper_app.h"
#include "listpick.h"
#include "netgen.h"
#include "nettables.h"
#include "vocabulary.h"
#include "tablecells.h"
#include "tablegrid.h"
#include "tablestore.h"
#include "velmor.h"

#include <QAbstractButton>
#include <QHash>
#include <QMap>
#include <QRandomGenerator>
#include <QSet>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QtTest>

// Hands the box to the recorder first, so that its text is on record, and then answers by the text
// with what the run has chosen. Conflict and clash questions are counted as well, because a save
// is checked on whether they were asked at all.
int WriterSeam::box(const Dialogs::Box& b)
{
    DialogRecorder::box(b);
    if (b.text == QStringLiteral("Сохранить изменения?"))
        return saveAnswer;
    if (b.text == QStringLiteral("Удалить запись?"))
        return deleteAnswer;
    if (b.text.contains("изменен после того")) {
        ++conflicts;
        return conflictAnswer;
    }
    if (b.text.contains("появились строки с теми же данными")) {
        ++clashes;
        return clashAnswer;
    }
    // Other questions get Yes where the box offers it, so that a save goes on to its write; plain
    // notices get Ok.
    return b.buttons & Dialogs::Yes ? Dialogs::Yes : Dialogs::Ok;
}

namespace {

using Row = QStringList;
using Cells = QMap<int, QString>;

// Which row of the file, or which row added, a grid row stands for; kept
// on the row's first item (it travels with the row when sorted) without a
// word to the grid, so that the grid takes it for none of the user's.
constexpr int IdentRole = Qt::UserRole + 500;

// A row the window added: its name tells it, its number is what it holds
// now; numbered: the number the window gave it. While it holds that number
// the window counts it its own numbering, typed over and back or not.
struct Added {
    // The bare tag; the grid row carries it as "a:" plus this text, and the name cell starts out
    // with the same text.
    QString tag;
    QString key;
    QString numbered;
    // What was set in the row by column, the name included. A typed key goes into key and not in
    // here.
    Cells cells;
};

// A window as the model has it: the rows last read or taken in (by key,
// whole rows), and its user's changes by the row's key as read.
struct Model {
    // A row changed here stays in base after the file has lost it, since the save still needs the
    // values it was changed from.
    QMap<QString, Row> base;
    QMap<QString, Cells> cells;
    QMap<QString, QString> rekey; // key as read -> key typed
    QSet<QString> deleted;
    QList<Added> added;

    // Deleted rows do not count as changed; callers look at deleted apart. value() leaves no empty
    // entry behind for a key that was never changed.
    bool changed(const QString& k) const
    {
        return !cells.value(k).isEmpty() || rekey.contains(k);
    }
    void clear()
    {
        cells.clear();
        rekey.clear();
        deleted.clear();
        added.clear();
    }
};

struct Side {
    // Points into the WritersRun the Run was given, as m_run does, so that object has to outlive
    // the run.
    const WriterSide* def = nullptr;
    QPointer<QWidget> w;
    // A plain pointer, unlike w: it does not turn null when the window is destroyed.
    TableGrid* g = nullptr;
    Model m;
    QString name;
};

// A row of mine as the save hands it to the merge.
struct Mine {
    // "o:" plus the key as read for a row of the file, "a:" plus the tag for an added one. Both
    // prefixes are two characters long, which is what the mid(2) calls rely on.
    QString ident;
    Row texts;
};

// Holds the random source, both sides and the tallies of one walk. Steps return an empty string
// when all is well and otherwise a text saying what differed, which ends the walk.
class Run {
public:
    Run(Velmor& main, WriterSeam& seam, const WritersRun& run, quint32 seed)
        : m_main(main), m_seam(seam), m_run(run), m_rand(seed), m_seed(seed)
    {
    }

    // Opens both windows, then takes the steps. The text returned names seed and step, so that a
    // failing walk can be started again with the same numbers.
    QString go(int steps)
    {
        m_sides[0].def = &m_run.a;
        m_sides[1].def = &m_run.b;
        m_sides[0].name = m_run.a.control;
        m_sides[1].name = m_run.b.control;
        // Read before either window opens, so both models start from the same rows.
        const QMap<QString, Row> f = file();
        for (Side& s : m_sides) {
            pressControl(m_main, s.def->control);
            s.w = s.def->window(m_main);
            if (!s.w || !showActive(s.w))
                return "window " + s.name + " did not open";
            s.g = s.def->grid(s.w);
            s.m.base = f;
        }
        for (m_step = 0; m_step < steps; ++m_step) {
            const int si = m_rand.bounded(2);
            Side& s = m_sides[si];
            Side& o = m_sides[1 - si];
            // The bands fall through when a side lacks an ability. With both flags set, 38 to 46
            // types a key, 47 to 54 adds, 55 to 62 removes and 63 to 77 saves; a side with neither
            // flag saves on the whole range from 38 to 77. Without another program, 82 and up only
            // checks the windows.
            const int pick = m_rand.bounded(100);
            QString fault;
            if (pick < 38)
                edit(s, o);
            else if (pick < 47 && s.def->editsKeys)
                editKey(s, -1);
            else if (pick < 55 && s.def->addsRows)
                add(s);
            else if (pick < 63 && s.def->addsRows)
                remove(s, o);
            else if (pick < 78)
                fault = save(s, o);
            else if (pick < 82)
                sort(s);
            else if (pick < 93 && m_run.otherProgram)
                fault = otherProgram();
            else
                fault = follow();
            m_seam.reset();
            if (!fault.isEmpty())
                return QString("seed %1, step %2 (%3): %4")
                    .arg(m_seed).arg(m_step).arg(s.name, fault);
        }
        qInfo("seed %u: %d steps; saves %d written, %d declined; conflict questions %d, clash "
              "questions %d, rows renumbered %d, refused %d; other program %d",
              m_seed, steps, m_n.written, m_n.declined, m_n.conflicts, m_n.clashes,
              m_n.renumbered, m_n.refused, m_n.other);
        return QString();
    }

private:
    // Told at the end of a walk, so that one that hardly met a conflict can be recognised. A
    // refused save counts as declined too, since neither writes the file.
    struct Counts {
        int written = 0, declined = 0, conflicts = 0, clashes = 0, renumbered = 0, refused = 0,
            other = 0;
    } m_n;

    // Brings a cell to the form in which two spellings of one value are equal. In a tick column ""
    // and "2" both become "0"; a key is trimmed and passed through nodeKey; other text stays as it
    // is, so "1" and "1.0" differ there.
    QString norm(int col, const QString& t) const
    {
        if (m_run.checkCols.contains(col))
            return t == QLatin1String("1") ? QStringLiteral("1") : QStringLiteral("0");
        if (col == m_run.keyCol)
            return nodeKey(t.trimmed());
        return t;
    }
    QString keyOf(const Row& r) const { return nodeKey(r.value(m_run.keyCol).trimmed()); }

    // The file by key, in a list for its order; a key twice is told in dup.
    QMap<QString, Row> file(QString* dup = nullptr, ShablonTable* rows = nullptr) const
    {
        // Of two rows with one key the later one stays in the map. dup is written only when that
        // happens, so a caller has to pass it in empty.
        QMap<QString, Row> out;
        const ShablonTable t = ReadShablonXML(m_run.table, m_run.attrs, m_run.rowElem);
        for (const Row& r : t) {
            const QString k = keyOf(r);
            if (out.contains(k) && dup)
                *dup = k;
            out.insert(k, r);
        }
        if (rows)
            *rows = t;
        return out;
    }

    // ---- rows of a grid by what they stand for

    QString ident(const Side& s, int r) const
    {
        // A row without a tag is taken for one read from the file whose key still stands as read.
        // That is why a row has to be tagged before its key is typed over.
        const QTableWidgetItem* it = s.g->table()->item(r, 0);
        const QString tag = it ? it->data(IdentRole).toString() : QString();
        return tag.isEmpty() ? "o:" + nodeKey(s.g->text(r, m_run.keyCol).trimmed()) : tag;
    }
    void setIdent(Side& s, int r, const QString& tag)
    {
        QTableWidgetItem* it = s.g->table()->item(r, 0);
        if (!it)
            return;
        // An item's setData reports through the table's model, so the model is what has to be
        // silenced; blocking the widget would not keep the change from being announced.
        const QSignalBlocker quiet(s.g->table()->model());
        it->setData(IdentRole, tag);
    }
    void clearIdents(Side& s)
    {
        // After a written save the tags name rows by what they were before it. A row read as 7 and
        // saved as 12 would still be "o:7"; without its tag it is found as "o:12", which is its
        // key in the new base.
        for (int r = 0; r < s.g->table()->rowCount(); ++r)
            if (QTableWidgetItem* it = s.g->table()->item(r, 0))
                if (it->data(IdentRole).isValid()) {
                    const QSignalBlocker quiet(s.g->table()->model());
                    it->setData(IdentRole, QVariant());
                }
    }
    // Null for a row of the file. The pointer leads into the list m.added and holds only until a
    // row is added to or taken from it.
    Added* addedOf(Side& s, const QString& id)
    {
        for (Added& a : s.m.added)
            if ("a:" + a.tag == id)
                return &a;
        return nullptr;
    }

    // The largest whole number used as a key anywhere the run knows of.
    int topKey() const
    {
        // Looks into the file, both models and both grids, so topKey() + 1 is used nowhere, not
        // even by a number typed or given but not saved yet. Keys that are no whole number are
        // passed over, and without any number the result is 0.
        int top = 0;
        const auto see = [&top](const QString& k) {
            bool ok = false;
            const int v = k.toInt(&ok);
            if (ok)
                top = qMax(top, v);
        };
        for (const QString& k : file().keys())
            see(k);
        for (const Side& s : m_sides) {
            for (const QString& k : s.m.base.keys())
                see(k);
            for (const QString& k : s.m.rekey)
                see(k);
            for (const Added& a : s.m.added)
                see(a.key);
            for (int r = 0; r < s.g->table()->rowCount(); ++r)
                see(nodeKey(s.g->text(r, m_run.keyCol)));
        }
        return top;
    }

    // ---- the user's steps

    // Rows the other window changed or deleted are chosen more often than
    // others: both sides on one row is where merges go wrong.
    int chooseRow(Side& s, const Side& o)
    {
        const int n = s.g->table()->rowCount();
        if (n == 0)
            return -1;
        // One draw in three aims at a row the other side changed, deleted or gave another key.
        // Such a row may no longer be shown here, for instance when it was deleted on this side
        // too; the choice then falls back to any row.
        if (m_rand.bounded(3) == 0) {
            QStringList keys = o.m.cells.keys();
            keys += o.m.deleted.values();
            keys += o.m.rekey.keys();
            if (!keys.isEmpty()) {
                const QString want = "o:" + keys[m_rand.bounded(keys.size())];
                for (int r = 0; r < n; ++r)
                    if (ident(s, r) == want)
                        return r;
            }
        }
        return m_rand.bounded(n);
    }

    void setCell(Side& s, int r, int col, const QString& v)
    {
        // Now and then typed into the cell's editor, as the user does.
        const bool typed = s.g->isNumberColumn(col) && m_rand.bounded(4) == 0
                           && typeIntoCell(s.g->table(), r, col, v);
        // Also taken when typing into the editor did not succeed, so the value is put in either
        // way and callers can record it in the model. The row number is good only up to this
        // write, as a sorted column may move the row.
        if (!typed)
            s.g->setText(r, col, v);
        QCoreApplication::processEvents();
    }

    void edit(Side& s, const Side& o)
    {
        const int r = chooseRow(s, o);
        if (r < 0)
            return;
        const QString id = ident(s, r);
        // Tagged before the write: afterwards the row may stand elsewhere, and a later change of
        // its key would hide which row it was read as.
        setIdent(s, r, id);
        const int col = s.def->editCols[m_rand.bounded(s.def->editCols.size())];
        QString v;
        // The name carries seed and step, so a text that reports a difference shows which step
        // wrote it. Numbers stay within 1 to 999, while the other program writes 1000 and up, so
        // those two never agree by chance.
        if (col == m_run.nameCol)
            v = QString("n%1_%2").arg(m_seed).arg(m_step);
        else if (m_run.checkCols.contains(col))
            v = s.g->text(r, col) == "1" ? "0" : "1";
        else
            v = QString::number(1 + m_rand.bounded(999));
        setCell(s, r, col, v);
        if (Added* a = addedOf(s, id)) {
            a->cells[col] = v;
            return;
        }
        const QString k = id.mid(2);
        // A cell set back to what was read is no change. With "5" read and "8" typed, typing "5"
        // again takes the entry out, and the save must then leave that cell to the file.
        if (s.m.base.contains(k) && norm(col, s.m.base[k].value(col)) == norm(col, v))
            s.m.cells[k].remove(col);
        else
            s.m.cells[k][col] = v;
        // The operator[] above makes an entry even where there is nothing to keep; an empty one
        // would leave the row among those chooseRow prefers.
        if (s.m.cells.value(k).isEmpty())
            s.m.cells.remove(k);
    }

    // A number typed into the key column of row r (or of a row chosen):
    // one deleted here, one another writer just added, a new one, or now
    // and then one another row holds.
    void editKey(Side& s, int r)
    {
        if (r < 0)
            r = chooseRow(s, s);
        if (r < 0)
            return;
        const QString id = ident(s, r);
        const QString now = nodeKey(s.g->text(r, m_run.keyCol));
        QStringList pool;
        // 35 in 100 take a key deleted here, 20 the key the other program added last, 35 one or
        // two above every known number, and the rest the key of a row shown.
        const int pick = m_rand.bounded(100);
        if (pick < 35)
            pool = s.m.deleted.values();
        else if (pick < 55 && !m_justAdded.isEmpty())
            pool << m_justAdded;
        else if (pick < 90)
            pool << QString::number(topKey() + 1 + m_rand.bounded(2));
        // Also the way out when the kind drawn has nothing to offer, such as a draw of 20 with no
        // row deleted. The row picked may be the very one being edited; the test for an unchanged
        // key then ends the step.
        if (pool.isEmpty())
            pool << nodeKey(s.g->text(m_rand.bounded(s.g->table()->rowCount()), m_run.keyCol));
        // A set hands out its values in no fixed order, so they are sorted to let the random
        // number alone decide which is taken.
        std::sort(pool.begin(), pool.end());
        const QString k = pool[m_rand.bounded(pool.size())];
        if (k.isEmpty() || k == now)
            return;
        setIdent(s, r, id);
        setCell(s, r, m_run.keyCol, k);
        if (Added* a = addedOf(s, id)) {
            a->key = k;
            return;
        }
        // rekey is filed under the key as read, however often the key is typed. 7 changed to 12
        // and then to 13 is one entry, 7 to 13, and typing 7 again removes it.
        const QString was = id.mid(2);
        if (k == was)
            s.m.rekey.remove(was);
        else
            s.m.rekey[was] = k;
    }

    // A header click: the rows in another order, the user's changes on them.
    void sort(Side& s)
    {
        // The model knows rows by key and not by place, so a sort changes nothing in it. A change
        // that ended up on another row shows at the next comparison.
        QList<int> cols = m_run.compared;
        cols << m_run.keyCol;
        clickHeader(s.g->table(), cols[m_rand.bounded(cols.size())]);
        QCoreApplication::processEvents();
    }

    void add(Side& s)
    {
        QTest::mouseClick(s.w->findChild<QAbstractButton*>("AddButton"), Qt::LeftButton);
        QTableWidget* t = s.g->table();
        // The add is expected to leave the new row current; that is how the row and the number the
        // window gave it are found.
        const int r = t->currentRow();
        if (r < 0)
            return;
        Added a;
        a.tag = QString("a%1_%2").arg(m_seed).arg(m_step);
        a.key = nodeKey(s.g->text(r, m_run.keyCol));
        a.numbered = a.key;
        // Tagged while r is still known to be the new row, since writing the name can move it when
        // the table is sorted by that column.
        setIdent(s, r, "a:" + a.tag);
        s.g->setText(r, m_run.nameCol, a.tag);
        a.cells[m_run.nameCol] = a.tag;
        s.m.added << a;
        QCoreApplication::processEvents();
        if (s.def->editsKeys && m_rand.bounded(3) == 0)
            editKey(s, t->row(t->item(r, 0)));
    }

    void remove(Side& s, const Side& o)
    {
        const int r = chooseRow(s, o);
        if (r < 0)
            return;
        const QString id = ident(s, r);
        // One deletion in six is answered No; the model then stays as it is and the row must still
        // be shown.
        m_seam.deleteAnswer = m_rand.bounded(6) == 0 ? Dialogs::No : Dialogs::Yes;
        // The window deletes its current row, so the chosen row has to be made current before the
        // click.
        s.g->table()->setCurrentCell(r, m_run.nameCol);
        QTest::mouseClick(s.w->findChild<QAbstractButton*>("DelButton"), Qt::LeftButton);
        QCoreApplication::processEvents();
        if (m_seam.deleteAnswer != Dialogs::Yes)
            return;
        // A row that was never in the file leaves no trace: it goes from the model and is not
        // counted as deleted, so a save has nothing to take out for it.
        if (addedOf(s, id)) {
            for (int i = 0; i < s.m.added.size(); ++i)
                if ("a:" + s.m.added[i].tag == id)
                    s.m.added.removeAt(i--);
            return;
        }
        const QString k = id.mid(2);
        // A deleted row counts as deleted only, so its cell changes and typed key go. Its base row
        // stays, for the save to tell whether the file's row was changed after it was read.
        s.m.cells.remove(k);
        s.m.rekey.remove(k);
        s.m.deleted.insert(k);
    }

    // Another program puts a row into the file, changes one or takes one
    // away; both windows take the file in.
    QString otherProgram()
    {
        ShablonTable rows;
        const QMap<QString, Row> f = file(nullptr, &rows);
        // Leaves tables of fewer than three rows alone, so that taking a row away here still
        // leaves at least two.
        if (rows.size() < 3)
            return QString();
        // 45 in 100 add a row, 35 change one and 20 take one away.
        const int pick = m_rand.bounded(100);
        const QString name = QString("x%1_%2").arg(m_seed).arg(m_step);
        QSet<QString> held; // keys some window holds as read
        for (const Side& s : m_sides)
            for (const QString& k : s.m.base.keys())
                held.insert(k);
        if (pick < 45) {
            QString k;
            // The number a window gave a row it has not saved, or one
            // typed there: the clash its save must settle.
            QStringList mineNew;
            for (const Side& s : m_sides) {
                for (const Added& a : s.m.added)
                    mineNew << a.key;
                for (const QString& t : s.m.rekey)
                    mineNew << t;
            }
            std::sort(mineNew.begin(), mineNew.end());
            // Half the time the new row takes a key that waits unsaved in a window. If a window
            // gave its new row 15 and this program writes a 15 first, that window's save has to
            // renumber its row or ask.
            if (!mineNew.isEmpty() && m_rand.bounded(2))
                k = mineNew[m_rand.bounded(mineNew.size())];
            // A key some window still holds as read is not used again even when the file has lost
            // it: the model goes by key and would take the new row for the old one.
            if (k.isEmpty() || f.contains(k) || held.contains(k))
                k = QString::number(topKey() + 1);
            // A copy of an existing row with key and name replaced, so the other cells hold values
            // the table already has.
            Row r = rows[m_rand.bounded(rows.size())];
            r[m_run.keyCol] = k;
            r[m_run.nameCol] = name;
            rows << r;
            m_justAdded = k;
        } else {
            // Rows a window changed or deleted, more often than others.
            QStringList keys;
            for (const Side& s : m_sides) {
                keys += s.m.cells.keys();
                keys += s.m.deleted.values();
                keys += s.m.rekey.keys();
            }
            std::sort(keys.begin(), keys.end());
            QString k;
            if (!keys.isEmpty() && m_rand.bounded(2))
                k = keys[m_rand.bounded(keys.size())];
            // A key drawn from the models may be gone from the file already; one of the file's own
            // keys then takes its place.
            if (!f.contains(k))
                k = keyOf(rows[m_rand.bounded(rows.size())]);
            for (int i = 0; i < rows.size(); ++i) {
                if (keyOf(rows[i]) != k)
                    continue;
                if (pick < 80) {
                    rows[i][m_run.nameCol] = name;
                    if (m_rand.bounded(2) && m_run.compared.size() > 1) {
                        const int c = m_run.compared[m_rand.bounded(m_run.compared.size())];
                        if (c != m_run.nameCol)
                            rows[i][c] = m_run.checkCols.contains(c)
                                             ? (rows[i][c] == "1" ? "0" : "1")
                                             : QString::number(1000 + m_step);
                    }
                } else {
                    rows.removeAt(i);
                }
                // Ends the loop on the first match, which also keeps it from going on with places
                // that removeAt has shifted.
                break;
            }
        }
        ++m_n.other;
        if (!saveShablonXML(m_run.table, m_run.attrs, m_run.rowElem, m_run.rootElem, rows))
            return "the other program could not write";
        // The grids take the write in while events run. The file is then read again and given to
        // both models, so grids and models are compared over the same stored texts.
        QCoreApplication::processEvents();
        const QMap<QString, Row> now = file();
        for (Side& s : m_sides)
            takeIn(s, now);
        for (Side& s : m_sides) {
            const QString fault = shows(s, now);
            if (!fault.isEmpty())
                return s.name + " after the other program wrote: " + fault;
        }
        return QString();
    }

    QString follow()
    {
        // A step without any action: after a short wait both windows must still show the file with
        // their own changes on it. It brings to light what earlier edits, sorts and deletions did
        // wrong without a save.
        QTest::qWait(5);
        const QMap<QString, Row> f = file();
        for (Side& s : m_sides) {
            const QString fault = shows(s, f);
            if (!fault.isEmpty())
                return s.name + ": " + fault;
        }
        return QString();
    }

    // ---- the model

    // A write by others, as the window takes it in: rows the user left
    // take the file's; a cell changed on both sides keeps the user's value
    // and what it was changed from; a row deleted here keeps what it was
    // deleted as; a row changed here and gone there stays.
    void takeIn(Side& s, const QMap<QString, Row>& f) const
    {
        Model& m = s.m;
        // A copy of the keys, because the loop removes rows from base while it runs.
        const QStringList keys = m.base.keys();
        for (const QString& k : keys) {
            if (m.deleted.contains(k)) {
                // Deleted on both sides: nothing is left to save or to ask about, so the row is
                // forgotten. While the file still has it, base keeps the old texts, and a
                // difference from them raises the question at the save.
                if (!f.contains(k)) {
                    m.deleted.remove(k);
                    m.base.remove(k);
                }
                continue;
            }
            if (!m.changed(k)) {
                if (f.contains(k))
                    m.base[k] = f[k];
                else
                    m.base.remove(k);
                continue;
            }
            if (!f.contains(k))
                continue;
            Row& b = m.base[k];
            const Row& theirs = f[k];
            // Makes an entry even for a row that only has another key; the check after the loop
            // removes it again if it stays empty.
            Cells& own = m.cells[k];
            for (int c = 0; c < m_run.attrs.size(); ++c) {
                const QString t = theirs.value(c);
                if (t == b.value(c))
                    continue;
                // With "5" read and "8" typed here, a file now holding "8" makes base "8" and ends
                // the change. A file holding "9" leaves base at "5" and the change at "8", so the
                // save finds a conflict.
                if (!own.contains(c)) {
                    b[c] = t;
                } else if (norm(c, own[c]) == norm(c, t)) {
                    b[c] = t;
                    own.remove(c);
                }
            }
            if (own.isEmpty())
                m.cells.remove(k);
        }
        // Rows new in the file join base. A row deleted here is still in base while the file has
        // it, so this does not bring it back.
        for (auto it = f.constBegin(); it != f.constEnd(); ++it)
            if (!m.base.contains(it.key()))
                m.base.insert(it.key(), it.value());
    }

    // The defaults describe a save that asked nothing further and wrote nothing, which is the
    // outcome when the first question is answered No.
    struct Expect {
        bool conflictBox = false;
        bool clashBox = false;
        bool written = false;
        bool refused = false; // a key would stand twice
        // Each as "old -> new", the very text the window's box has to contain.
        QStringList renumbered;
        QList<Row> rows; // what the file holds, in no particular order
        QSet<int> fromMine; // rows of rows that are a row of mine whole
    };

    // What a save of s does with these answers to the file f, given the
    // rows it holds.
    Expect expect(const Side& s, const ShablonTable& fRows, const QList<Mine>& mine, int saveQ,
                  int ans1, int ans2) const
    {
        // Follows the order of the questions: whether to save, then conflicts, then clashes of
        // keys. A Cancel returns at once with the boxes noted so far, so a cancelled conflict
        // question also means that no clash question is expected.
        Expect e;
        if (saveQ != Dialogs::Yes)
            return e;
        const Model& m = s.m;
        const int kc = m_run.keyCol;
        QMap<QString, int> at; // key -> file row
        for (int i = 0; i < fRows.size(); ++i)
            at.insert(keyOf(fRows[i]), i);
        // A key the file does not hold would give row 0 here, so its presence in at is settled
        // before each call.
        const auto fileRow = [&](const QString& k) { return fRows[at.value(k)]; };

        // Conflicts.
        QSet<QPair<QString, int>> cellConflict;
        bool anyConflict = false;
        for (const Mine& r : mine) {
            if (!r.ident.startsWith("o:"))
                continue;
            const QString k = r.ident.mid(2);
            if (!m.changed(k))
                continue;
            if (!at.contains(k)) {
                anyConflict = true; // changed here, gone there
                continue;
            }
            const Cells own = m.cells.value(k);
            for (auto c = own.constBegin(); c != own.constEnd(); ++c) {
                const QString fc = fileRow(k).value(c.key());
                const QString w = m.base.value(k).value(c.key());
                // A conflict needs a file cell that moved from what was read and does not agree
                // with mine. For "5" read and "8" typed, a file cell of "9" is one; "8" and "5"
                // are not.
                if (fc != w && norm(c.key(), fc) != norm(c.key(), *c)) {
                    cellConflict.insert({k, c.key()});
                    anyConflict = true;
                }
            }
        }
        // A deletion is in conflict as soon as one cell of the file's row differs from the row as
        // it was read.
        for (const QString& k : m.deleted)
            if (at.contains(k) && fileRow(k) != m.base.value(k))
                anyConflict = true;
        e.conflictBox = anyConflict;
        if (anyConflict && ans1 == Dialogs::Cancel)
            return e;
        // Yes lets this window's side win and No the file's, in the cells and rows in conflict.
        // Changes that met no conflict are written either way.
        const bool mineWins = !anyConflict || ans1 == Dialogs::Yes;

        // Rows written under a key they were not read with, against the
        // file's rows staying, by the key each holds once merged.
        const auto deletedGoes = [&](const QString& k) {
            // After No a deletion still goes through where the file's row is as it was read.
            return mineWins || fileRow(k) == m.base.value(k);
        };
        QMap<QString, QList<int>> staysByKey;
        for (int i = 0; i < fRows.size(); ++i) {
            const QString k = keyOf(fRows[i]);
            if (m.deleted.contains(k) && deletedGoes(k))
                continue;
            // Filed under the key it will have: a row read as 7 and typed over to 12 counts under
            // 12, which leaves 7 free for another row of this save.
            staysByKey[m.rekey.value(k, k)] << i;
        }
        enum Kind { None, Ask, Renumber };
        // Both run parallel to mine: how row i clashes, and the file row it clashes with, or -1.
        // Renumber is settled without a question; Ask raises one for the whole save.
        QVector<int> clashKind(mine.size(), None), clashFile(mine.size(), -1);
        // A file row is matched with one row of mine at most. A second row of mine with the same
        // key may find nothing left to clash with, and then shows in the last pass as a key
        // standing twice.
        QSet<int> claimed;
        bool ask = false;
        for (int i = 0; i < mine.size(); ++i) {
            const Mine& r = mine[i];
            QString key;
            int own = -1;
            bool numbered = false;
            if (r.ident.startsWith("a:")) {
                for (const Added& a : m.added)
                    if ("a:" + a.tag == r.ident) {
                        key = a.key;
                        numbered = !a.numbered.isEmpty() && a.numbered == a.key;
                    }
            } else {
                const QString k = r.ident.mid(2);
                if (!m.rekey.contains(k))
                    continue;
                key = m.rekey[k];
                // The row's own place in the file already counts under the typed key, so it must
                // not be taken for a clash with itself; -1 when the file has lost the row.
                own = at.value(k, -1);
            }
            if (key.isEmpty())
                continue;
            for (int g : staysByKey.value(key)) {
                if (g == own || claimed.contains(g))
                    continue;
                claimed.insert(g);
                clashKind[i] = numbered ? Renumber : Ask;
                clashFile[i] = g;
                // One row that needs asking is enough for the question; rows that are only
                // renumbered do not raise it.
                ask = ask || !numbered;
                break;
            }
        }
        e.clashBox = ask;
        if (ask && ans2 == Dialogs::Cancel)
            return e;
        const bool mineOver = !ask || ans2 == Dialogs::Yes;

        // The rows written.
        ShablonTable out = fRows;
        QSet<int> drop;
        QSet<int> whole; // rows of out taken whole from mine
        // Places are only marked here and skipped in the last pass, so the file row numbers in at
        // and clashFile stay valid while out is built.
        for (const QString& k : m.deleted)
            if (at.contains(k) && deletedGoes(k))
                drop.insert(at[k]);
        for (int i = 0; i < mine.size(); ++i) {
            const Mine& r = mine[i];
            if (!r.ident.startsWith("o:"))
                continue;
            const QString k = r.ident.mid(2);
            if (!m.changed(k) || !at.contains(k))
                continue;
            Row& row = out[at[k]];
            const Cells own = m.cells.value(k);
            // Only cells changed here are put onto the file's row, so changes others made in its
            // other cells survive. A cell in conflict is left to the file after No.
            for (auto c = own.constBegin(); c != own.constEnd(); ++c)
                if (mineWins || !cellConflict.contains({k, c.key()}))
                    row[c.key()] = r.texts.value(c.key());
            // When the clash is settled for the file, the row stays there under its old key; its
            // other changed cells are written all the same.
            const bool keepsFile = clashKind[i] == Ask && !mineOver;
            if (m.rekey.contains(k) && !keepsFile)
                row[kc] = r.texts.value(kc);
        }
        for (int i = 0; i < mine.size(); ++i) {
            if (clashKind[i] != Ask || !mineOver)
                continue;
            // After Yes my row takes the place of the file's row whole.
            out[clashFile[i]] = mine[i].texts;
            drop.remove(clashFile[i]);
            whole.insert(clashFile[i]);
            if (mine[i].ident.startsWith("o:")) {
                const int own = at.value(mine[i].ident.mid(2), -1);
                // The row has moved to the place it clashed with, so its old place goes. With 7
                // typed over to 12, row 12 now holds my row, and keeping row 7 would write that
                // row twice.
                if (own >= 0 && own != clashFile[i])
                    drop.insert(own);
            }
        }
        int top = -1;
        for (int i = 0; i < mine.size(); ++i) {
            const Mine& r = mine[i];
            const bool added = r.ident.startsWith("a:");
            const QString k = r.ident.mid(2);
            // Changed here and gone from the file is a conflict by itself, so such a row returns
            // only when that question was answered Yes.
            const bool kept = !added && !at.contains(k) && m.changed(k) && mineWins;
            if (!added && !kept)
                continue;
            // Either written already over the row it clashed with, or given up after No; it must
            // not be added a second time.
            if (clashKind[i] == Ask)
                continue;
            Row row = r.texts;
            if (clashKind[i] == Renumber) {
                // Counted only at the first renumbering and then carried on. It takes in the file
                // rows this save drops and all rows of mine: with 15 as the largest, the first
                // clashing row becomes 16 and the next 17.
                if (top < 0) {
                    top = 0;
                    const auto see = [&top, kc](const Row& x) {
                        int v = 0;
                        if (wholeCell(x.value(kc), v) == CellNumber::Number)
                            top = qMax(top, v);
                    };
                    for (const Row& x : fRows)
                        see(x);
                    for (const Mine& x : mine)
                        see(x.texts);
                }
                e.renumbered << keyOf(row) + " -> " + QString::number(++top);
                row[kc] = QString::number(top);
            }
            whole.insert(out.size());
            out << row;
        }
        QSet<QString> keys;
        for (int i = 0; i < out.size(); ++i) {
            if (drop.contains(i))
                continue;
            // The last check over what would be written: one key standing twice refuses the whole
            // save, not just the row.
            const QString k = keyOf(out[i]);
            if (keys.contains(k))
                e.refused = true;
            keys.insert(k);
            // Noted before the row is appended, so this is its place in e.rows; that differs from
            // its place in out once rows were dropped.
            if (whole.contains(i))
                e.fromMine.insert(e.rows.size());
            e.rows << out[i];
        }
        e.written = !e.refused;
        return e;
    }

    QString save(Side& s, Side& o)
    {
        // Yes and No come up twice in five draws each, Cancel once.
        static const int answers[] = {Dialogs::Yes, Dialogs::Yes, Dialogs::No, Dialogs::No,
                                      Dialogs::Cancel};
        m_seam.saveAnswer = m_rand.bounded(10) == 0 ? Dialogs::No : Dialogs::Yes;
        m_seam.conflictAnswer = answers[m_rand.bounded(5)];
        m_seam.clashAnswer = answers[m_rand.bounded(5)];
        ShablonTable fRows;
        QString dup;
        const QMap<QString, Row> before = file(&dup, &fRows);
        // The model finds rows by key, so a file with a key twice could not be judged and ends the
        // walk here.
        if (!dup.isEmpty())
            return "key " + dup + " twice in the file before the save";
        QList<Mine> mine;
        // Taken before the click, because the save may renumber rows and show the table anew; what
        // it was given could not be read from the grid afterwards.
        for (int r = 0; r < s.g->table()->rowCount(); ++r)
            mine << Mine{ident(s, r), s.g->rowTexts(r)};
        const Expect e = expect(s, fRows, mine, m_seam.saveAnswer, m_seam.conflictAnswer,
                                m_seam.clashAnswer);
        // Leaves only the boxes of this click to count and quote. The three answers are already
        // set and have to outlive the reset.
        m_seam.reset();
        QTest::mouseClick(s.w->findChild<QAbstractButton*>("SaveButton"), Qt::LeftButton);
        QTest::qWait(5);
        const QString said = m_seam.texts().join(" | ").replace('\n', ' ');
        const QString answered = QString(" (answers %1/%2/%3, boxes: %4)")
                                     .arg(m_seam.saveAnswer).arg(m_seam.conflictAnswer)
                                     .arg(m_seam.clashAnswer).arg(said);
        if ((m_seam.conflicts > 0) != e.conflictBox)
            return QString("conflict question %1 expected").arg(e.conflictBox ? "" : "not")
                   + answered;
        if ((m_seam.clashes > 0) != e.clashBox)
            return QString("clash question %1 expected").arg(e.clashBox ? "" : "not")
                   + answered;
        m_n.conflicts += e.conflictBox;
        m_n.clashes += e.clashBox;
        m_n.renumbered += e.renumbered.size();
        m_n.refused += e.refused;
        ++(e.written ? m_n.written : m_n.declined);
        ShablonTable aRows;
        const QMap<QString, Row> after = file(&dup, &aRows);
        if (!dup.isEmpty())
            return "key " + dup + " written twice" + answered;
        if (!e.written) {
            // Compares all rows in file order, so even a write of the same rows in another order
            // counts as a change.
            if (aRows != fRows)
                return "a save that should write nothing changed the file" + answered;
            if (said.contains("Данные сохранены"))
                return "\"Данные сохранены\" over a save that wrote nothing" + answered;
            // A refusal has to be said, and a save the user declined must not look like one.
            if (e.refused != said.contains("Данные не сохранены"))
                return QString("the refusal of a key twice %1 expected")
                           .arg(e.refused ? "" : "not") + answered;
        } else {
            if (s.def->announces != said.contains("Данные сохранены"))
                return "\"Данные сохранены\" expected" + answered;
            const QString f = compare(e, after, before, s, mine);
            if (!f.isEmpty())
                return f + answered;
            // The user has to learn the new number of each row that got one, so every "old -> new"
            // pair must stand in a box.
            for (const QString& r : e.renumbered)
                if (!said.contains(r))
                    return "the box does not name " + r + answered;
            if (e.renumbered.isEmpty() && said.contains("следующими свободными номерами"))
                return "renumbered unexpectedly" + answered;
            // The saved side starts afresh from the file as read back, and its tags go with the
            // old base. The other side keeps its changes and takes the write in as from any other
            // writer. After a save that wrote nothing, both models stay as they are.
            s.m.clear();
            s.m.base = after;
            clearIdents(s);
            takeIn(o, after);
        }
        QCoreApplication::processEvents();
        for (Side& w : m_sides) {
            const QString f = shows(w, after);
            if (!f.isEmpty())
                return w.name + " after the save: " + f + answered;
        }
        return QString();
    }

    // The file after a save against what the model expects.
    QString compare(const Expect& e, const QMap<QString, Row>& after,
                    const QMap<QString, Row>& before, const Side& s,
                    const QList<Mine>& mine) const
    {
        // A choice or tick cell the user left is still written as the
        // window shows the file's text (a text none of its items has) on
        // the rows the window writes: the table windows' own mending,
        // tolerated here until it is done. A cell the window fills itself
        // (a meter "не задан") is written as shown.
        QHash<QString, Row> shownMine;
        // By the key the window showed before the save, so a row that was renumbered is not found
        // here under its new number.
        for (const Mine& r : mine)
            shownMine.insert(keyOf(r.texts), r.texts);
        // A row kept whole keeps the text read in a choice or tick cell
        // its user left, which shows as the entry the model expects.
        const auto asShown = [&](const QString& k, int c, const QString& written,
                                 const QString& expected) {
            const bool choice = s.g->isChoiceColumn(c) || s.g->isCheckColumn(c);
            if (choice && s.g->shownValue(c, written) == s.g->shownValue(c, expected))
                return true;
            // Only the exact text the window showed is let through; any third text in the cell is
            // still reported.
            return (choice || s.def->filledCols.contains(c))
                   && shownMine.contains(k)
                   && shownMine[k].value(c) == written;
        };
        QMap<QString, Row> want;
        QSet<QString> whole;
        for (int i = 0; i < e.rows.size(); ++i) {
            want.insert(keyOf(e.rows[i]), e.rows[i]);
            if (e.fromMine.contains(i))
                whole.insert(keyOf(e.rows[i]));
        }
        // Looks first for rows nobody accounts for, then for rows lost and cells that differ. The
        // order of rows in the file is not judged.
        for (auto it = after.constBegin(); it != after.constEnd(); ++it)
            if (!want.contains(it.key()))
                return "row " + it.key() + " \"" + it->value(m_run.nameCol)
                       + "\" written, neither the file's nor this window's";
        for (auto it = want.constBegin(); it != want.constEnd(); ++it) {
            const QString& k = it.key();
            if (!after.contains(k))
                return "row " + k + " \"" + it->value(m_run.nameCol) + "\" lost (it was "
                       + (before.contains(k) ? "in the file" : "this window's") + ")";
            const Row& a = after[k];
            for (int c = 0; c < m_run.attrs.size(); ++c) {
                // A row taken whole from the window is compared by value, since its texts come
                // from the grid. In a row that was only merged, the cells must match letter for
                // letter, so that a cell nobody touched stays as the file had it.
                const bool same = (whole.contains(k) ? norm(c, a.value(c)) == norm(c, it->value(c))
                                                     : a.value(c) == it->value(c))
                                  || asShown(k, c, a.value(c), it->value(c));
                if (!same)
                    return QString("row %1, column %2: \"%3\" written, \"%4\" expected (the "
                                   "file had \"%5\")")
                        .arg(k, m_run.attrs.value(c), a.value(c), it->value(c),
                             before.value(k).value(c));
            }
        }
        return QString();
    }

    // The window shows the file with its own unsaved changes on it.
    QString shows(const Side& s, const QMap<QString, Row>& f) const
    {
        const Model& m = s.m;
        // Each row the model accounts for is taken out of this map; whatever is left at the end is
        // shown without a reason.
        QHash<QString, Row> byId;
        const int n = s.g->table()->rowCount();
        for (int r = 0; r < n; ++r) {
            const QString id = ident(s, r);
            if (byId.contains(id))
                return id + " shown twice";
            byId.insert(id, s.g->rowTexts(r));
        }
        // Only the key and the columns the run names are looked at here; a save compares all
        // columns of the file.
        QList<int> cols = m_run.compared;
        cols << m_run.keyCol;
        const auto check = [&](const QString& id, const Row& shown, const Row& fileRow,
                               const Cells& own, const QString& key) -> QString {
            for (int c : qAsConst(cols)) {
                // The key is judged by the typed one if there is one. Another cell must show the
                // user's change, or the file's text where there is none.
                const QString want = norm(c, c == m_run.keyCol ? key
                                            : own.contains(c) ? own.value(c)
                                                              : fileRow.value(c));
                if (norm(c, shown.value(c)) != want)
                    return QString("%1, column %2: shows \"%3\", expected \"%4\"")
                        .arg(id, m_run.attrs.value(c), shown.value(c), want);
            }
            return QString();
        };
        for (auto it = f.constBegin(); it != f.constEnd(); ++it) {
            const QString& k = it.key();
            const QString id = "o:" + k;
            if (m.deleted.contains(k)) {
                if (byId.contains(id))
                    return "row " + k + " deleted here is shown";
                continue;
            }
            if (!byId.contains(id))
                return "row " + k + " of the file is not shown";
            const QString fault = check(id, byId.take(id), *it, m.cells.value(k),
                                        m.rekey.value(k, k));
            if (!fault.isEmpty())
                return fault;
        }
        // Rows the file no longer has: those changed here must stay in view until a save settles
        // them, and cells left alone are compared with the row as it was read.
        for (auto it = m.base.constBegin(); it != m.base.constEnd(); ++it) {
            const QString& k = it.key();
            if (f.contains(k) || m.deleted.contains(k))
                continue;
            // Changed back to what was read after the file lost it: shown
            // until the next write is taken in, and no change to save.
            if (!m.changed(k)) {
                byId.remove("o:" + k);
                continue;
            }
            const QString id = "o:" + k;
            if (!byId.contains(id))
                return "row " + k + " changed here, gone from the file, is not shown";
            const QString fault = check(id, byId.take(id), *it, m.cells.value(k),
                                        m.rekey.value(k, k));
            if (!fault.isEmpty())
                return fault;
        }
        for (const Added& a : m.added) {
            const QString id = "a:" + a.tag;
            if (!byId.contains(id))
                return "row " + a.tag + " added here is not shown";
            // Compared with an empty row, so a new row has to come up with the compared columns
            // blank, or unticked, until something is entered there.
            const QString fault = check(id, byId.take(id), Row(), a.cells, a.key);
            if (!fault.isEmpty())
                return fault;
        }
        if (!byId.isEmpty())
            return byId.keys().first() + " shown, neither in the file nor this window's";
        return QString();
    }

    Velmor& m_main;
    WriterSeam& m_seam;
    const WritersRun& m_run;
    QRandomGenerator m_rand;
    quint32 m_seed;
    int m_step = 0;
    Side m_sides[2];
    QString m_justAdded; // a key the other program added last
};

} // namespace

// The main window must be shown already and the seam in place to answer its boxes. An empty result
// means that every step agreed with the model.
QString runWriters(Velmor& main, WriterSeam& seam, const WritersRun& run, quint32 seed, int steps)
{
    Run r(main, seam, run, seed);
    return r.go(steps);
}

QString runWritersCase(const WritersRun& run, int nodes, quint32 seed, int steps)
{
    // Directory, seam and main window are destroyed in reverse order, so the window goes first,
    // while its files and the answers to its boxes are still there.
    TestWorkDir wd;
    // Builds a generated network when nodes is above 0, from the same seed as the walk; otherwise
    // the demo data is copied in.
    if (!(nodes > 0 ? writeWorkDir(wd.path(), generateNetwork(nodes, seed)) : copyDemo(wd)))
        return "no working directory";
    WriterSeam seam;
    Velmor main;
    if (!showActive(&main))
        return "the main window did not show";
    return runWriters(main, seam, run, seed, steps);
}

// Sets the nodes window against the load window on one file. Only the nodes window adds, deletes
// and renumbers; the load window changes cells of the rows there are.
WritersRun nodeWriters()
{
    WritersRun run;
    run.table = "uzl";
    run.attrs = attrUzl;
    run.rowElem = "Node";
    run.rootElem = "Nodes";
    run.keyCol = UzlCol::number;
    run.nameCol = UzlCol::name;
    // Covers the columns either side edits. One left out would be changed during the walk without
    // the check of the windows looking at it.
    run.compared = {UzlCol::name, UzlCol::Pn, UzlCol::WPn};
    run.a.control = "EditNodes";
    run.a.window = [](Velmor& w) -> QWidget* { return w.m_pDlgTblNodes; };
    // The cast relies on being given the widget that window of the same side returned.
    run.a.grid = [](QWidget* w) { return static_cast<CDlgTblNodes*>(w)->grid(); };
    run.a.editCols = {UzlCol::name, UzlCol::Pn};
    run.a.addsRows = true;
    run.a.editsKeys = true;
    run.b.control = "Edit_Load";
    run.b.window = [](Velmor& w) -> QWidget* { return w.m_pDlgTblEner; };
    run.b.grid = [](QWidget* w) { return static_cast<CDlgTblEner*>(w)->grid(); };
    run.b.editCols = {UzlCol::WPn, UzlCol::name};
    // The window puts its own text into this column, so a save may write what is shown there even
    // though the user left it alone.
    run.b.filledCols = {UzlCol::Cnt};
    return run;
}

// Sets the branches window against the balance window. Neither side types keys, so a branch can
// clash only through the number a window gave a new row.
WritersRun branchWriters()
{
    WritersRun run;
    run.table = "vtv";
    run.attrs = attrVtv;
    run.rowElem = "Branch";
    run.rootElem = "Branches";
    run.keyCol = VtvCol::id;
    run.nameCol = VtvCol::name;
    // Here any text but "1" counts as unticked, and an edit flips the tick instead of writing a
    // number.
    run.checkCols = {VtvCol::Pot};
    run.compared = {VtvCol::name, VtvCol::R, VtvCol::Pot};
    run.a.control = "EditBranches";
    run.a.window = [](Velmor& w) -> QWidget* { return w.m_pDlgTblBranches; };
    run.a.grid = [](QWidget* w) { return static_cast<CDlgTblBranches*>(w)->grid(); };
    run.a.editCols = {VtvCol::name, VtvCol::R};
    run.a.addsRows = true;
    // A written save must then stay without "Данные сохранены"; the message appearing is reported
    // as a difference.
    run.a.announces = false;
    run.b.control = "BalansEn";
    run.b.window = [](Velmor& w) -> QWidget* { return w.m_pDlgTblBalance; };
    run.b.grid = [](QWidget* w) { return static_cast<CDlgTblBalance*>(w)->grid(); };
    run.b.editCols = {VtvCol::Pot, VtvCol::name};
    run.b.announces = false;
    return run;
}
