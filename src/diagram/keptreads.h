#pragma once
// The files a follow of the editor read and could not take in, kept for
// the opening anew it leads to: that opening reads again only a file that
// changed since.

#include "tablestore.h"

#include <QString>
#include <memory>

class ReadSxem;

class KeptReads {
public:
    KeptReads();
    ~KeptReads();
    KeptReads(const KeptReads&) = delete;
    KeptReads& operator=(const KeptReads&) = delete;

    // A file as it stands: the same stamp before and after a reading
    // means the reading is the file's.
    struct Stamp {
        bool exists = false;
        qint64 device = 0, inode = 0, size = 0, modified = 0, changed = 0;
        bool operator==(const Stamp& o) const;
    };
    static Stamp stampOf(const QString& path);

    // Kept where the file still stands as stamped before it was read.
    void keepTable(const QString& name, const ShablonTable& rows, const Stamp& before);
    void keepDiagram(std::unique_ptr<ReadSxem> read, const Stamp& before);

    // The readings offered to the openings made while an Offer lives; each
    // is handed out once, where its file has not changed since, and is
    // noted as a file the opening read.
    class Offer {
    public:
        explicit Offer(KeptReads* kept);
        ~Offer();
        Offer(const Offer&) = delete;
        Offer& operator=(const Offer&) = delete;

    private:
        KeptReads* m_was;
    };
    static bool takeTable(const QString& name, ShablonTable& rows);
    static std::unique_ptr<ReadSxem> takeDiagram();

private:
    struct Table {
        QString name;
        ShablonTable rows;
        Stamp stamp;
    };
    QVector<Table> m_Tables;
    std::unique_ptr<ReadSxem> m_pDiagram;
    Stamp m_DiagramStamp;
};
