// The corpus's list of pictures (MANIFEST.tsv) and reference decodes (refs/REFS.tsv).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

struct ManifestEntry {
    std::string path;      // relative to the shared folder, "corpus/..."
    std::string category;  // valid, odd, invalid, crash
    std::string notes;
};

struct ReferenceEntry {
    std::string ref;  // PNG relative to the shared folder; empty: no reference
    int width = 0;
    int height = 0;
    std::string generator;
    std::string compare;  // exact, jpeg, loose, ...; the reason when there is no reference
};

std::vector<ManifestEntry> ManifestEntries(std::string_view pathPrefix);
std::map<std::string, ReferenceEntry> ReferenceEntries(std::string_view pathPrefix);

}  // namespace testsupport
