// DCMTK's process-wide state this module depends on: the JPEG, JPEG-LS and RLE
// decoders and silenced logging. (Colour support needs nothing here: DCMTK's
// colour library registers itself when it is loaded along with this module.)
#pragma once

namespace dicomio3 {

// Sets that state up on the first call from any thread; it is undone when the
// module is unloaded (or the process ends), so each load of the module starts clean.
void EnsureDcmtkReady();

}  // namespace dicomio3
