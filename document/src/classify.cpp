/*
 * Settles a path's kind, refusing null first; the disk is asked about a folder only when
 * NamesFolder says no.
 */
#include "document/file_kind.h"
#include "platform/platform.h"

namespace imageio3 {

bool IsDirectory(const char* path) { return NamesFolder(path) || platform::IsDirectoryOnDisk(path); }

FileKind Classify(const char* path) {
    if (!path) return FileKind::Refused;
    return ClassifyPath(path, [path] { return IsDirectory(path); });
}

}  // namespace imageio3
