/*
 * Holds the single sink pointer without owning it; nullptr stops the reports.
 */
#include "calcprogress.h"

namespace calcprogress {

namespace {
Sink* g_sink = nullptr;
}

void setSink(Sink* sink) { g_sink = sink; }
Sink* sink() { return g_sink; }

} // namespace calcprogress
