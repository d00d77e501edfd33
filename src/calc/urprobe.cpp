#include "urprobe.h"

namespace {

UrProbe::Sink& sink()
{
    static UrProbe::Sink s;
    return s;
}

} // namespace

namespace UrProbe {

void install(Sink s) { sink() = std::move(s); }

void mark(const char* step, bool begin, int count)
{
    if (sink())
        sink()(step, begin, count);
}

} // namespace UrProbe
