#pragma once
#include <QString>

// How a long calculation tells the window what step it is on. The engine
// calls report() on the GUI thread only; with no sink installed (velmor-run,
// engine tests) it costs a null check.
namespace calcprogress {

class Sink {
public:
    virtual ~Sink() = default;
    // text is the whole line shown ("... узел 12 из 9940"); done counts the
    // steps finished, of total.
    virtual void step(const QString& text, int done, int total) = 0;
};

void setSink(Sink* sink);
Sink* sink();

inline void report(const QString& text, int done, int total)
{
    if (Sink* s = sink())
        s->step(text, done, total);
}

} // namespace calcprogress
