/*
 * Reads the corpus's two tab-separated tables into typed entries. Both public functions get their
 * split rows from Rows, filtered by a path prefix, and pick columns by position. Rows with too few
 * columns are dropped without a message.
 */
#include "corpus_index.h"

#include <fstream>

#include "test_support.h"

namespace testsupport {
namespace {

// Keeps empty fields, so column positions hold: "a", two tabs and "b" give three fields, and a
// trailing tab gives an empty last one.
std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
        fields.push_back(line.substr(start, tab - start));
    fields.push_back(line.substr(start));
    return fields;
}

// Rows after the header whose first column starts with the prefix.
std::vector<std::vector<std::string>> Rows(const std::string& file, std::string_view prefix) {
    std::ifstream in(CorpusDir() / file);
    std::vector<std::vector<std::string>> rows;
    std::string line;
    // Drops the header line. If the file did not open, this and the loop read nothing and the
    // result is empty.
    std::getline(in, line);
    while (std::getline(in, line))
        if (line.compare(0, prefix.size(), prefix) == 0) rows.push_back(SplitTabs(line));
    return rows;
}

int Number(const std::string& text) { return text.empty() ? 0 : std::stoi(text); }

}  // namespace

std::vector<ManifestEntry> ManifestEntries(std::string_view pathPrefix) {
    std::vector<ManifestEntry> entries;
    for (auto& row : Rows("MANIFEST.tsv", pathPrefix))
        if (row.size() >= 6) entries.push_back({row[0], row[4], row[5]});
    return entries;
}

std::map<std::string, ReferenceEntry> ReferenceEntries(std::string_view pathPrefix) {
    std::map<std::string, ReferenceEntry> entries;
    // A path listed twice keeps its last row.
    for (auto& row : Rows("refs/REFS.tsv", pathPrefix))
        if (row.size() >= 7) entries[row[0]] = {row[1], Number(row[2]), Number(row[3]), row[5], row[6]};
    return entries;
}

}  // namespace testsupport
