/*
 * Reads two tab-separated tables into memory and joins them on the picture's path. CorpusEntries
 * loads the references into a map first, then walks the manifest in file order and attaches the
 * matching reference to each entry it keeps. On 32-bit builds a small table of overrides replaces
 * some comparison rules before the join. The tables are parsed again on each call, so no state is
 * shared.
 */
#include "corpus_manifest.h"

#include <fstream>
#include <map>
#include <span>
#include <string_view>

#include "test_support.h"

namespace testsupport {
namespace {

// The row's fields, padded with empty ones to `columns`.
std::vector<std::string> SplitTabs(const std::string& line, size_t columns) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
        fields.push_back(line.substr(start, tab - start));
    // The text after the last tab is a field too, so "a\tb" gives two fields and a line without
    // tabs gives one.
    fields.push_back(line.substr(start));
    // Only grows the row. Callers index fields by fixed column without checking, so short rows
    // need the padding.
    if (fields.size() < columns) fields.resize(columns);
    return fields;
}

// Rows after the header row.
std::vector<std::vector<std::string>> ReadTable(const std::filesystem::path& path, size_t columns) {
    std::ifstream in(path);
    std::vector<std::vector<std::string>> rows;
    std::string line;
    // Drops the header row. If the file can't be opened, this and the loop read nothing and the
    // table comes back empty.
    std::getline(in, line);
    while (std::getline(in, line))
        if (!line.empty()) rows.push_back(SplitTabs(line, columns));
    return rows;
}

// An empty field counts as 0; text that doesn't start with a number makes std::stoi throw.
int Number(const std::string& text) { return text.empty() ? 0 : std::stoi(text); }

struct RuleOverride {
    std::string_view path;
    std::string_view compare;
};

// libtiff's i386 build converts CIELab in x87 precision, and two pixels of this
// picture round to 1 from the reference there.
constexpr RuleOverride kThirtyTwoBitRules[] = {{"corpus/tiff/pillow/hopper.Lab.tif", "within1"}};

// Comparisons that hold on this target where REFS.tsv's do not.
std::span<const RuleOverride> TargetRules() {
    if constexpr (sizeof(void*) == 4)
        return kThirtyTwoBitRules;
    else
        return {};
}

std::map<std::string, CorpusReference> ReadReferences() {
    std::map<std::string, CorpusReference> references;
    // A path listed twice keeps its last row. An empty second column leaves the png path empty
    // instead of yielding the shared folder itself.
    for (auto& row : ReadTable(CorpusDir() / "refs/REFS.tsv", 7))
        references[row[0]] = {row[1].empty() ? std::filesystem::path{} : SharedDir() / row[1], Number(row[2]),
                              Number(row[3]), row[4], row[5], row[6]};
    for (const auto& rule : TargetRules())
        if (auto found = references.find(std::string(rule.path)); found != references.end())
            found->second.compare = rule.compare;
    return references;
}

std::string FormatOf(const std::string& path) {
    // For "corpus/tiff/pillow/hopper.Lab.tif" start is 7 and the next slash is at 11, which gives
    // "tiff".
    const size_t start = path.find('/') + 1;
    return path.substr(start, path.find('/', start) - start);
}

}  // namespace

std::filesystem::path CorpusEntry::file() const { return SharedDir() / path; }

std::vector<CorpusEntry> CorpusEntries(std::string_view format) {
    const auto references = ReadReferences();
    std::vector<CorpusEntry> entries;
    for (auto& row : ReadTable(CorpusDir() / "MANIFEST.tsv", 6)) {
        CorpusEntry entry{row[0], FormatOf(row[0]), row[4], row[5], std::nullopt};
        if (!format.empty() && entry.format != format) continue;
        // Without a REFS.tsv row refsRow stays empty, so reference() returns null.
        if (const auto found = references.find(entry.path); found != references.end()) entry.refsRow = found->second;
        entries.push_back(std::move(entry));
    }
    return entries;
}

void PrintTo(const CorpusEntry& entry, std::ostream* out) { *out << entry.path; }

}  // namespace testsupport
