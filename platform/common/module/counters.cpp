/*
 * Keeps one process-wide tally, built at first use. ReadCounters loads its values one after
 * another, not as a single snapshot.
 */
#include "counters.h"

#include "platform/platform.h"

namespace platform {

detail::Tally& detail::Tallies() {
    static Tally tally;
    return tally;
}

Counters ReadCounters() {
    const auto& t = detail::Tallies();
    return {t.pageAllocs.load(), t.pageFrees.load(), t.moduleLoads.load(), t.moduleUnloads.load(),
            t.pageBytes.Held(), t.pageBytes.Peak()};
}

void RestartPagePeak() { detail::Tallies().pageBytes.RestartPeak(); }

}  // namespace platform
