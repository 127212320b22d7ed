// A static dcmimage registers its colour support only from a source that
// includes its registration header: nothing else pulls that part of the
// library in, and colour pictures would not decode.
#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmimage/diregist.h"
