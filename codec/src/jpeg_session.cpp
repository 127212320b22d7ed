/*
 * Wraps libjpeg so that its fatal errors come back as false from the method that was running.
 * ErrorExit jumps to the setjmp point in the error manager, and each method that calls libjpeg
 * sets that point anew, because a jump into a function that has returned is undefined. The
 * decompressor runs Open, SaveMarkers, ReadHeader, Start and ReadRows in that order; the
 * compressor runs Start, WriteMarker, WriteRows and Finish.
 */
#include "jpeg_session.h"

#include <cstdlib>

namespace imgcodec {
namespace {

// Legitimate progressive files have a few dozen scans; a crafted one can repeat
// full-picture scans without end.
constexpr int kMaxScans = 500;

// Must not return, as libjpeg does not expect to go on after error_exit. The cast needs `pub` to
// be the first member of JpegErrorManager.
[[noreturn]] void ErrorExit(j_common_ptr common) {
    auto* manager = reinterpret_cast<JpegErrorManager*>(common->err);
    std::longjmp(manager->jump, 1);
}

void IgnoreMessage(j_common_ptr, int) {}
void IgnoreOutput(j_common_ptr) {}

// libjpeg calls this while it works, also inside jpeg_start_decompress, where a progressive file's
// scans are read. Scan 500 passes; scan 501 ends the call through ErrorExit.
void LimitScans(j_common_ptr common) {
    auto* info = reinterpret_cast<j_decompress_ptr>(common);
    if (info->input_scan_number > kMaxScans) ErrorExit(common);
}

jpeg_error_mgr* InstallErrorManager(JpegErrorManager& manager) {
    // Fills in every default handler, so the replacements have to follow it. The default
    // error_exit would end the process.
    jpeg_error_mgr* pub = jpeg_std_error(&manager.pub);
    pub->error_exit = ErrorExit;
    pub->emit_message = IgnoreMessage;
    pub->output_message = IgnoreOutput;
    return pub;
}

}  // namespace

JpegDecompressor::JpegDecompressor() { info_.err = InstallErrorManager(error_); }

JpegDecompressor::~JpegDecompressor() {
    if (created_) jpeg_destroy_decompress(&info_);
}

bool JpegDecompressor::Open(const uint8_t* data, size_t size) {
    if (created_ || !data || size == 0) return false;
    if (setjmp(error_.jump)) return false;
    jpeg_create_decompress(&info_);
    // Set only once creation succeeds, so the destructor never destroys a struct that was not set
    // up.
    created_ = true;
    // Has to follow the creation, which zeroes the struct apart from the error manager and client
    // data.
    progress_.progress_monitor = LimitScans;
    info_.progress = &progress_;
    // libjpeg reads the caller's bytes in place, so they must outlive the decoding.
    jpeg_mem_src(&info_, data, static_cast<unsigned long>(size));
    size_ = size;
    return true;
}

bool JpegDecompressor::SaveMarkers(int marker) {
    if (!created_) return false;
    if (setjmp(error_.jump)) return false;
    // 0xFFFF is above the longest marker payload (65533 bytes), so none is cut short. Takes effect
    // only for markers read afterwards, hence before ReadHeader.
    jpeg_save_markers(&info_, marker, 0xFFFF);
    return true;
}

bool JpegDecompressor::ReadHeader() {
    if (!created_) return false;
    if (setjmp(error_.jump)) return false;
    return jpeg_read_header(&info_, TRUE) == JPEG_HEADER_OK;
}

bool JpegDecompressor::Start() {
    if (!created_) return false;
    if (setjmp(error_.jump)) return false;
    return jpeg_start_decompress(&info_) == TRUE;
}

bool JpegDecompressor::ReadRows(JSAMPROW* rows, JDIMENSION count, JDIMENSION& read) {
    // Keeps the count at 0 when libjpeg jumps out of the read.
    read = 0;
    if (!created_) return false;
    if (setjmp(error_.jump)) return false;
    read = jpeg_read_scanlines(&info_, rows, count);
    return true;
}

JpegCompressor::JpegCompressor() { info_.err = InstallErrorManager(error_); }

JpegCompressor::~JpegCompressor() {
    if (created_) jpeg_destroy_compress(&info_);
    // The memory destination allocates with malloc and leaves the buffer to its user; destroying
    // the compressor does not free it.
    std::free(buffer_);
}

bool JpegCompressor::Start(const JpegEncodeParameters& parameters) {
    if (created_) return false;
    if (setjmp(error_.jump)) return false;
    jpeg_create_compress(&info_);
    created_ = true;
    jpeg_mem_dest(&info_, &buffer_, &size_);
    info_.image_width = parameters.width;
    info_.image_height = parameters.height;
    info_.input_components = 3;
    info_.in_color_space = JCS_EXT_BGR;
    // Picks the file's colour space from in_color_space, so that is set first; the quality and
    // density set below would be overwritten if they came before.
    jpeg_set_defaults(&info_);
    jpeg_set_quality(&info_, parameters.quality, TRUE);
    info_.write_JFIF_header = TRUE;
    info_.density_unit = parameters.densityUnit;
    info_.X_density = parameters.xDensity;
    info_.Y_density = parameters.yDensity;
    jpeg_start_compress(&info_, TRUE);
    return true;
}

// Works only between Start and the first WriteRows, as libjpeg refuses markers once rows are
// written.
bool JpegCompressor::WriteMarker(int marker, std::span<const uint8_t> payload) {
    if (!created_) return false;
    if (setjmp(error_.jump)) return false;
    jpeg_write_marker(&info_, marker, payload.data(), static_cast<unsigned int>(payload.size()));
    return true;
}

bool JpegCompressor::WriteRows(JSAMPROW* rows, JDIMENSION count) {
    if (!created_) return false;
    if (setjmp(error_.jump)) return false;
    return jpeg_write_scanlines(&info_, rows, count) == count;
}

bool JpegCompressor::Finish() {
    if (!created_) return false;
    if (setjmp(error_.jump)) return false;
    // Fails through ErrorExit if fewer rows than image_height were written. The output buffer and
    // size are final only after this.
    jpeg_finish_compress(&info_);
    return true;
}

}  // namespace imgcodec
