/*
 * Supplies the default services, whose callable creates a codec image on demand.
 */
#include "document/services.h"

namespace imageio3 {

Services Services::Default() {
    return Services{[] { return CreateCodecImage(0); }};
}

}  // namespace imageio3
