/*
 * Fills a BatchOptions from the command line: each entry's function stores one value and returns
 * false to refuse it.
 */
#include "batch_options.h"

#include "values.h"

namespace host {

std::span<const Option<BatchOptions>> BatchOptionTable() {
    // Static, because the returned span still points into this array after the call.
    static constexpr Option<BatchOptions> kOptions[] = {
        {"-o", true,
         [](BatchOptions& o, const char* v) {
             // Refusing a repeated or empty -o means an output that is set names something, and
             // null means -o was not given.
             if (o.output || !*v) return false;
             o.output = v;
             return true;
         }},
        {"-r", false,
         [](BatchOptions& o, const char*) {
             o.recurse = true;
             return true;
         }},
        {"-j", true, [](BatchOptions& o, const char* v) { return ParseNumber<unsigned>(v, o.workers, 1, 1024); }},
        {"--dpi", true, [](BatchOptions& o, const char* v) { return ParseNumber<uint32_t>(v, o.dpi, 1, 100000); }},
        {"--quality", true,
         [](BatchOptions& o, const char* v) { return ParseNumber<uint8_t>(v, o.quality, 1, 100); }},
        {"--auto-orient", false,
         [](BatchOptions& o, const char*) {
             o.read.autoOrient = true;
             return true;
         }},
    };
    return kOptions;
}

}  // namespace host
