/*
 * Turns node type texts into calculation codes and back, tests branch states, and binds the tables
 * uzl and vtv to fixed column lists and element names for reading and saving.
 */
#include "nettables.h"

#include "vocabulary.h"

int nodeTypeCode(const QString& typeText)
{
    // Wraps the text without copying it; the reference is used only during this call, while
    // typeText still exists.
    return nodeTypeCode(QStringRef(&typeText));
}

int nodeTypeCode(const QStringRef& typeText)
{
    if (typeText == NetCode::typeSlack)
        return NetCode::Slack;
    if (typeText == NetCode::typePV)
        return NetCode::PV;
    return NetCode::Load;
}

QString nodeTypeText(int code)
{
    if (code == NetCode::Slack)
        return NetCode::typeSlack;
    if (code == NetCode::PV)
        return NetCode::typePV;
    // OutOfCalc (98) and NoBranches (99) also end here, so converting their text back gives 0.
    return NetCode::typeLoad;
}

bool isSwitchedOff(const QString& state)
{
    return state == NetCode::stateOff;
}

bool isSwitchedOff(const QStringRef& state)
{
    return state == NetCode::stateOff;
}

ShablonTable readUzl(TableRead* status)
{
    return ReadShablonXML(QStringLiteral("uzl"), attrUzl, QStringLiteral("Node"), status);
}

ShablonTable readVtv(TableRead* status)
{
    return ReadShablonXML(QStringLiteral("vtv"), attrVtv, QStringLiteral("Branch"), status);
}

bool saveUzl(const ShablonTable& rows, EmptyTable empty)
{
    return saveShablonXML(QStringLiteral("uzl"), attrUzl, QStringLiteral("Node"),
                          QStringLiteral("Nodes"), rows, empty);
}

bool saveVtv(const ShablonTable& rows, EmptyTable empty)
{
    // The row element must match the one readVtv asks for.
    return saveShablonXML(QStringLiteral("vtv"), attrVtv, QStringLiteral("Branch"),
                          QStringLiteral("Branches"), rows, empty);
}
