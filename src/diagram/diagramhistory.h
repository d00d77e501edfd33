#pragma once
// The diagram record's row tables by number, shared by the history and the
// editing operations that hand it their rows.

#include "sxemafile.h"
#include "tablestore.h"

#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QPointF>
#include <QSizeF>
#include <QVector>

// Node, Line, Transf, Transf_3 and static-text: tables 0 to 4.
const int sxTables = 5;
ShablonTable& tableOf(SxemaLin& r, int t);
const ShablonTable& tableOf(const SxemaLin& r, int t);
// Of an element table (0 to 3): the key of row r as the element holds it,
// the first of its label's columns (x, then y and hide), and what its
// labels' names start with.
QString rowKey(int t, const QStringList& r);
int labelColumn(int t);
QString labelPrefix(int t);

// What the record's rows are written from, taken from the items without
// writing a single text: cheap to take and to keep, so that the state an
// editor opened with is kept at once and turned into rows only if asked.
struct RecordShot {
    struct Bus {
        QPointF pos;
        QSizeF size;
        QString key;
    };
    struct Line {
        QPointF pos;
        QPainterPath path;
        QString key;
    };
    struct Transf {
        QPointF pos;
        int width, height, rotate, kind;
        double uvn, usn, unn;
        QString key, key2, key3;
    };
    struct Text {
        QPointF pos;
        QString text;
        QColor color;
        QFont font;
        int rotate;
    };
    struct Label {
        QString name;
        int x, y;
        QString hide;
    };
    QVector<Bus> buses;
    QVector<Line> lines;
    QVector<Transf> transf, transf3;
    QVector<Text> texts;
    QVector<Label> labels;
};

// The same items in the same places, exactly: the same record then.
bool sameShot(const RecordShot& a, const RecordShot& b);

// The rows of a shot as fillRecord writes them (forHistory as there).
void writeRecord(SxemaLin& rec, const RecordShot& shot, bool forHistory = false);
