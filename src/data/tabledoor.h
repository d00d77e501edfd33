#pragma once
// The one way a working table is saved from what a window or editor holds:
// the rows it read are kept with the key they had then; a save puts only
// what was changed, added and deleted since onto the file as it is at that
// moment, keeping every other row, cell and the file's order, and asks where
// both sides changed the same thing.
//
// A merge is three steps, each callable on its own: match (which row of the
// file each row read now is), findConflicts (what to put where, and what
// both sides changed), apply (the rows to write, given the answers).

#include "tablestore.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

// A flat table file: Velmor_PATH + name + ".xml".
struct TableSpec {
    QString name;       // base name of the file
    QStringList attrs;  // attribute names = columns, in order
    QString rowElem;    // element of one row
    QString rootElem;   // root element written by the save
};

class TableDoor {
public:
    // keyCol: the column that tells rows apart (node number, branch id);
    // -1 finds a row by its place in the file.
    explicit TableDoor(const TableSpec& spec, int keyCol = -1);
    // Rows told apart by several columns together (a wire by mark and
    // voltage); none: by place.
    TableDoor(const TableSpec& spec, const QVector<int>& keyCols);

    const TableSpec& spec() const { return m_spec; }
    int keyColumn() const { return m_keyCols.isEmpty() ? -1 : m_keyCols.first(); }
    const QVector<int>& keyColumns() const { return m_keyCols; }
    void setKeyColumn(int col);
    void setKeyColumns(const QVector<int>& cols) { m_keyCols = cols; }
    // How the conflict question names a column (default: its attribute).
    void setColumnNames(const QStringList& names) { m_colNames = names; }
    // The key tells one row of the table (a node's number, a branch's id):
    // a merge that would write it twice is refused.
    void setKeysUnique(bool unique) { m_unique = unique; }
    // How a box names a row by its cells (a node by number and name); by
    // default by its key. Used for rows of the file and rows read.
    void setRowNamer(std::function<QString(const QStringList& row)> namer)
    {
        m_namer = std::move(namer);
    }
    // The text rows are told apart by: the key cells, whole numbers as the
    // program reads them ("31.0" is 31).
    QString keyOf(const QStringList& row) const;
    // How the rows given to a save show a column's text where the window
    // narrows it (a choice of fixed items): a cell held as the form of its
    // text read is no change, and the file keeps its own text there.
    void setShownForm(int col, std::function<QString(const QString& text)> form)
    {
        m_forms.insert(col, std::move(form));
    }

    // The rows as read; row i of base has origin i.
    void setBase(const ShablonTable& rows) { m_base = rows; m_stamp.clear(); }
    void appendBase(const ShablonTable& rows) { m_base += rows; m_stamp.clear(); }
    // Says that base is exactly what the file holds now, so that a save
    // finding the file unchanged need not read its rows again.
    void stampFile();
    const ShablonTable& base() const { return m_base; }

    // Rows added here that the window numbered itself (not typed by the
    // user): one whose number the file now holds is given the next free
    // one instead of a question. Only for a single whole-number key.
    void setNumberedHere(std::function<bool(int mineRow)> numbered)
    {
        m_numberedHere = std::move(numbered);
    }
    // Numbers held outside the rows (a history's undone rows): the next
    // free number given is past them too.
    void setHeldElsewhere(const QStringList& keys) { m_heldElsewhere = keys; }

    enum class Outcome {
        Merged,   // merged() is what to write
        Declined, // the user kept nothing of the save (Отмена)
    };
    // mine: the rows as held now. origins[i]: the base row mine[i] was read
    // as, -1 for a row added; empty: found by the key column. name(i): how a
    // box names mine[i] (default: by key or place). The file is re-read
    // now; a missing file takes mine whole, a damaged one only after a
    // question.
    Outcome merge(const ShablonTable& mine, const QVector<int>& origins = {},
                  const std::function<QString(int)>& name = nullptr);
    // The same with the file's rows given (read by the caller just now).
    Outcome mergeOnto(const ShablonTable& now, const ShablonTable& mine,
                      const QVector<int>& origins = {},
                      const std::function<QString(int)>& name = nullptr);

    // ---- step 1: which rows are which
    enum Place {
        Gone = -1,   // no longer in the file
        Unsure = -2  // rows of its key changed there: its row cannot be told
    };
    struct Match {
        QVector<int> org;    // mine row -> base row, -1 added here
        QVector<int> heldBy; // base row -> mine row, -1 deleted here
        QVector<int> fileOf; // base row -> file row, or a Place
    };
    // Rows of one key pair the n-th with the n-th only while the rows
    // before them are as read; rows equal in every cell pair first.
    Match match(const ShablonTable& now, const ShablonTable& mine,
                const QVector<int>& origins = {}) const;

    // ---- step 2: what goes where, and what both sides changed
    struct CellEdit {
        int file;
        int col;
        int mine;
        bool conflict;
    };
    struct Conflict {
        enum Kind {
            Cell,           // both changed one cell
            Gone,           // changed here, deleted there
            DeletedChanged, // deleted here, changed there
            Unsure          // changed or deleted here; rows of its key changed there
        } kind;
        int mine; // row of mine, -1 for a row deleted here
        int base;
        int col;
    };
    // A row written here under a key the file now holds on a row this side
    // never read (added there, or renumbered there).
    struct Clash {
        enum Kind {
            Same,     // the same cells: written once
            Renumber, // numbered here: takes the next free number
            Ask       // typed: the user keeps one of them
        } kind;
        int mine;
        int file;
    };
    struct Plan {
        QVector<CellEdit> edits;
        QVector<Conflict> conflicts;
        QVector<Clash> clashes;
        QVector<int> deletions;      // file rows of rows deleted here
        QVector<int> deletedChanged; // base rows deleted here, changed there
        QVector<char> gone;          // per mine row: changed here, gone there
        bool unchanged = true;
    };
    Plan findConflicts(const ShablonTable& now, const ShablonTable& mine, const Match& m) const;
    // The rows written here under a key the file's row of another would
    // still hold once the merge is done; which those are depends on the
    // answer to the conflicts (a row deleted here and changed there stays
    // on Нет).
    QVector<Clash> findClashes(const ShablonTable& now, const ShablonTable& mine, const Match& m,
                               bool mineWins) const;

    // ---- step 3: the rows to write
    struct Answers {
        bool mineWins = true;   // conflicts: this side's data
        bool mineOver = true;   // clashes asked about: this side's row over the file's
    };
    // Asks what plan needs, its clashes found again after the conflicts'
    // answer; false on Отмена.
    bool ask(const ShablonTable& now, const ShablonTable& mine, const Match& m, Plan& plan,
             const std::function<QString(int)>& name, Answers& answers) const;
    // Sets merged(), placeOfMine() and renumbered().
    void apply(const ShablonTable& now, const ShablonTable& mine, const Match& m,
               const Plan& plan, const Answers& answers);

    // How merged() was made: mine merged onto the file, or mine taken as the
    // whole table (no file; a damaged one the user agreed to replace; one
    // emptied or replaced since it was read). Each ends in the same refusal
    // of a key written twice.
    enum class Way { Merge, NoFile, Damaged, Emptied };
    static constexpr int WayCount = 4;
    Way way() const { return m_way; }

    // Takes mine as the whole new table; origins as for merge.
    Outcome replaceWhole(const ShablonTable& mine, Way why, const QVector<int>& origins = {});

    const ShablonTable& merged() const { return m_merged; }
    // Where mine[i] stands in merged(), or -1 when it is not written there.
    const QVector<int>& placeOfMine() const { return m_placeOfMine; }
    // Rows of merged() that must not be written after all (a branch of the
    // file ending at a node this save deletes) leave it.
    void dropMerged(const std::function<bool(const QStringList&)>& drop);
    // True when nothing was changed, added or deleted.
    bool unchanged() const { return m_unchanged; }
    // Rows of mine written under another number than they held: old key
    // -> new key (the window's numbering met a number the file now holds).
    const QHash<QString, QString>& renumbered() const { return m_renumbered; }
    // What the box says of them, or empty.
    QString renumberedText() const;

    // Writes merged() with its ".bak"; once in place it is the new base.
    bool write(EmptyTable empty = EmptyTable::Refuse);
    // merged() into a set; call written() once the set is committed.
    void addTo(TableSetWriter& set) const;
    void written();

private:
    QString defaultName(const QStringList& row, int place) const;
    // A key merged() holds twice where before did not: such a table is
    // refused by every reader, so it is never written. Empty: none.
    QString keyWrittenTwice(const ShablonTable& before) const;
    // Every way to merged() ends here: Declined, with the user told, when
    // it holds a key twice that before did not.
    Outcome refuseKeyTwice(const ShablonTable& before) const;
    // mine with the cells it holds as the shown form of their text read
    // (org: the base row of each) given that text back.
    ShablonTable asRead(const ShablonTable& mine, const QVector<int>& org) const;
    QString columnName(int col) const;
    // How a box names row i of mine (read as base row base, or -1).
    QString rowName(const std::function<QString(int)>& name, const ShablonTable& mine, int i,
                    int base) const;

    TableSpec m_spec;
    QVector<int> m_keyCols;
    QStringList m_colNames;
    QHash<int, std::function<QString(const QString&)>> m_forms;
    ShablonTable m_base;
    ShablonTable m_merged;
    QVector<int> m_placeOfMine;
    QHash<QString, QString> m_renumbered;
    std::function<bool(int)> m_numberedHere;
    QStringList m_heldElsewhere;
    std::function<QString(const QStringList&)> m_namer;
    bool m_unique = false;
    bool m_unchanged = true;
    Way m_way = Way::Merge;
    // Digest of the file's bytes when base is exactly its rows; else empty.
    QByteArray m_stamp;
};
