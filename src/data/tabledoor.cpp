#include "tabledoor.h"

#include "dialogs.h"
#include "vocabulary.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHash>

namespace {

constexpr int MaxListedConflicts = 10;

struct Conflict {
    enum Kind { Cell, Gone, DeletedChanged } kind;
    int mine; // row of mine, -1 for a row deleted here
    int base;
    int col;
};

} // namespace

TableDoor::TableDoor(const TableSpec& spec, int keyCol) : m_spec(spec), m_keyCol(keyCol) {}

namespace {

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

} // namespace

void TableDoor::stampFile()
{
    m_stamp = digestOf(Velmor_PATH + m_spec.name + ".xml");
}

void TableDoor::written()
{
    m_base = m_merged;
    stampFile();
}

QString TableDoor::keyOf(const QStringList& row) const
{
    return cell(row, m_keyCol).trimmed();
}

QString TableDoor::defaultName(const QStringList& row, int place) const
{
    if (m_keyCol >= 0)
        return "строка \"" + keyOf(row) + "\"";
    return "строка " + QString::number(place + 1);
}

QString TableDoor::columnName(int col) const
{
    const QString n = m_colNames.value(col);
    return n.isEmpty() ? m_spec.attrs.value(col) : n;
}

TableDoor::Outcome TableDoor::merge(const ShablonTable& mine, const QVector<int>& origins,
                                    const std::function<QString(int)>& name)
{
    // Without a file there is nothing to keep: the rows held are the table.
    if (!QFile::exists(Velmor_PATH + m_spec.name + ".xml")) {
        replaceWhole(mine);
        return Outcome::Merged;
    }
    // The file as read or last written: its rows are the base.
    if (!m_stamp.isEmpty() && digestOf(Velmor_PATH + m_spec.name + ".xml") == m_stamp)
        return mergeOnto(m_base, mine, origins, name);
    TableRead status = TableRead::Ok;
    const ShablonTable now = ReadShablonXML(m_spec.name, m_spec.attrs, m_spec.rowElem, &status);
    if (status == TableRead::Damaged) {
        // Merging onto the part before the damage would drop the rest.
        if (MsgBox("Файл " + m_spec.name + ".xml поврежден. При сохранении он будет "
                   "заменен этими данными. Продолжить?",
                   QStringLiteral("Сохранение")))
            return Outcome::Declined;
        replaceWhole(mine);
        return Outcome::Merged;
    }
    return mergeOnto(now, mine, origins, name);
}

TableDoor::Outcome TableDoor::mergeOnto(const ShablonTable& now, const ShablonTable& mine,
                                        const QVector<int>& origins,
                                        const std::function<QString(int)>& name)
{
    const int cols = m_spec.attrs.size();
    const int nBase = m_base.size();
    const auto sameRow = [cols](const QStringList& a, const QStringList& b) {
        for (int c = 0; c < cols; ++c)
            if (cell(a, c) != cell(b, c))
                return false;
        return true;
    };

    // Which base row each of mine was read as.
    QVector<int> org = origins;
    if (org.size() != mine.size()) {
        org.fill(-1, mine.size());
        QHash<QString, QVector<int>> baseByKey;
        baseByKey.reserve(nBase);
        for (int b = 0; b < nBase; ++b)
            baseByKey[m_keyCol >= 0 ? keyOf(m_base[b]) : QString::number(b)].append(b);
        QHash<QString, int> seen;
        for (int i = 0; i < mine.size(); ++i) {
            if (m_keyCol < 0)
                break; // without a key a row is only known by its origin
            const QString k = keyOf(mine[i]);
            const auto it = baseByKey.constFind(k);
            const int n = seen[k]++;
            if (it != baseByKey.constEnd() && n < it->size())
                org[i] = it->at(n);
        }
    }
    QVector<int> heldBy(nBase, -1);
    for (int i = 0; i < mine.size(); ++i) {
        const int b = org[i];
        if (b < 0 || b >= nBase || heldBy[b] >= 0)
            org[i] = -1;
        else
            heldBy[b] = i;
    }

    // Where each base row stands in the file now: the same key (the n-th
    // row of a key to the n-th), or the same place.
    QVector<int> fileOf(nBase, -1);
    if (now.constData() == m_base.constData()) {
        // The file holds the rows as read.
        for (int b = 0; b < nBase; ++b)
            fileOf[b] = b;
    } else if (m_keyCol < 0) {
        // A row without a key is the file's row of the same cells (the n-th
        // of equal ones to the n-th), so that rows others added or removed
        // before it do not shift it; one changed there keeps its place.
        const auto whole = [cols](const QStringList& r) {
            QStringList c;
            for (int k = 0; k < cols; ++k)
                c << cell(r, k);
            return c.join(QChar(0x1f));
        };
        QHash<QString, QVector<int>> nowByCells;
        for (int f = 0; f < now.size(); ++f)
            nowByCells[whole(now[f])].append(f);
        QVector<char> used(now.size(), 0);
        QHash<QString, int> seen;
        for (int b = 0; b < nBase; ++b) {
            const QString k = whole(m_base[b]);
            const int n = seen[k]++;
            const auto it = nowByCells.constFind(k);
            if (it != nowByCells.constEnd() && n < it->size()) {
                fileOf[b] = it->at(n);
                used[fileOf[b]] = 1;
            }
        }
        for (int b = 0; b < nBase && b < now.size(); ++b) {
            if (fileOf[b] < 0 && !used[b]) {
                fileOf[b] = b;
                used[b] = 1;
            }
        }
    } else {
        QHash<QString, QVector<int>> nowByKey;
        nowByKey.reserve(now.size());
        for (int f = 0; f < now.size(); ++f)
            nowByKey[keyOf(now[f])].append(f);
        QHash<QString, int> seen;
        for (int b = 0; b < nBase; ++b) {
            const QString k = keyOf(m_base[b]);
            const int n = seen[k]++;
            const auto it = nowByKey.constFind(k);
            if (it != nowByKey.constEnd() && n < it->size())
                fileOf[b] = it->at(n);
        }
    }

    // What changed here, and where the file changed the same.
    struct CellEdit {
        int file;
        int col;
        int mine;
        bool conflict;
    };
    QVector<CellEdit> edits;
    QVector<Conflict> conflicts;
    QVector<char> gone(mine.size(), 0); // changed here, row gone from the file
    QVector<int> deletions; // file rows of rows deleted here
    QVector<int> deletedChanged;
    m_unchanged = true;
    for (int i = 0; i < mine.size(); ++i) {
        const int b = org[i];
        if (b < 0) {
            m_unchanged = false;
            continue;
        }
        const QStringList& was = m_base[b];
        const int f = fileOf[b];
        bool changed = false;
        for (int c = 0; c < cols; ++c) {
            const QString& m = mine[i].value(c);
            const QString w = cell(was, c);
            if (m == w)
                continue;
            changed = true;
            if (f < 0)
                break;
            const QString fc = cell(now[f], c);
            if (fc == m)
                continue;
            const bool clash = fc != w;
            edits.append({f, c, i, clash});
            if (clash)
                conflicts.append({Conflict::Cell, i, b, c});
        }
        if (!changed)
            continue;
        m_unchanged = false;
        if (f < 0) {
            gone[i] = 1;
            conflicts.append({Conflict::Gone, i, b, -1});
        }
    }
    for (int b = 0; b < nBase; ++b) {
        if (heldBy[b] >= 0)
            continue;
        m_unchanged = false;
        const int f = fileOf[b];
        if (f < 0)
            continue;
        if (sameRow(now[f], m_base[b])) {
            deletions.append(f);
        } else {
            deletedChanged.append(b);
            conflicts.append({Conflict::DeletedChanged, -1, b, -1});
        }
    }

    bool mineWins = true;
    if (!conflicts.isEmpty()) {
        QStringList lines;
        for (int k = 0; k < conflicts.size() && k < MaxListedConflicts; ++k) {
            const Conflict& c = conflicts[k];
            const QString row = c.mine >= 0 && name ? name(c.mine) : defaultName(m_base[c.base], c.base);
            if (c.kind == Conflict::Cell) {
                const int f = fileOf[c.base];
                lines << row + ", столбец \"" + columnName(c.col) + "\": здесь \""
                             + mine[c.mine].value(c.col) + "\", в файле \"" + cell(now[f], c.col) + "\"";
            } else if (c.kind == Conflict::Gone) {
                lines << row + ": здесь изменена, а из файла удалена";
            } else {
                lines << row + ": здесь удалена, а в файле изменена";
            }
        }
        if (conflicts.size() > MaxListedConflicts)
            lines << "и еще " + QString::number(conflicts.size() - MaxListedConflicts);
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
        if (answer != Dialogs::Yes && answer != Dialogs::No)
            return Outcome::Declined;
        mineWins = answer == Dialogs::Yes;
    }

    // The file's rows, with the edits put on them.
    ShablonTable out = now;
    for (const CellEdit& e : qAsConst(edits)) {
        if (e.conflict && !mineWins)
            continue;
        QStringList& r = out[e.file];
        while (r.size() < cols)
            r << QString();
        r[e.col] = mine[e.mine].value(e.col);
    }
    QVector<char> drop(now.size(), 0);
    for (int f : qAsConst(deletions))
        drop[f] = 1;
    if (mineWins)
        for (int b : qAsConst(deletedChanged))
            drop[fileOf[b]] = 1;

    QVector<int> newPlace(now.size(), -1);
    ShablonTable result;
    result.reserve(now.size() + mine.size());
    for (int f = 0; f < now.size(); ++f) {
        if (drop[f])
            continue;
        newPlace[f] = result.size();
        result.append(out[f]);
    }
    m_placeOfMine.fill(-1, mine.size());
    for (int i = 0; i < mine.size(); ++i) {
        const int b = org[i];
        if (b >= 0 && fileOf[b] >= 0)
            m_placeOfMine[i] = newPlace[fileOf[b]];
    }
    // Rows added here, and rows changed here that the file lost when mine
    // win, follow the file's rows in the order they are held.
    for (int i = 0; i < mine.size(); ++i) {
        const int b = org[i];
        const bool added = b < 0;
        const bool kept = !added && fileOf[b] < 0 && mineWins && gone[i];
        if (!added && !kept)
            continue;
        m_placeOfMine[i] = result.size();
        result.append(mine[i]);
    }
    m_merged = result;
    return Outcome::Merged;
}

void TableDoor::replaceWhole(const ShablonTable& mine)
{
    m_merged = mine;
    m_placeOfMine.resize(mine.size());
    for (int i = 0; i < mine.size(); ++i)
        m_placeOfMine[i] = i;
    m_unchanged = false;
}

bool TableDoor::write(EmptyTable empty)
{
    if (!saveShablonXML(m_spec.name, m_spec.attrs, m_spec.rowElem, m_spec.rootElem, m_merged,
                        empty))
        return false;
    written();
    return true;
}

void TableDoor::addTo(TableSetWriter& set) const
{
    set.addTable(m_spec.name, m_spec.attrs, m_spec.rowElem, m_spec.rootElem, m_merged);
}
