#pragma once
// Timing marks of the solver steps for the developer tools in bench/. With
// no sink installed (always, in the program) a mark does nothing.

#include <functional>

namespace UrProbe {

// step: "checks", "ordering", "newton", "tests" (the short-circuit test
// solves as a whole); begin true at its start, false at its end; count:
// passes of the iteration at its end, else -1. Only the marks of the thread
// that installed the sink reach it.
using Sink = std::function<void(const char* step, bool begin, int count)>;

void install(Sink sink);

void mark(const char* step, bool begin, int count = -1);

} // namespace UrProbe
