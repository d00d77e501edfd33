#pragma once
// The one-line diagram file "Sxema_base.xml": where and how each element is
// drawn, keyed by node number or branch id, plus free texts and the
// background colour. In memory a SxemaLin record; ReadSxem fills one from
// the file, saveSxemaXML writes one.

#include "tablestore.h"

#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVector>

// Attribute lists of the five element kinds, in file order.
extern const QStringList attrSxNode;    // "Node"
extern const QStringList attrSxLine;    // "Line"
extern const QStringList attrSxTransf;  // "Transf"
extern const QStringList attrSxTransf3; // "Transf_3"
extern const QStringList attrSxText;    // "static-text"

namespace SxNodeCol { enum : int { x, y, w, h, key, xkt, ykt, hide, Count }; }
namespace SxLineCol { enum : int { points, key, xkt, ykt, hide, Count }; }
namespace SxTransfCol {
enum : int { x, y, w, h, u_vn, u_nn, key, rotate, type, xkt, ykt, hide, Count };
}
namespace SxTransf3Col {
enum : int { x, y, w, h, u_vn, u_sn, u_nn, key, key2, key3, rotate, type, xkt, ykt, hide, Count };
}
namespace SxTextCol { enum : int { x, y, name, color, font, size, rotate, Count }; }

// Cells of a diagram row as both diagram windows read them, so both draw an
// element at the same place. Every cell goes through numberCell (a comma is
// the point). Whole-number cells (sizes, turns, kinds, font sizes) are cut
// toward zero and held within +-sxWholeLimit: an absurd cell cannot wrap
// into a negative size. Real cells and path points take nothing that is not
// a finite number (a cell reads as 0, a point is dropped). ReadSxem refuses
// a file row whose places, sizes or turns lie beyond +-sxPlaceLimit, so
// these limits only hold the rows the editor makes itself.
// The automatic drawing reaches about 6.2e6 at 100,000 nodes; up to 1e7
// a whole place stays exact as a float point and as an int.
constexpr int sxWholeLimit = 10000000;
constexpr double sxPlaceLimit = 1e7;
int sxWhole(const QStringList& row, int col);
double sxReal(const QStringList& row, int col);
// "x,y x,y ...": parts of exactly two numbers, in single precision.
QVector<QPointF> sxPathPoints(const QString& text);
// A place as the diagram file writes it: the general form with 6
// significant digits, or with as many more as it takes to read back the
// same place (1873760 is no "1.87376e+06"). sxPointText gives back the
// same single-precision point, as sxPathPoints reads it.
QString sxPlaceText(double v);
QString sxPointText(double v);

// The diagram as a value; copies share their rows until one is changed.
class SxemaLin {
public:
    QString background;    // "rgb(r,g,b)"; empty or unreadable stands for black
    ShablonTable nodes;    // attrSxNode cells
    ShablonTable lines;    // attrSxLine cells
    ShablonTable transf;   // attrSxTransf cells
    ShablonTable transf3;  // attrSxTransf3 cells
    ShablonTable texts;    // attrSxText cells
};

enum class SxemaRead {
    Ok,
    Missing, // no file (a new installation has none): empty, no message
    Damaged  // XML error: the rows before it are kept, "Файл поврежден -" shown
};

// Velmor_PATH + "Sxema_base.xml" as it stands when constructed. Rows are
// found by element name at any depth; cells are trimmed, absent ones "".
// A row with a number cell that is no number, a place or size beyond
// +-sxPlaceLimit, or a kind or font size that is no whole number is left
// out and its cells are in bad, named in one box. A reader that re-reads
// the file again and again warns only once itself.
class ReadSxem : public SxemaLin {
public:
    explicit ReadSxem(bool warnDamaged = true);
    // The boxes of a reading without them (warnDamaged false), shown when
    // the reading is done, say on another thread.
    void warn() const;
    SxemaRead status = SxemaRead::Missing;
    QVector<BadNumber> bad;
    // Attributes of no column that stand for none: named in the same box,
    // their rows drawn as they are; a save writes the columns alone.
    QVector<BadNumber> otherAttributes;
    // The rows left out, as read: a save puts them back, so that a diagram
    // is never saved smaller than it was read.
    SxemaLin unread;
    // The diagram scenes paint their background from this text, not from the
    // file's own colour.
    QString sceneBackground = QStringLiteral("RGB(0,0,0)");
};

// Writes rec as Velmor_PATH + "Sxema_base.xml", keeping the previous file as
// "Sxema_base.bak" (a diagram as it stood writes nothing). A row shorter than its list gets only the attributes it
// has cells for; cells beyond the list are dropped. Shows "Данные сохранены"
// (title "Информация"), or "Невозможно создать файл -" with the path when
// the file cannot be written, which then stays as it was. True on success.
bool saveSxemaXML(SxemaLin rec);
// The pieces of that save, for a diagram written in one set with its tables
// (TableSetWriter): the file's text into dev (false when the writer
// failed), its path, and how it is put in place (its ".bak", its stamp).
bool writeSxema(QIODevice* dev, const SxemaLin& rec);
QString sxemaPath();
FilePlacing sxemaPlacing();
