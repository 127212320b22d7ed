// The metafiles the system's player (libwmf on POSIX, GDI on Windows) draws
// otherwise than the references, which libwmf drew through ImageMagick.
#pragma once

#include <span>

#include "corpus_differences.h"

namespace corpustest {

std::span<const testsupport::ExpectedDifference> MetafileDifferences();

}  // namespace corpustest
