#pragma once
// Loss-archive records the program cannot read, one of each kind, for the
// tests of every path that reads or rewrites the archive.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVector>

struct UnreadableKind {
    QString tag;
    // The record as a user's editor may leave it: odd spacing, a comment,
    // quotes of both kinds; it is meant for February 2025, first method.
    QByteArray record;
    bool fits = false;     // its period, year and method read: beside February
    bool yearReads = false; // its year reads as 2025
    QString name;          // as a box names it; "#" stands for its place
    QString label;         // its row in the archive window, when it fits none
    QString nameAt(int place) const
    {
        return QString(name).replace('#', QString::number(place));
    }
};

QVector<UnreadableKind> unreadableKinds();

// A readable record of one row "Всего по сети" whose pot_lin is lin.
QByteArray readableRecord(int period, int year, int type, int lin);
// An archive of the given records, as the program writes one.
QByteArray arxivDocument(const QList<QByteArray>& records);
