#pragma once
// A window working for the user: the wait cursor, and no window of the
// program takes a click, a key or a close until the work ends, not even one
// made meanwhile and still waiting to be delivered. A box that the work
// itself opens answers as usual.

#include "calcprogress.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QList>

class QWidget;

class BusyScope {
public:
    // Drop: what the user does meanwhile starts nothing (a calculation).
    // KeepForAfter: the work only takes in what the user is about to use;
    // his keys and clicks meanwhile are done after it, in order.
    enum class Input { Drop, KeepForAfter };
    explicit BusyScope(Input input = Input::Drop);
    ~BusyScope();
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool m_drop;
};

// A box waiting for the user: no wait cursor over it while it is open; the
// work's cursor comes back when it closes and the work goes on.
class BusyPause {
public:
    BusyPause();
    ~BusyPause();
    BusyPause(const BusyPause&) = delete;
    BusyPause& operator=(const BusyPause&) = delete;

private:
    QList<QCursor> m_cursors; // the innermost first
};

// A calculation started from a window: busy as above, and once it has run
// for about a second its steps show in the progress window "Расчет".
class CalcBusy : public calcprogress::Sink {
public:
    explicit CalcBusy(QWidget* parent = nullptr);
    ~CalcBusy() override;
    CalcBusy(const CalcBusy&) = delete;
    CalcBusy& operator=(const CalcBusy&) = delete;

    void step(const QString& text, int done, int total) override;

    // Milliseconds a calculation runs before its progress shows.
    static int progressDelay;

private:
    BusyScope m_busy;
    QWidget* m_parent;
    calcprogress::Sink* m_previous;
    QElapsedTimer m_clock;
    qint64 m_shownAt = -1;
    int m_percent = -1;
};
