#include "helper_writers.h"

#include "listpick.h"
#include "tablecells.h"
#include "tablegrid.h"
#include "tablestore.h"
#include "velmor.h"

#include <QAbstractButton>
#include <QHash>
#include <QMap>
#include <QRandomGenerator>
#include <QSet>
#include <QTableWidget>
#include <QtTest>

int WriterSeam::box(const Dialogs::Box& b)
{
    DialogRecorder::box(b);
    if (b.text.contains("изменен после того")) {
        ++asked;
        return answer;
    }
    if (b.text.contains("появились строки с теми же данными")) {
        ++asked;
        return clash ? clash : answer;
    }
    return b.buttons & Dialogs::Yes ? Dialogs::Yes : Dialogs::Ok;
}

namespace {

// What one window changed since it last read or saved, by the row's key.
struct Own {
    QMap<QString, QMap<int, QString>> cells;
    QSet<QString> deleted;
    QSet<QString> added; // by the name typed into the new row
    void clear()
    {
        cells.clear();
        deleted.clear();
        added.clear();
    }
};

struct Side {
    const WriterSide* def = nullptr;
    QPointer<QWidget> w;
    TableGrid* g = nullptr;
    Own own;
    QString name;
};

class Run {
public:
    Run(Velmor& main, WriterSeam& seam, const WritersRun& run, quint32 seed)
        : m_main(main), m_seam(seam), m_run(run), m_rand(seed), m_seed(seed)
    {
    }

    QString go(int steps)
    {
        m_sides[0].def = &m_run.a;
        m_sides[1].def = &m_run.b;
        m_sides[0].name = m_run.a.control;
        m_sides[1].name = m_run.b.control;
        for (Side& s : m_sides) {
            pressControl(m_main, s.def->control);
            s.w = s.def->window(m_main);
            if (!s.w || !showActive(s.w))
                return "window " + s.name + " did not open";
            s.g = s.def->grid(s.w);
        }
        for (m_step = 0; m_step < steps; ++m_step) {
            Side& s = m_sides[m_rand.bounded(2)];
            const int pick = m_rand.bounded(100);
            QString fault;
            if (pick < 55)
                edit(s);
            else if (pick < 63 && s.def->addsRows)
                add(s);
            else if (pick < 68 && s.def->addsRows)
                remove(s);
            else if (pick < 86)
                fault = save(s);
            else if (pick < 90)
                sort(s);
            else
                fault = follow();
            m_seam.clear();
            if (!fault.isEmpty())
                return QString("seed %1, step %2 (%3): %4")
                    .arg(m_seed).arg(m_step).arg(s.name, fault);
        }
        return QString();
    }

private:
    QString norm(int col, const QString& t) const
    {
        if (m_run.checkCols.contains(col))
            return t == QLatin1String("1") ? QStringLiteral("1") : QStringLiteral("0");
        return t;
    }

    // The file by key; a key twice is told in dup.
    QMap<QString, QStringList> file(QString* dup = nullptr) const
    {
        QMap<QString, QStringList> out;
        for (const QStringList& r : ReadShablonXML(m_run.table, m_run.attrs, m_run.rowElem)) {
            const QString k = r.value(m_run.keyCol);
            if (out.contains(k) && dup)
                *dup = k;
            out.insert(k, r);
        }
        return out;
    }

    int randomRow(const Side& s)
    {
        const int n = s.g->table()->rowCount();
        for (int tries = 0; n > 0 && tries < 10; ++tries) {
            const int r = m_rand.bounded(n);
            if (!s.own.added.contains(s.g->text(r, m_run.nameCol)))
                return r;
        }
        return -1;
    }

    void edit(Side& s)
    {
        const int r = randomRow(s);
        if (r < 0)
            return;
        const QString key = s.g->text(r, m_run.keyCol);
        const int col = s.def->editCols[m_rand.bounded(s.def->editCols.size())];
        QString v;
        if (col == m_run.nameCol)
            v = QString("n%1_%2").arg(m_seed).arg(m_step);
        else if (m_run.checkCols.contains(col))
            v = s.g->text(r, col) == "1" ? "0" : "1";
        else
            v = QString::number(1 + m_rand.bounded(999));
        // Now and then typed into the cell's editor, as the user does.
        const bool typed = col != m_run.nameCol && !m_run.checkCols.contains(col)
                           && m_rand.bounded(4) == 0 && typeIntoCell(s.g->table(), r, col, v);
        if (!typed)
            s.g->setText(r, col, v);
        s.own.cells[key][col] = v;
        QCoreApplication::processEvents();
    }

    // A header click: the rows in another order, the user's changes on them.
    void sort(Side& s)
    {
        QList<int> cols = m_run.compared;
        cols << m_run.keyCol;
        clickHeader(s.g->table(), cols[m_rand.bounded(cols.size())]);
        QCoreApplication::processEvents();
    }

    void add(Side& s)
    {
        QTest::mouseClick(s.w->findChild<QAbstractButton*>("AddButton"), Qt::LeftButton);
        QTableWidget* t = s.g->table();
        const int r = t->currentRow();
        if (r < 0)
            return;
        const QString name = QString("a%1_%2").arg(m_seed).arg(m_step);
        s.g->setText(r, m_run.nameCol, name);
        s.own.added.insert(name);
        QCoreApplication::processEvents();
    }

    void remove(Side& s)
    {
        const int r = randomRow(s);
        if (r < 0)
            return;
        const QString key = s.g->text(r, m_run.keyCol);
        s.g->table()->setCurrentCell(r, m_run.keyCol);
        QTest::mouseClick(s.w->findChild<QAbstractButton*>("DelButton"), Qt::LeftButton);
        s.own.cells.remove(key);
        s.own.deleted.insert(key);
        QCoreApplication::processEvents();
    }

    QString follow()
    {
        QTest::qWait(5);
        for (Side& s : m_sides) {
            const QString f = shows(s, file());
            if (!f.isEmpty())
                return s.name + ": " + f;
        }
        return QString();
    }

    QString save(Side& s)
    {
        static const int answers[] = {Dialogs::Yes, Dialogs::Yes, Dialogs::Yes,
                                      Dialogs::No,  Dialogs::No,  Dialogs::Cancel};
        const int answer = answers[m_rand.bounded(6)];
        const QMap<QString, QStringList> before = file();
        m_seam.answer = answer;
        m_seam.asked = 0;
        m_seam.clear();
        QTest::mouseClick(s.w->findChild<QAbstractButton*>("SaveButton"), Qt::LeftButton);
        QTest::qWait(5);
        QString dup;
        const QMap<QString, QStringList> after = file(&dup);
        if (!dup.isEmpty())
            return "key " + dup + " written twice";
        const bool told = m_seam.texts().contains("Данные сохранены");
        if (m_seam.asked > 0 && answer == Dialogs::Cancel) {
            if (after != before)
                return "a cancelled save changed the file";
            if (told)
                return "\"Данные сохранены\" over a cancelled save";
        } else {
            if (!told && s.def->announces)
                return "the save did not write: " + m_seam.texts().join(" | ");
            for (auto it = after.constBegin(); it != after.constEnd(); ++it) {
                const QString& k = it.key();
                if (!before.contains(k)) {
                    if (!s.own.added.contains(it->value(m_run.nameCol)) && !s.own.cells.contains(k))
                        return "row " + k + " appeared from nowhere";
                    continue;
                }
                for (int c : m_run.compared) {
                    const QString a = norm(c, it->value(c));
                    if (a == norm(c, before[k].value(c)))
                        continue;
                    const auto own = s.own.cells.value(k);
                    if (own.contains(c) && norm(c, own.value(c)) == a)
                        continue;
                    return QString("row %1, column %2: \"%3\", neither the file's \"%4\" nor "
                                   "this window's")
                        .arg(k, m_run.attrs.value(c), a, before[k].value(c));
                }
            }
            for (auto it = before.constBegin(); it != before.constEnd(); ++it)
                if (!after.contains(it.key()) && !s.own.deleted.contains(it.key()))
                    return "row " + it.key() + " lost";
            if (m_seam.asked == 0 || answer == Dialogs::Yes) {
                for (auto it = s.own.cells.constBegin(); it != s.own.cells.constEnd(); ++it) {
                    if (!after.contains(it.key()))
                        return "row " + it.key() + " changed here is not written";
                    for (auto c = it->constBegin(); c != it->constEnd(); ++c)
                        if (norm(c.key(), after[it.key()].value(c.key())) != norm(c.key(), *c))
                            return QString("row %1, column %2: this window's \"%3\" not written")
                                .arg(it.key(), m_run.attrs.value(c.key()), *c);
                }
                for (const QString& k : qAsConst(s.own.deleted))
                    if (after.contains(k))
                        return "row " + k + " deleted here is still there";
                for (const QString& name : qAsConst(s.own.added)) {
                    bool found = false;
                    for (const QStringList& r : after)
                        found = found || r.value(m_run.nameCol) == name;
                    if (!found)
                        return "row " + name + " added here is not written";
                }
            }
            s.own.clear();
        }
        for (Side& w : m_sides) {
            const QString f = shows(w, after);
            if (!f.isEmpty())
                return w.name + " after the save: " + f;
        }
        return QString();
    }

    // The window shows the file with its own unsaved changes on it.
    QString shows(const Side& s, const QMap<QString, QStringList>& file) const
    {
        QHash<QString, QStringList> byKey;
        QSet<QString> names;
        const int n = s.g->table()->rowCount();
        for (int r = 0; r < n; ++r) {
            const QString name = s.g->text(r, m_run.nameCol);
            if (s.own.added.contains(name)) {
                names.insert(name);
                continue;
            }
            const QString k = s.g->text(r, m_run.keyCol);
            if (byKey.contains(k))
                return "row " + k + " shown twice";
            byKey.insert(k, s.g->rowTexts(r));
        }
        for (auto it = file.constBegin(); it != file.constEnd(); ++it) {
            const QString& k = it.key();
            if (s.own.deleted.contains(k)) {
                if (byKey.contains(k))
                    return "row " + k + " deleted here is shown";
                continue;
            }
            if (!byKey.contains(k))
                return "row " + k + " of the file is not shown";
            const QStringList shown = byKey.take(k);
            const auto own = s.own.cells.value(k);
            for (int c : m_run.compared) {
                const QString expected = norm(c, own.contains(c) ? own.value(c) : it->value(c));
                if (norm(c, shown.value(c)) != expected)
                    return QString("row %1, column %2: shows \"%3\", expected \"%4\"")
                        .arg(k, m_run.attrs.value(c), shown.value(c), expected);
            }
        }
        for (auto it = byKey.constBegin(); it != byKey.constEnd(); ++it)
            if (!s.own.cells.contains(it.key()))
                return "row " + it.key() + " shown, neither in the file nor changed here";
        for (const QString& name : s.own.added)
            if (!names.contains(name))
                return "row " + name + " added here is not shown";
        return QString();
    }

    Velmor& m_main;
    WriterSeam& m_seam;
    const WritersRun& m_run;
    QRandomGenerator m_rand;
    quint32 m_seed;
    int m_step = 0;
    Side m_sides[2];
};

} // namespace

QString runWriters(Velmor& main, WriterSeam& seam, const WritersRun& run, quint32 seed, int steps)
{
    Run r(main, seam, run, seed);
    return r.go(steps);
}
