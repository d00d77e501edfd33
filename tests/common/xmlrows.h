#pragma once
// Reading saved XML in tests independently of the table store.

#include <QByteArray>
#include <QStringList>
#include <QVector>

// Rows of the elements elem of an XML text, one cell per attribute name
// (missing attributes "").
QVector<QStringList> xmlRows(const QByteArray& xml, const QString& elem, const QStringList& attrs);
// The values of one attribute over all elements elem.
QStringList xmlColumn(const QByteArray& xml, const QString& elem, const QString& attr);
// Number of elements elem in the text.
int xmlCount(const QByteArray& xml, const QString& elem);
