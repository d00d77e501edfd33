#pragma once
// The loss archive format, shared by the last result "poteri.xml", the
// archive "arxivpot.xml" and its copies in "arxives": a root "ArxivPot"
// holding one "PoteriEn" per calculation (period, year, method type), each
// holding one "RaionU" row per district and voltage class in attrArx order.

#include "tablestore.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

struct RaionPoter {
    int year = 0;
    int period = 0;    // 0..11 months, 12 the year (index into Period)
    int type = 0;      // method type 0..6 (index into TaskDescr)
    ShablonTable rows; // fourteen cells per row, attrArx order
    // A record the reader cannot take whole: a cell that is no number, a
    // period, year or method missing or none of the program's, or an
    // attribute that looks like a column. Never summed nor archived into;
    // every rewrite puts back raw, its text from "<PoteriEn" to
    // "</PoteriEn>" as the file held it. noKey: which of period, year and
    // type cannot be read (ArxKey bits); place: its place in its file, from 1.
    bool unreadable = false;
    int noKey = 0;
    QByteArray raw;
    int place = 0;
    QString why; // the first thing that made it unreadable, as a box says it
    // An element at the top that is no record ("PoteriЕn" with a Cyrillic
    // Е): its name. Kept as it stands, in its place among the records; no
    // period, year or method of it is read.
    QString element;
};
enum ArxKey { ArxKeyPeriod = 1, ArxKeyYear = 2, ArxKeyType = 4 };

enum class ArxivRead {
    Ok,
    Missing, // cannot be opened; no records
    Damaged, // XML error; the records before it are returned
    Empty,   // no record at all (0 bytes, white space, a byte-order mark, the declaration
             // alone): an archive that holds nothing yet
    Foreign  // its root is not "ArxivPot": no archive at all; no records
};

// What makes records of a file of the format unreadable (cells that are no
// number, keys missing or out of range, attributes that look like a column),
// and which of the returned records they are. Such a record is read with 0
// there, so nothing may be summed or archived from it.
struct ArxivUnreadable {
    QVector<BadNumber> cells;
    QVector<int> records; // indexes into the returned records, ascending
    // Attributes of no column that stand for none: named too, their records
    // read and summed as usual.
    QVector<BadNumber> otherAttributes;
    // Elements that are none of the archive's own, one line each: inside a
    // record (which makes it unreadable) or at the top (kept as they stand).
    QStringList elements;
};

// Reads a file of the format. Readable records without rows are dropped, as
// every rewrite of the archive drops them; an unreadable one is kept. Only whole records are returned: one
// that an XML error cut off before its end goes to cut (when given).
// No message is shown; unreadable (when given) gets the cells named by the
// file's name.
QVector<RaionPoter> ReadArxivXML(const QString& path, ArxivRead* status = nullptr,
                                 QVector<RaionPoter>* cut = nullptr,
                                 ArxivUnreadable* unreadable = nullptr);

// The same for a document already in memory; file names it in unreadable.
QVector<RaionPoter> parseArxivXML(const QByteArray& data, ArxivRead* status = nullptr,
                                  bool keepEmpty = false, QVector<RaionPoter>* cut = nullptr,
                                  ArxivUnreadable* unreadable = nullptr,
                                  const QString& file = QString());

// The box of a file whose root is not "ArxivPot", by its path; unchanged:
// a command refused, the archive as it was.
QString arxivForeignText(const QString& path, bool unchanged = false);

// A number cell of an archived row by the tables' rule (0 for one that is
// none: the readers above name those).
double arxivNumber(const QStringList& row, int col);

// "Март 2024 г. (method caption)": a record as the user knows it; one
// whose period, year or method is unreadable by its place and what can be
// read ("запись 7 (2024 г., method caption)").
QString arxivRecordName(const RaionPoter& r);

// The whole document for the records; "created" is stamped now. An
// unreadable record goes in as its raw text.
QByteArray arxivXML(const QVector<RaionPoter>& records);

// Replaces the file through a temporary one; false (and the old file as it
// was) when it cannot be written. No message is shown.
bool saveArxivXML(const QString& path, const QVector<RaionPoter>& records);

// Adds the last loss result "poteri.xml" to "arxivpot.xml" after asking,
// replacing the record of the same period, year and method. Shows its own
// messages; returns 0 when the archive was written or created, or the user
// declined, and 1 when nothing could be done.
int SaveArxiv();
