#pragma once
// Column positions and codes of the node table "uzl" and the branch table
// "vtv", shared by every reader and writer so that nobody counts columns.

#include "tablestore.h"

#include <QString>
#include <QStringList>

// Node table columns, in the order of attrUzl.
namespace UzlCol {
enum : int {
    number, // node number, the key; positive integer
    name,
    raion,  // district: a "number" of "region"
    type,   // "", "ОУ" or "БУ"
    Unom,   // kV
    U,      // kV, held at "ОУ"/"БУ", start value elsewhere
    Pn,     // MW
    Qn,     // Mvar
    Pg,     // MW
    Qg,     // Mvar
    Qmin,   // Mvar
    Qmax,   // Mvar
    Gsch,   // µS
    Bsch,   // µS
    WPn,    // MWh of the period
    WQn,    // Mvarh
    Q,      // "1": WQn may be recomputed from WPn; not used by the calculation
    WPg,    // MWh
    WQg,    // Mvarh
    otkl,   // hours switched off in the period (fraction cut off)
    UVN,    // kV, higher voltage of the substation, for the balance
    Cnt,    // meter number; not used by the calculation
    Count
};
}

// Branch table columns, in the order of attrVtv.
namespace VtvCol {
enum : int {
    id,     // branch key, text
    NB,     // start node number
    NE,     // end node number
    name,
    raion,
    KA,     // "Есть"/"Нет"; not used by the calculation
    State,  // "Вкл"/"Откл"; only "Откл" switches off
    R,      // Ohm
    X,      // Ohm
    GC,     // µS
    BC,     // µS; line charging negative, transformer magnetising positive
    TR1,    // 0 for a line; U(NE)/U(NB) for a transformer
    TR2,
    Unom,   // kV; higher winding voltage for a transformer
    L,      // km, first section
    S,      // mm² for a line, kVA for a transformer
    Info,   // wire mark or transformer winding mark
    L2, Info2, L3, Info3, L4, Info4,
    Otp,    // "0", "1" (+) or "2" (-) delivery in the reporting class
    Pot,    // "1": losses count in the reporting class
    Uoth,   // kV, reporting voltage; 0 or empty: no part in the balance
    Count
};
}

namespace NetCode {
// Node type texts, in the order the node table window offers them.
inline const QString typeLoad = QString();
inline const QString typePV = QStringLiteral("ОУ");
inline const QString typeSlack = QStringLiteral("БУ");
inline const QStringList typeTexts = {typeLoad, typePV, typeSlack};

inline const QString stateOn = QStringLiteral("Вкл");
inline const QString stateOff = QStringLiteral("Откл");
inline const QString kaYes = QStringLiteral("Есть");
inline const QString kaNo = QStringLiteral("Нет");

// Balance window choices: position i of otpTexts is stored as "i".
inline const QStringList otpTexts = {QString(), QStringLiteral("Учесть с +"),
                                     QStringLiteral("Учесть с -")};
inline const QStringList uothTexts = {QString(), QStringLiteral("110"), QStringLiteral("150"),
                                      QStringLiteral("220")};

// Node type codes of the calculation.
enum NodeType : int {
    Slack = -2,
    Load = 0,
    PV = 1,
    OutOfCalc = 98, // no slack node reaches it
    NoBranches = 99
};
}

// -2 for "БУ", 1 for "ОУ", 0 for anything else (exact match).
int nodeTypeCode(const QString& typeText);
int nodeTypeCode(const QStringRef& typeText);
// Text of a table code: "БУ", "ОУ", or "" for every other code.
QString nodeTypeText(int code);
// Only "Откл" switches a branch off; any other text is in service.
bool isSwitchedOff(const QString& state);
bool isSwitchedOff(const QStringRef& state);
// A branch with a longitudinal ratio other than 0 is a transformer.
inline bool isTransformer(double tr1) { return tr1 != 0.0; }

// The working tables with their fixed names and elements.
ShablonTable readUzl(TableRead* status = nullptr);
ShablonTable readVtv(TableRead* status = nullptr);
bool saveUzl(const ShablonTable& rows, EmptyTable empty = EmptyTable::Refuse);
bool saveVtv(const ShablonTable& rows, EmptyTable empty = EmptyTable::Refuse);
