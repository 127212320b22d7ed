// DCMTK's process-wide state this module depends on: the JPEG, JPEG-LS and RLE
// decoders and silenced logging. (Colour support needs nothing here: DCMTK's
// colour library registers itself when it is loaded along with this module, and
// static/ registers a statically linked one.)
#pragma once

namespace dicomio3 {

// Sets that state up on the first call from any thread and registers again any
// decoder that has gone since; it is undone when the process ends, since the
// module, once loaded, stays loaded.
void EnsureDcmtkReady();

}  // namespace dicomio3
