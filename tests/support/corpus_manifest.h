// The corpus as MANIFEST.tsv lists its files and refs/REFS.tsv their reference decodes.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// A row of refs/REFS.tsv.
struct CorpusReference {
    std::filesystem::path png;  // absolute; empty: the reference decoder gave none
    int width = 0;              // of the decoded picture
    int height = 0;
    std::string mode;           // RGB or RGBA
    std::string generator;
    std::string compare;        // exact, jpeg, blockmean8, ...; the reason where there is no reference
};

// A row of MANIFEST.tsv, joined with its REFS.tsv row.
struct CorpusEntry {
    std::string path;      // relative to the shared folder: corpus/<format>/...
    std::string format;    // the folder below corpus/
    std::string category;  // valid, odd, invalid, crash
    std::string notes;
    std::optional<CorpusReference> refsRow;

    std::filesystem::path file() const;
    // A decoder's expected output kept beside its input, not an input itself.
    bool isReferenceFile() const { return notes.starts_with("REF:"); }
    // The reference decode, where there is one.
    const CorpusReference* reference() const { return refsRow && !refsRow->png.empty() ? &*refsRow : nullptr; }
};

// Every row of the manifest below corpus/<format>/ (of all formats when empty), in its order.
std::vector<CorpusEntry> CorpusEntries(std::string_view format = {});

void PrintTo(const CorpusEntry& entry, std::ostream* out);

}  // namespace testsupport
