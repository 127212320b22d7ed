/*
 * Joins two tab-separated tables into one list of test inputs. The references are read first into
 * a map keyed by input path; the manifest is then walked in file order, and its rows pick up their
 * reference by that path. Columns are addressed by position, so rows that are too short are
 * dropped before their fields are read.
 */
#include "corpus_index.h"

#include <fstream>
#include <map>
#include <sstream>

namespace corpustest {
namespace {

std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream stream(line);
    while (std::getline(stream, field, '\t')) fields.push_back(field);
    // getline reports no field after a final tab, so the empty last column is added here;
    // otherwise the row would look too short.
    if (!line.empty() && line.back() == '\t') fields.emplace_back();
    return fields;
}

// Rows of a tab-separated file, its header row skipped.
std::vector<std::vector<std::string>> ReadTable(const std::filesystem::path& path) {
    // A file that cannot be opened yields no rows and no error.
    std::ifstream in(path);
    std::vector<std::vector<std::string>> rows;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line))
        if (!line.empty()) rows.push_back(SplitTabs(line));
    return rows;
}

std::map<std::string, Reference> ReadReferences(const std::filesystem::path& sharedDir) {
    std::map<std::string, Reference> references;
    for (const auto& row : ReadTable(sharedDir / "corpus/refs/REFS.tsv")) {
        if (row.size() < 7 || row[1].empty()) continue;  // "no reference" rows
        references[row[0]] = Reference{sharedDir / row[1], std::stoi(row[2]), std::stoi(row[3]), row[6]};
    }
    return references;
}

}  // namespace

std::vector<CorpusEntry> ReadCorpusIndex(const std::filesystem::path& sharedDir) {
    const auto references = ReadReferences(sharedDir);
    std::vector<CorpusEntry> entries;
    for (const auto& row : ReadTable(sharedDir / "corpus/MANIFEST.tsv")) {
        if (row.size() < 6 || row[5].rfind("REF:", 0) == 0) continue;
        CorpusEntry entry;
        entry.path = row[0];
        // For "corpus/bmp/a.bmp" start is 7 and the next slash is at 10, which leaves "bmp".
        const size_t start = entry.path.find('/') + 1;
        entry.format = entry.path.substr(start, entry.path.find('/', start) - start);
        entry.category = row[4];
        if (const auto found = references.find(entry.path); found != references.end()) entry.reference = found->second;
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace corpustest
