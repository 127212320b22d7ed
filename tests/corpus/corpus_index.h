// The corpus as MANIFEST.tsv and refs/REFS.tsv describe it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace corpustest {

struct Reference {
    std::filesystem::path png;  // absolute
    int width = 0;
    int height = 0;
    std::string rule;           // exact, jpeg, blockmean8, blockmean8-loose, loose, visual
};

struct CorpusEntry {
    std::string path;      // as in the manifest: corpus/<format>/...
    std::string format;    // the folder below corpus/
    std::string category;  // valid, odd, invalid, crash
    std::optional<Reference> reference;
};

// Every input of the manifest (reference rows left out), joined with its reference.
std::vector<CorpusEntry> ReadCorpusIndex(const std::filesystem::path& sharedDir);

}  // namespace corpustest
