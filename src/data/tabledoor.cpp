/*
 * Saves an edited table by a three-way merge of the rows as read (m_base), the rows held now and
 * the rows in the file. merge() settles which rows stand for the file, then mergeOnto() links the
 * three sides by row index, lists edits and conflicts, asks the user and builds m_merged. These
 * indexes point into m_base and the file's rows, so neither may change between match() and
 * apply(). The result waits in m_merged, with m_placeOfMine mapping held rows to it, until write()
 * or a table set stores it. written() then makes it the base of the next save.
 */
#include "tabledoor.h"

#include "dialogs.h"
#include "vocabulary.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

// Each question lists at most this many rows and gives the rest as a count, so 13 conflicts show
// as 10 lines and "и еще 3".
constexpr int MaxListedConflicts = 10;

// An empty result means the file could not be opened or read to its end. merge() tests m_stamp for
// emptiness before comparing, so that a failed read does not count as equal to a stamp that was
// never set.
QByteArray digestOf(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash h(QCryptographicHash::Sha1);
    if (!h.addData(&f))
        return QByteArray();
    return h.result();
}

// Every cell of a row, as one text.
QString wholeRow(const QStringList& r, int cols)
{
    // The 0x1f separator keeps the cell borders in the text: without it the cells "ab", "c" and
    // "a", "bc" would give the same string and match() would take two different rows for one.
    QStringList c;
    c.reserve(cols);
    for (int k = 0; k < cols; ++k)
        c << cell(r, k);
    return c.join(QChar(0x1f));
}

// Looks at the first cols cells alone, so a row with extra cells past the table's columns still
// counts as the same.
bool sameRow(const QStringList& a, const QStringList& b, int cols)
{
    for (int c = 0; c < cols; ++c)
        if (cell(a, c) != cell(b, c))
            return false;
    return true;
}

} // namespace

TableDoor::TableDoor(const TableSpec& spec, int keyCol) : m_spec(spec)
{
    setKeyColumn(keyCol);
}

TableDoor::TableDoor(const TableSpec& spec, const QVector<int>& keyCols)
    : m_spec(spec), m_keyCols(keyCols)
{
}

void TableDoor::setKeyColumn(int col)
{
    // Clearing first lets a negative column leave the list empty, which the merge steps read as a
    // table without a key.
    m_keyCols.clear();
    if (col >= 0)
        m_keyCols << col;
}

// Takes the digest without comparing the file to m_base, so call it only while the two are known
// to agree. If the file cannot be read the stamp stays empty and the next merge() reads the rows
// again.
void TableDoor::stampFile()
{
    m_stamp = digestOf(Velmor_PATH + m_spec.name + ".xml");
}

void TableDoor::written()
{
    // Since m_merged becomes the base, m_placeOfMine now also tells which base row each held row
    // is, in the form that the next merge() takes as origins.
    m_base = m_merged;
    stampFile();
}

// Cells are trimmed and passed through nodeKey() before they are compared, so spaces around a key
// do not make another row. Two columns holding "A" and "10" give "A", 0x1f, "10"; a single column
// gives its bare key with no separator.
QString TableDoor::keyOf(const QStringList& row) const
{
    if (m_keyCols.size() == 1)
        return nodeKey(cell(row, m_keyCols.first()).trimmed());
    QStringList parts;
    for (int c : m_keyCols)
        parts << nodeKey(cell(row, c).trimmed());
    return parts.join(QChar(0x1f));
}

// The place is used only when there is neither a namer nor a key, and is shown counted from one:
// index 0 reads as "строка 1".
QString TableDoor::defaultName(const QStringList& row, int place) const
{
    if (m_namer)
        return m_namer(row);
    if (!m_keyCols.isEmpty()) {
        QStringList parts;
        for (int c : m_keyCols)
            parts << cell(row, c).trimmed();
        return "строка \"" + parts.join("\", \"") + "\"";
    }
    return "строка " + QString::number(place + 1);
}

QString TableDoor::columnName(int col) const
{
    // value() gives an empty string past the end of the list, so a list of names shorter than the
    // columns falls back to the attribute name for the rest.
    const QString n = m_colNames.value(col);
    return n.isEmpty() ? m_spec.attrs.value(col) : n;
}

// A row deleted here has i = -1 and can be named only from the base. When no name function is
// given, a row that was read is named by its cells as read: one read under 5 and retyped as 7 is
// still called 5.
QString TableDoor::rowName(const std::function<QString(int)>& name, const ShablonTable& mine,
                           int i, int base) const
{
    if (i >= 0 && name)
        return name(i);
    if (base >= 0)
        return defaultName(m_base.value(base), base);
    return defaultName(mine.value(i), i);
}

QString TableDoor::renumberedText() const
{
    if (m_renumbered.isEmpty())
        return QString();
    QStringList keys = m_renumbered.keys();
    // The hash has no order of its own. Comparing lengths before text puts "9" ahead of "10",
    // where plain text order would do the reverse.
    std::sort(keys.begin(), keys.end(), [](const QString& a, const QString& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    QStringList lines;
    for (const QString& k : qAsConst(keys))
        lines << k + " -> " + m_renumbered.value(k);
    return "В файле " + m_spec.name + ".xml уже есть строки с номерами, которые здесь получили "
           "новые строки. Новые строки записаны под следующими свободными номерами:\n"
           + lines.join('\n');
}

TableDoor::Outcome TableDoor::merge(const ShablonTable& mine, const QVector<int>& origins,
                                    const std::function<QString(int)>& name)
{
    // Without a file there is nothing to keep: the rows held are the table.
    if (!QFile::exists(Velmor_PATH + m_spec.name + ".xml"))
        return replaceWhole(mine, Way::NoFile, origins);
    // The file as read or last written: its rows are the base.
    if (!m_stamp.isEmpty() && digestOf(Velmor_PATH + m_spec.name + ".xml") == m_stamp)
        return mergeOnto(m_base, mine, origins, name);
    TableRead status = TableRead::Ok;
    const ShablonTable now = ReadShablonXML(m_spec.name, m_spec.attrs, m_spec.rowElem, &status);
    // A true return from MsgBox ends the save as Declined. Any status other than Damaged goes on
    // to mergeOnto() with whatever rows were read, and that asks its own question when there are
    // none but the base and this side have some.
    if (status == TableRead::Damaged) {
        // Merging onto the part before the damage would drop the rest.
        if (MsgBox("Файл " + m_spec.name + ".xml поврежден. При сохранении он будет "
                   "заменен этими данными. Продолжить?",
                   QStringLiteral("Сохранение")))
            return Outcome::Declined;
        return replaceWhole(mine, Way::Damaged, origins);
    }
    return mergeOnto(now, mine, origins, name);
}

// The order of the steps matters: asRead() needs the origins that match() finds, and the later
// steps take its result instead of mine. After Declined, m_merged may hold an older merge or the
// refused one, so it must not be written.
TableDoor::Outcome TableDoor::mergeOnto(const ShablonTable& now, const ShablonTable& mine,
                                        const QVector<int>& origins,
                                        const std::function<QString(int)>& name)
{
    // Cleared before the first return, so that a declined save does not report the numbers of an
    // earlier one.
    m_renumbered.clear();
    // A file that holds none of the rows read (emptied, or another table
    // copied over it) was replaced: merging onto it would take the window's
    // rows for deleted there. Only the whole table goes over it.
    if (now.isEmpty() && !m_base.isEmpty() && !mine.isEmpty()) {
        if (MsgBox("Файл " + m_spec.name + ".xml не содержит строк этой таблицы: после того, "
                   "как эти данные были прочитаны, он был заменен или очищен. Записать в него "
                   "всю таблицу этого окна?",
                   QStringLiteral("Сохранение")))
            return Outcome::Declined;
        return replaceWhole(mine, Way::Emptied, origins);
    }
    m_way = Way::Merge;
    const Match m = match(now, mine, origins);
    const ShablonTable held = asRead(mine, m.org);
    Plan plan = findConflicts(now, held, m);
    Answers answers;
    if (!ask(now, held, m, plan, name, answers))
        return Outcome::Declined;
    apply(now, held, m, plan, answers);
    return refuseKeyTwice(now);
}

// Undoes what the window's display did to a cell. If the form turns "abc" into "other", a cell
// read as "abc" and held as "other" goes back to "abc" and raises no edit; held as "third", it
// stays a change. Rows without a base row are left as they are.
ShablonTable TableDoor::asRead(const ShablonTable& mine, const QVector<int>& org) const
{
    if (m_forms.isEmpty())
        return mine;
    ShablonTable out = mine;
    for (int i = 0; i < mine.size(); ++i) {
        const int b = org.value(i, -1);
        if (b < 0 || b >= m_base.size())
            continue;
        for (auto f = m_forms.constBegin(); f != m_forms.constEnd(); ++f) {
            const int c = f.key();
            const QString was = cell(m_base[b], c);
            const QString& held = mine[i].value(c);
            // The size test comes first because value() also answers for a missing cell, while
            // out[i][c] needs one that exists. The form is called only when the text differs from
            // what was read.
            if (c < mine[i].size() && held != was && held == f.value()(was))
                out[i][c] = was;
        }
    }
    return out;
}

TableDoor::Outcome TableDoor::refuseKeyTwice(const ShablonTable& before) const
{
    const QString twice = keyWrittenTwice(before);
    if (twice.isEmpty())
        return Outcome::Merged;
    Dialogs::warning("Данные не сохранены: в файле " + m_spec.name + ".xml оказались бы две "
                     "строки с одним номером (" + twice + "). Исправьте номера и сохраните "
                     "снова.",
                     QStringLiteral("Сохранение"));
    return Outcome::Declined;
}

// Returns the name of the offending row for the message, not its key. Nothing is checked unless
// the keys were declared unique and there is a key column.
QString TableDoor::keyWrittenTwice(const ShablonTable& before) const
{
    if (!m_unique || m_keyCols.isEmpty())
        return QString();
    // Rows whose key cells are all blank are left out, so several rows not yet numbered do not
    // count as one key written twice.
    const auto blank = [this](const QStringList& r) {
        for (int c : m_keyCols)
            if (!cell(r, c).trimmed().isEmpty())
                return false;
        return true;
    };
    QHash<QString, int> seen;
    seen.reserve(m_merged.size());
    QVector<QPair<QString, int>> twice;
    for (int i = 0; i < m_merged.size(); ++i) {
        const QStringList& r = m_merged[i];
        if (blank(r))
            continue;
        const QString k = keyOf(r);
        // Testing for exactly 2 records a key once even when three rows hold it, and keeps the
        // index of the second row to name it by.
        if (++seen[k] == 2)
            twice.append({k, i});
    }
    if (twice.isEmpty())
        return QString();
    // Keys held twice before are not this save's doing; counted only for
    // the keys written twice, the rare case.
    QHash<QString, int> counted;
    for (const auto& t : qAsConst(twice))
        counted.insert(t.first, 0);
    for (const QStringList& r : before) {
        const auto it = counted.find(keyOf(r));
        if (it != counted.end())
            ++*it;
    }
    // A key is refused when before held it once or not at all. If 7 stood twice in before, 7 twice
    // in m_merged passes; if it stood once, the save is refused. The place passed as 0 is never
    // shown, because there is a key here.
    for (const auto& t : qAsConst(twice))
        if (counted.value(t.first) < 2)
            return defaultName(m_merged[t.second], 0);
    return QString();
}

// ---------------------------------------------------------------- match

TableDoor::Match TableDoor::match(const ShablonTable& now, const ShablonTable& mine,
                                  const QVector<int>& origins) const
{
    // Two links are made: mine to base (org, with heldBy as its inverse), then base to file
    // (fileOf). A held row reaches its row in the file only through its base row.
    const int cols = m_spec.attrs.size();
    const int nBase = m_base.size();
    const bool keyed = !m_keyCols.isEmpty();
    Match m;

    // Which base row each of mine was read as.
    m.org = origins;
    // Origins of the wrong length are dropped as a whole and the rows are found by key. With no
    // key either, each held row counts as added and each base row as deleted, so a table told
    // apart by place needs origins from the caller.
    if (m.org.size() != mine.size()) {
        m.org.fill(-1, mine.size());
        if (keyed) {
            QHash<QString, QVector<int>> baseByKey;
            baseByKey.reserve(nBase);
            for (int b = 0; b < nBase; ++b)
                baseByKey[keyOf(m_base[b])].append(b);
            QHash<QString, int> seen;
            for (int i = 0; i < mine.size(); ++i) {
                const QString k = keyOf(mine[i]);
                const auto it = baseByKey.constFind(k);
                // n counts the earlier rows of this key. If base rows 2 and 5 both have key "7",
                // the first held "7" gets 2, the second gets 5, and a third stays -1 as added.
                const int n = seen[k]++;
                if (it != baseByKey.constEnd() && n < it->size())
                    m.org[i] = it->at(n);
            }
        }
    }
    m.heldBy.fill(-1, nBase);
    for (int i = 0; i < mine.size(); ++i) {
        const int b = m.org[i];
        // An origin out of range, or one that an earlier row already took, turns the row into an
        // added one. After this loop org and heldBy are exact inverses, and the later steps index
        // m_base with org without checking its upper bound.
        if (b < 0 || b >= nBase || m.heldBy[b] >= 0)
            m.org[i] = -1;
        else
            m.heldBy[b] = i;
    }

    m.fileOf.fill(Gone, nBase);
    // Compares the shared buffer, not the cells: it is the same when the caller passed m_base
    // itself, as merge() does for an unchanged file. Equal rows in another buffer take the longer
    // way below.
    if (now.constData() == m_base.constData()) {
        // The file holds the rows as read.
        for (int b = 0; b < nBase; ++b)
            m.fileOf[b] = b;
        return m;
    }
    // Rows of one key (all rows, without a key): a row left as read is
    // the file's row of the same cells; of the rest, the first pairs by
    // place when as many are left on both sides (the rows before it are
    // as read), the others cannot be told.
    QHash<QString, QVector<int>> baseByKey, nowByKey;
    baseByKey.reserve(nBase);
    nowByKey.reserve(now.size());
    for (int b = 0; b < nBase; ++b)
        baseByKey[keyed ? keyOf(m_base[b]) : QString()].append(b);
    for (int f = 0; f < now.size(); ++f)
        nowByKey[keyed ? keyOf(now[f]) : QString()].append(f);
    for (auto g = baseByKey.constBegin(); g != baseByKey.constEnd(); ++g) {
        const QVector<int>& B = g.value();
        const auto fit = nowByKey.constFind(g.key());
        if (fit == nowByKey.constEnd())
            continue; // all gone there
        const QVector<int>& F = fit.value();
        // One row on each side is the same row whatever its other cells hold; this is how a row
        // changed in the file is still recognised by its key.
        if (B.size() == 1 && F.size() == 1) {
            m.fileOf[B[0]] = F[0];
            continue;
        }
        QHash<QString, QVector<int>> fByCells;
        for (int f : F)
            fByCells[wholeRow(now[f], cols)].append(f);
        QHash<QString, int> used;
        QSet<int> taken;
        QVector<int> leftB;
        for (int b : B) {
            const QString w = wholeRow(m_base[b], cols);
            const auto it = fByCells.constFind(w);
            // n moves on only when a pair is made, so two identical base rows take two different
            // file rows and never the same one.
            int& n = used[w];
            if (it != fByCells.constEnd() && n < it->size()) {
                m.fileOf[b] = it->at(n++);
                taken.insert(m.fileOf[b]);
            } else {
                leftB << b;
            }
        }
        QVector<int> leftF;
        for (int f : F)
            if (!taken.contains(f))
                leftF << f;
        if (leftB.isEmpty() || leftF.isEmpty())
            continue; // the rest were deleted there, or added there
        // Say the base holds a, b, c under one key. If the file has a, b2, c2, then a pairs by its
        // cells, b takes b2 and c stays Unsure. If it has only a and b2, the counts differ and
        // both b and c stay Unsure.
        for (int k = 0; k < leftB.size(); ++k)
            m.fileOf[leftB[k]] = Unsure;
        if (leftB.size() == leftF.size())
            m.fileOf[leftB[0]] = leftF[0];
    }
    return m;
}

// ---------------------------------------------------------------- conflicts

TableDoor::Plan TableDoor::findConflicts(const ShablonTable& now, const ShablonTable& mine,
                                         const Match& m) const
{
    const int cols = m_spec.attrs.size();
    const int nBase = m_base.size();
    Plan p;
    p.gone.fill(0, mine.size());
    for (int i = 0; i < mine.size(); ++i) {
        const int b = m.org[i];
        if (b < 0) {
            // An added row gives no edit, since it has no row in the file to put one on; apply()
            // appends it later.
            p.unchanged = false;
            continue;
        }
        const QStringList& was = m_base[b];
        const int f = m.fileOf[b];
        bool changed = false;
        for (int c = 0; c < cols; ++c) {
            const QString& mc = mine[i].value(c);
            const QString w = cell(was, c);
            if (mc == w)
                continue;
            changed = true;
            // Without a row in the file there is nothing to compare cell by cell. Knowing that the
            // row changed is enough, and the tests after the loop sort out Gone and Unsure.
            if (f < 0)
                break;
            const QString fc = cell(now[f], c);
            if (fc == mc)
                continue;
            // With "10" as read and "12" here: a file that still has "10" gives a plain edit, "11"
            // gives an edit marked as a conflict, and "12" was passed over above because both
            // sides agree. Conflicting edits stay in the plan, and apply() skips them if the user
            // keeps the file's data.
            const bool clash = fc != w;
            p.edits.append({f, c, i, clash});
            if (clash)
                p.conflicts.append({Conflict::Cell, i, b, c});
        }
        // A row left alone here raises no question, so its deletion or change in the file simply
        // stands.
        if (!changed)
            continue;
        p.unchanged = false;
        if (f == Gone) {
            p.gone[i] = 1;
            p.conflicts.append({Conflict::Gone, i, b, -1});
        } else if (f == Unsure) {
            p.conflicts.append({Conflict::Unsure, i, b, -1});
        }
    }
    // Base rows that no held row claims were deleted here. One also gone from the file needs
    // nothing more. One the file still has as read is deleted silently, but one changed there is
    // put to the user.
    for (int b = 0; b < nBase; ++b) {
        if (m.heldBy[b] >= 0)
            continue;
        p.unchanged = false;
        const int f = m.fileOf[b];
        if (f == Gone)
            continue;
        if (f == Unsure) {
            p.conflicts.append({Conflict::Unsure, -1, b, -1});
        } else if (sameRow(now[f], m_base[b], cols)) {
            p.deletions.append(f);
        } else {
            p.deletedChanged.append(b);
            p.conflicts.append({Conflict::DeletedChanged, -1, b, -1});
        }
    }

    // Worked out as if this side wins the conflicts, because the answer is not known yet; ask()
    // repeats it after the other answer.
    p.clashes = findClashes(now, mine, m, true);
    return p;
}

// Works out the key each file row will hold after the merge, then looks up the new keys of this
// side among them. A file row is given to at most one held row, and a held row gets at most one
// clash.
QVector<TableDoor::Clash> TableDoor::findClashes(const ShablonTable& now, const ShablonTable& mine,
                                                 const Match& m, bool mineWins) const
{
    QVector<Clash> out;
    if (m_keyCols.isEmpty())
        return out;
    const int cols = m_spec.attrs.size();
    // Rows written here under a key they were not read with.
    QVector<int> moved;
    for (int i = 0; i < mine.size(); ++i) {
        const int b = m.org[i];
        // Rows still under the key they were read with cannot run into a new one. Unsure rows are
        // passed over even when retyped, since apply() places them by the key of their base row.
        if (b >= 0 && (m.fileOf[b] == Unsure || keyOf(mine[i]) == keyOf(m_base[b])))
            continue;
        bool blank = true;
        for (int c : m_keyCols)
            blank = blank && cell(mine[i], c).trimmed().isEmpty();
        if (!blank)
            moved << i;
    }
    if (moved.isEmpty())
        return out;
    // The key each row of the file holds once merged, or none when it goes.
    QVector<char> stays(now.size(), 1);
    QVector<int> keyFrom(now.size(), -1); // the mine row whose key cells it takes
    QVector<char> shownHere(now.size(), 0);  // a row of this side shows it
    for (int b = 0; b < m_base.size(); ++b) {
        const int f = m.fileOf[b];
        if (f < 0)
            continue;
        const int i = m.heldBy[b];
        if (i >= 0)
            shownHere[f] = 1;
        // A row deleted here still holds its key if the file changed it and the user keeps the
        // file's data. Otherwise it goes, and its key is free for a new row.
        if (i < 0) {
            if (mineWins || sameRow(now[f], m_base[b], cols))
                stays[f] = 0;
            continue;
        }
        for (int c : m_keyCols) {
            // This has to follow the same rule by which apply() writes a cell edit: the cell is
            // taken when the file still has the text read, or when this side wins. Otherwise the
            // keys predicted here would differ from the keys written.
            const QString bc = cell(m_base[b], c);
            if (mine[i].value(c) != bc && (cell(now[f], c) == bc || mineWins))
                keyFrom[f] = i;
        }
    }
    QHash<QString, QVector<int>> byKey;
    byKey.reserve(now.size());
    for (int f = 0; f < now.size(); ++f) {
        if (!stays[f])
            continue;
        QString k;
        if (keyFrom[f] < 0) {
            k = keyOf(now[f]);
        } else {
            // Only the key cells changed here are laid over the file's row, so a merged key can
            // come from both sides. Read as (A, 10), held as (B, 10) and now (A, 35) in the file,
            // the row ends up under (B, 35). Padding makes r[c] valid for a short row.
            QStringList r = now[f];
            while (r.size() < cols)
                r << QString();
            const QStringList& mr = mine[keyFrom[f]];
            const int b = m.org[keyFrom[f]];
            for (int c : m_keyCols)
                if (mr.value(c) != cell(m_base[b], c)
                    && (cell(now[f], c) == cell(m_base[b], c) || mineWins))
                    r[c] = mr.value(c);
            k = keyOf(r);
        }
        byKey[k].append(f);
    }
    QVector<char> claimed(now.size(), 0);
    for (int i : qAsConst(moved)) {
        const int b = m.org[i];
        // The row's own place in the file is left out of the search, so that a row does not clash
        // with itself.
        const int own = b >= 0 ? m.fileOf[b] : -1;
        const auto it = byKey.constFind(keyOf(mine[i]));
        if (it == byKey.constEnd())
            continue;
        // Where a key may stand twice, rows of one key both shown here are
        // this side's own affair, but a number the window gave itself never
        // takes another writer's row.
        const bool numbered =
            b < 0 && m_keyCols.size() == 1 && m_numberedHere && m_numberedHere(i);
        int f = -1;
        for (int g : *it)
            if (g != own && !claimed[g] && (!shownHere[g] || numbered || m_unique)) {
                f = g;
                break;
            }
        if (f < 0)
            continue;
        claimed[f] = 1;
        Clash::Kind kind = Clash::Ask;
        // Tested before the numbering, so an added row that the file already holds cell for cell
        // is not written again under a new number. A row that was read and then given another key
        // is asked about even if the cells agree.
        if (b < 0 && sameRow(mine[i], now[f], cols))
            kind = Clash::Same;
        else if (numbered)
            kind = Clash::Renumber;
        out.append({kind, i, f});
    }
    return out;
}

// ---------------------------------------------------------------- questions

bool TableDoor::ask(const ShablonTable& now, const ShablonTable& mine, const Match& m,
                    Plan& plan, const std::function<QString(int)>& name,
                    Answers& answers) const
{
    if (!plan.conflicts.isEmpty()) {
        QStringList lines;
        for (int k = 0; k < plan.conflicts.size() && k < MaxListedConflicts; ++k) {
            const Conflict& c = plan.conflicts[k];
            const QString row = rowName(name, mine, c.mine, c.base);
            switch (c.kind) {
            case Conflict::Cell:
                // Indexing now is valid here because findConflicts() raises a Cell conflict only
                // for a row whose place in the file is known.
                lines << row + ", столбец \"" + columnName(c.col) + "\": здесь \""
                             + mine[c.mine].value(c.col) + "\", в файле \""
                             + cell(now[m.fileOf[c.base]], c.col) + "\"";
                break;
            case Conflict::Gone:
                lines << row + ": здесь изменена, а из файла удалена";
                break;
            case Conflict::DeletedChanged:
                lines << row + ": здесь удалена, а в файле изменена";
                break;
            case Conflict::Unsure:
                lines << row + ": здесь " + (c.mine >= 0 ? "изменена" : "удалена")
                             + ", а в файле изменены строки с теми же данными, и ее строку "
                               "в файле не определить";
                break;
            }
        }
        if (plan.conflicts.size() > MaxListedConflicts)
            lines << "и еще " + QString::number(plan.conflicts.size() - MaxListedConflicts);
        Dialogs::Box box;
        box.icon = Dialogs::Icon::Question;
        box.title = QStringLiteral("Сохранение");
        box.text = "Файл " + m_spec.name + ".xml изменен после того, как эти данные были "
                   "прочитаны:\n" + lines.join('\n')
                   + "\nДа - оставить данные этого окна, Нет - оставить данные файла, "
                     "Отмена - не сохранять.";
        box.buttons = Dialogs::Yes | Dialogs::No | Dialogs::Cancel;
        box.defaultButton = Dialogs::Cancel;
        const int answer = Dialogs::seam().box(box);
        // Any answer but Да or Нет, such as a closed box, stops the save before apply() has
        // touched m_merged.
        if (answer != Dialogs::Yes && answer != Dialogs::No)
            return false;
        answers.mineWins = answer == Dialogs::Yes;
        // The file's rows kept on Нет may hold keys this side took.
        if (!answers.mineWins)
            plan.clashes = findClashes(now, mine, m, false);
    }
    QStringList lines;
    int asked = 0;
    for (const Clash& c : plan.clashes) {
        if (c.kind != Clash::Ask)
            continue;
        // Goes on counting past the limit instead of leaving the loop, because the total is needed
        // for the closing line. Same and Renumber clashes are not counted, since they settle
        // without a question.
        if (++asked > MaxListedConflicts)
            continue;
        lines << rowName(name, mine, c.mine, m.org[c.mine]) + ": в файле уже есть "
                     + defaultName(now[c.file], c.file);
    }
    if (asked > MaxListedConflicts)
        lines << "и еще " + QString::number(asked - MaxListedConflicts);
    if (asked > 0) {
        Dialogs::Box box;
        box.icon = Dialogs::Icon::Question;
        box.title = QStringLiteral("Сохранение");
        box.text = "В файле " + m_spec.name + ".xml после того, как эти данные были прочитаны, "
                   "появились строки с теми же данными, что у строк этого окна:\n"
                   + lines.join('\n')
                   + "\nДа - записать строки этого окна вместо строк файла, Нет - оставить "
                     "строки файла, Отмена - не сохранять.";
        box.buttons = Dialogs::Yes | Dialogs::No | Dialogs::Cancel;
        box.defaultButton = Dialogs::Cancel;
        const int answer = Dialogs::seam().box(box);
        if (answer != Dialogs::Yes && answer != Dialogs::No)
            return false;
        answers.mineOver = answer == Dialogs::Yes;
    }
    return true;
}

// ---------------------------------------------------------------- apply

void TableDoor::apply(const ShablonTable& now, const ShablonTable& mine, const Match& m,
                      const Plan& plan, const Answers& answers)
{
    // Until the result is built, rows keep their index in the file and are only marked for
    // dropping. The plan and the match refer to them by that index, so removing one early would
    // shift the rest.
    const int cols = m_spec.attrs.size();
    const int nBase = m_base.size();
    m_renumbered.clear();
    m_unchanged = plan.unchanged;

    // How each clash ends: -1 none, else its kind; and whether mine's row
    // goes over the file's.
    QVector<int> clashOf(mine.size(), -1);
    for (int k = 0; k < plan.clashes.size(); ++k)
        clashOf[plan.clashes[k].mine] = k;
    // This and the next test apply to clashes put to the user. For Same and Renumber both are
    // false, and those are handled where the rows are placed.
    const auto keepsFile = [&](int i) {
        const int k = clashOf[i];
        return k >= 0 && plan.clashes[k].kind == Clash::Ask && !answers.mineOver;
    };
    const auto over = [&](int i) {
        const int k = clashOf[i];
        return k >= 0 && plan.clashes[k].kind == Clash::Ask && answers.mineOver;
    };

    // The file's rows, with the edits put on them.
    ShablonTable out = now;
    const auto fill = [cols](QStringList& r) {
        while (r.size() < cols)
            r << QString();
    };
    for (const CellEdit& e : plan.edits) {
        if (e.conflict && !answers.mineWins)
            continue;
        if (keepsFile(e.mine) && m_keyCols.contains(e.col))
            continue; // the key stays the row's own, its other cells are written
        // The file's row may be shorter than the table, so it is padded before a cell is set by
        // index. Cells without an edit keep the file's text.
        QStringList& r = out[e.file];
        fill(r);
        r[e.col] = mine[e.mine].value(e.col);
    }
    QVector<char> drop(now.size(), 0);
    for (int f : plan.deletions)
        drop[f] = 1;
    if (answers.mineWins)
        for (int b : plan.deletedChanged)
            drop[m.fileOf[b]] = 1;

    // Rows whose place in the file could not be told: with this side's
    // answer its rows of that key stand where the file's first one did.
    QHash<int, QVector<int>> insertAt; // file row -> mine rows before it
    QVector<char> unsureWritten(mine.size(), 0);
    bool anyUnsure = false;
    for (const Conflict& c : plan.conflicts)
        anyUnsure = anyUnsure || c.kind == Conflict::Unsure;
    // When the file's data is kept nothing is done here: its rows stay, and the held rows of these
    // keys get no place.
    if (anyUnsure && answers.mineWins) {
        QSet<QString> keys;
        for (const Conflict& c : plan.conflicts)
            if (c.kind == Conflict::Unsure)
                keys.insert(m_keyCols.isEmpty() ? QString() : keyOf(m_base[c.base]));
        QVector<char> matched(now.size(), 0);
        for (int b = 0; b < nBase; ++b)
            if (m.fileOf[b] >= 0)
                matched[m.fileOf[b]] = 1;
        QHash<QString, int> first;
        for (int f = 0; f < now.size(); ++f) {
            const QString k = m_keyCols.isEmpty() ? QString() : keyOf(now[f]);
            // Rows already paired with a base row stay where they are. The other rows of these
            // keys are the ones nobody could tell apart, and this side's rows replace them as a
            // group.
            if (matched[f] || !keys.contains(k))
                continue;
            drop[f] = 1;
            if (!first.contains(k))
                first.insert(k, f);
        }
        // Takes held rows that were not changed as well, because the file's unpaired rows of the
        // key have just been dropped and they would be lost with them. A key without a conflict
        // has no entry in first, so its file rows stand untouched.
        for (int b = 0; b < nBase; ++b) {
            const int i = m.heldBy[b];
            if (m.fileOf[b] != Unsure || i < 0)
                continue;
            const QString k = m_keyCols.isEmpty() ? QString() : keyOf(m_base[b]);
            const int f = first.value(k, -1);
            if (f < 0)
                continue;
            insertAt[f].append(i);
            unsureWritten[i] = 1;
        }
    }
    // A row of mine written over the file's row of its new key leaves the
    // row it was read as.
    for (const Clash& c : plan.clashes) {
        if (!over(c.mine))
            continue;
        // The held row replaces the file's row whole, not cell by cell. It runs after the
        // deletions because it clears any drop mark on the target, and it drops the row's old
        // place so that it is not written twice.
        QStringList r = mine[c.mine];
        fill(r);
        out[c.file] = r;
        drop[c.file] = 0;
        const int b = m.org[c.mine];
        if (b >= 0 && m.fileOf[b] >= 0 && m.fileOf[b] != c.file)
            drop[m.fileOf[b]] = 1;
    }

    QVector<int> newPlace(now.size(), -1);
    ShablonTable result;
    result.reserve(now.size() + mine.size());
    // Rows that are not written keep -1, such as a row unchanged here that the file has lost.
    m_placeOfMine.fill(-1, mine.size());
    for (int f = 0; f < now.size(); ++f) {
        // Insertions come before the drop test because the file row they hang on is itself
        // dropped; the other way round they would be skipped.
        const auto ins = insertAt.constFind(f);
        if (ins != insertAt.constEnd()) {
            for (int i : *ins) {
                m_placeOfMine[i] = result.size();
                result.append(mine[i]);
            }
        }
        if (drop[f])
            continue;
        newPlace[f] = result.size();
        result.append(out[f]);
    }
    // Who shows each written row: the row read as it first, then a row
    // whose clash ended on it (written over it, it takes the place alone).
    QVector<int> shownBy(result.size(), -1);
    for (int i = 0; i < mine.size(); ++i) {
        const int b = m.org[i];
        if (b < 0 || unsureWritten[i] || m.fileOf[b] < 0)
            continue;
        if (over(i))
            continue;
        const int at = newPlace[m.fileOf[b]];
        m_placeOfMine[i] = at;
        if (at >= 0)
            shownBy[at] = i;
    }
    for (const Clash& c : plan.clashes) {
        // A renumbered row takes no place from the file; it gets its own when it is appended
        // below.
        if (c.kind == Clash::Renumber)
            continue;
        const int at = newPlace[c.file];
        if (at < 0)
            continue;
        if (c.kind == Clash::Ask && answers.mineOver) {
            // The row that showed this place until now loses it, so that no two held rows point at
            // one written row.
            if (shownBy[at] >= 0)
                m_placeOfMine[shownBy[at]] = -1;
            shownBy[at] = c.mine;
            m_placeOfMine[c.mine] = at;
        } else if (m.org[c.mine] < 0 && shownBy[at] < 0) {
            // Not written: the window shows the file's row in its place.
            shownBy[at] = c.mine;
            m_placeOfMine[c.mine] = at;
        }
    }

    // Rows added here, and rows changed here that the file lost when mine
    // win, follow the file's rows in the order they are held; a row numbered
    // here whose number the file took gets the next free one.
    int top = 0;
    bool topKnown = false;
    const auto nextFree = [&]() {
        // The highest number is searched for once, at the first row that needs it, and then
        // counted up. It covers both sides: if the file gained 12 while this side added 12 and 13,
        // the new 12 becomes 14, since 13 is taken here.
        if (!topKnown) {
            const int kc = m_keyCols.first();
            const auto take = [&](const QStringList& r) {
                int v = 0;
                if (wholeCell(cell(r, kc), v) == CellNumber::Number)
                    top = qMax(top, v);
            };
            for (const QStringList& r : now)
                take(r);
            for (const QStringList& r : mine)
                take(r);
            for (const QString& k : qAsConst(m_heldElsewhere)) {
                int v = 0;
                if (wholeCell(k, v) == CellNumber::Number)
                    top = qMax(top, v);
            }
            topKnown = true;
        }
        return ++top;
    };
    for (int i = 0; i < mine.size(); ++i) {
        const int b = m.org[i];
        const bool added = b < 0;
        // A row changed here and gone from the file comes back only if this side won. One not
        // changed here has no mark in plan.gone and stays deleted. The other rows that were read
        // have been dealt with above.
        const bool kept = !added && m.fileOf[b] == Gone && answers.mineWins && plan.gone[i];
        if (!added && !kept)
            continue;
        const int k = clashOf[i];
        if (k >= 0 && plan.clashes[k].kind != Clash::Renumber)
            continue; // written once, over the file's row or not at all
        QStringList r = mine[i];
        if (k >= 0) {
            fill(r);
            // The old key is taken before the cell is overwritten, as renumberedText() shows it
            // next to the new one.
            const QString was = keyOf(r);
            r[m_keyCols.first()] = QString::number(nextFree());
            m_renumbered.insert(was, r[m_keyCols.first()]);
        }
        m_placeOfMine[i] = result.size();
        result.append(r);
    }
    m_merged = result;
}

TableDoor::Outcome TableDoor::replaceWhole(const ShablonTable& mine, Way why,
                                           const QVector<int>& origins)
{
    m_way = why;
    // Matching against m_base itself takes the short way in match(); only org is wanted, to give
    // back cells held in their shown form.
    m_merged = asRead(mine, match(m_base, mine, origins).org);
    m_placeOfMine.resize(mine.size());
    for (int i = 0; i < mine.size(); ++i)
        m_placeOfMine[i] = i;
    m_renumbered.clear();
    // Set even when the rows equal the base, because the file being replaced is absent, damaged or
    // without them and still has to be written.
    m_unchanged = false;
    // The rows read are what the whole table was made from.
    return refuseKeyTwice(m_base);
}

// On failure the base and the stamp stay as they were, so a repeated save still compares with the
// rows as read.
bool TableDoor::write(EmptyTable empty)
{
    if (!saveShablonXML(m_spec.name, m_spec.attrs, m_spec.rowElem, m_spec.rootElem, m_merged,
                        empty))
        return false;
    written();
    return true;
}

// Leaves the base alone: if the set is not committed, the next merge still works from the rows
// last read or written.
void TableDoor::addTo(TableSetWriter& set) const
{
    set.addTable(m_spec.name, m_spec.attrs, m_spec.rowElem, m_spec.rootElem, m_merged);
}

// Belongs between the merge and the write. Places shift with the rows: dropping row 1 of four
// turns places 0, 1, 2, 3 into 0, -1, 1, 2. If nothing is dropped, m_merged and the unchanged mark
// stay as they were.
void TableDoor::dropMerged(const std::function<bool(const QStringList&)>& drop)
{
    QVector<int> newPlace(m_merged.size(), -1);
    ShablonTable kept;
    kept.reserve(m_merged.size());
    for (int i = 0; i < m_merged.size(); ++i) {
        if (drop(m_merged.at(i)))
            continue;
        newPlace[i] = kept.size();
        kept.append(m_merged.at(i));
    }
    if (kept.size() == m_merged.size())
        return;
    m_merged.swap(kept);
    for (int& at : m_placeOfMine)
        if (at >= 0)
            at = newPlace.value(at, -1);
    m_unchanged = false;
}
