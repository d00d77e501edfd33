#pragma once
// The small network, regime and diagram of the regime diagram tests.

#include <QGraphicsScene>
#include <QList>
#include <QStringList>

class TestWorkDir;

// Copies the fixture network, regime, diagram, drawing settings and
// districts into the working directory; false when one is missing.
bool fillRegimeDir(TestWorkDir& wd);

template <class T>
QList<T*> itemsOf(QGraphicsScene* s, int type)
{
    QList<T*> out;
    for (QGraphicsItem* it : s->items(Qt::AscendingOrder))
        if (it->type() == type)
            out << static_cast<T*>(it);
    return out;
}
