// The one place that talks to libjpeg: every call that can fail runs under the
// error manager's setjmp inside these members and comes back as false. No object
// with a destructor lives in a frame that a longjmp crosses. Warnings are
// dropped: libjpeg has recovered from them.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

#include <jpeglib.h>

namespace imgcodec {

struct JpegErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

class JpegDecompressor {
public:
    JpegDecompressor();
    ~JpegDecompressor();
    JpegDecompressor(const JpegDecompressor&) = delete;
    JpegDecompressor& operator=(const JpegDecompressor&) = delete;

    // Starts reading the bytes, which must outlive the object.
    bool Open(const uint8_t* data, size_t size);
    // Keeps the marker's segments in info().marker_list; before ReadHeader.
    bool SaveMarkers(int marker);
    bool ReadHeader();
    // Allocates libjpeg's buffers for the output parameters set in info().
    bool Start();
    // Decodes up to `count` rows into `rows`; `read` receives how many it wrote.
    bool ReadRows(JSAMPROW* rows, JDIMENSION count, JDIMENSION& read);
    // How many of the bytes libjpeg has taken in so far.
    size_t consumed() const { return created_ && info_.src ? size_ - info_.src->bytes_in_buffer : 0; }

    jpeg_decompress_struct& info() { return info_; }

private:
    JpegErrorManager error_{};
    jpeg_progress_mgr progress_{};
    jpeg_decompress_struct info_{};
    size_t size_ = 0;
    bool created_ = false;
};

struct JpegEncodeParameters {
    JDIMENSION width = 0;
    JDIMENSION height = 0;
    int quality = 75;
    uint8_t densityUnit = 0;  // JFIF: 0 aspect ratio only, 1 dots per inch
    uint16_t xDensity = 1;
    uint16_t yDensity = 1;
};

// Compresses BGR rows into a memory buffer that the object owns.
class JpegCompressor {
public:
    JpegCompressor();
    ~JpegCompressor();
    JpegCompressor(const JpegCompressor&) = delete;
    JpegCompressor& operator=(const JpegCompressor&) = delete;

    // Writes everything up to the first scan, the JFIF header included.
    bool Start(const JpegEncodeParameters& parameters);
    bool WriteMarker(int marker, std::span<const uint8_t> payload);
    bool WriteRows(JSAMPROW* rows, JDIMENSION count);
    bool Finish();
    std::span<const uint8_t> output() const { return {buffer_, static_cast<size_t>(size_)}; }

private:
    JpegErrorManager error_{};
    jpeg_compress_struct info_{};
    bool created_ = false;
    unsigned char* buffer_ = nullptr;
    unsigned long size_ = 0;
};

}  // namespace imgcodec
