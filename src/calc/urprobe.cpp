#include "urprobe.h"

#include <thread>

namespace {

UrProbe::Sink& sink()
{
    static UrProbe::Sink s;
    return s;
}

// The marks of the thread that installed the sink: the solves of worker
// threads would only tangle its timeline.
std::thread::id& owner()
{
    static std::thread::id id;
    return id;
}

} // namespace

namespace UrProbe {

void install(Sink s)
{
    owner() = std::this_thread::get_id();
    sink() = std::move(s);
}

void mark(const char* step, bool begin, int count)
{
    if (sink() && std::this_thread::get_id() == owner())
        sink()(step, begin, count);
}

} // namespace UrProbe
