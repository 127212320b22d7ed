#include "heif_session.h"

namespace imgcodec {

HeifFile::HeifFile(Input in) {
    if (!in.data) return;
    context_.reset(heif_context_alloc());
    if (!context_) return;
    // libheif's own bound on the pixels of any image it decodes (this side squared):
    // none larger than the DIB rows of any decoder here can hold.
    heif_context_set_maximum_image_size_limit(context_.get(), kLargestSquareSide);
    // Grid tiles on the calling thread: the module starts no threads, and libheif
    // 1.15's tile threads race when a tile brings the grid's alpha plane (one
    // thread adds the plane under a lock while another looks it up without).
    heif_context_set_max_decoding_threads(context_.get(), 0);
    if (heif_context_read_from_memory_without_copy(context_.get(), in.data, in.size, nullptr).code != heif_error_Ok)
        return;
    heif_image_handle* handle = nullptr;
    if (heif_context_get_primary_image_handle(context_.get(), &handle).code != heif_error_Ok) return;
    primary_.reset(handle);
}

}  // namespace imgcodec
