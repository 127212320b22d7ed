/*
 * Decodes one frame from memory through OpenJPEG's C interface and hands out its components as
 * planes. J2kImage::Decode locates the code stream, has it vetted by J2kFrameRefusal, and only
 * then creates a codec and a stream whose callbacks read from a MemorySource. The geometry is
 * compared once after the header and again after decoding. Error messages arrive through a
 * callback during these calls and are appended to the reason. Codec, stream and image are held by
 * owning pointers, so each early return releases them.
 */
#include "j2k_codestream.h"

#include <openjpeg.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "j2k_budget.h"
#include "j2k_container.h"

namespace dicomio3 {
namespace {

// OpenJPEG's first error message. The callback runs inside the C library, so it
// copies into fixed storage and never allocates or throws.
struct ErrorSink {
    char text[160] = {};
};

// Later messages are dropped once text is filled, so the earliest one is what gets reported. A
// message of only newlines or spaces leaves the sink empty, and the next one can still be kept.
void KeepFirstError(const char* message, void* data) {
    ErrorSink& sink = *static_cast<ErrorSink*>(data);
    if (sink.text[0] || !message) return;
    // At most 159 characters are copied into the zero-filled array, so the text stays terminated
    // without writing a final zero.
    size_t length = std::min(std::strlen(message), sizeof sink.text - 1);
    while (length > 0 && (message[length - 1] == '\n' || message[length - 1] == ' ')) --length;
    std::memcpy(sink.text, message, length);
}

void Ignore(const char*, void*) {}

// The frame's bytes as OpenJPEG's input stream.
struct MemorySource {
    std::span<const uint8_t> bytes;
    size_t position = 0;
};

// At the end of the data the result must be (OPJ_SIZE_T)-1, OpenJPEG's sign for end of stream.
// Before that, a request larger than the remainder is answered with a short count: 4096 asked with
// 100 left gives 100.
OPJ_SIZE_T ReadFrom(void* buffer, OPJ_SIZE_T size, void* data) {
    MemorySource& source = *static_cast<MemorySource*>(data);
    if (source.position >= source.bytes.size()) return static_cast<OPJ_SIZE_T>(-1);
    const size_t count = std::min<size_t>(size, source.bytes.size() - source.position);
    std::memcpy(buffer, source.bytes.data() + source.position, count);
    source.position += count;
    return count;
}

OPJ_OFF_T SkipIn(OPJ_OFF_T distance, void* data) {
    MemorySource& source = *static_cast<MemorySource*>(data);
    if (distance < 0) return -1;
    // Position never exceeds the size in any of these callbacks, so the subtraction cannot wrap. A
    // skip past the end stops there and reports the distance really covered: 100 asked with 30
    // left returns 30.
    const size_t count = std::min<uint64_t>(static_cast<uint64_t>(distance), source.bytes.size() - source.position);
    source.position += count;
    return static_cast<OPJ_OFF_T>(count);
}

OPJ_BOOL SeekTo(OPJ_OFF_T offset, void* data) {
    MemorySource& source = *static_cast<MemorySource*>(data);
    // An offset equal to the size is accepted; the next read then reports the end.
    if (offset < 0 || static_cast<uint64_t>(offset) > source.bytes.size()) return OPJ_FALSE;
    source.position = static_cast<size_t>(offset);
    return OPJ_TRUE;
}

struct CodecDeleter {
    void operator()(opj_codec_t* codec) const { opj_destroy_codec(codec); }
};
struct StreamDeleter {
    void operator()(opj_stream_t* stream) const { opj_stream_destroy(stream); }
};
using Codec = std::unique_ptr<opj_codec_t, CodecDeleter>;
using Stream = std::unique_ptr<opj_stream_t, StreamDeleter>;

Codec CreateDecoder(OPJ_CODEC_FORMAT format, ErrorSink& errors) {
    Codec codec(opj_create_decompress(format));
    if (!codec) return nullptr;
    // Installed before setup so that a setup error is caught as well. The codec keeps the address
    // of errors, which must therefore outlive it.
    opj_set_error_handler(codec.get(), &KeepFirstError, &errors);
    opj_set_warning_handler(codec.get(), &Ignore, nullptr);
    opj_set_info_handler(codec.get(), &Ignore, nullptr);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    // No worker threads whatever OPJ_NUM_THREADS says, and a frame cut short is
    // an error rather than a picture decoded from what is there.
    if (!opj_setup_decoder(codec.get(), &parameters) || !opj_codec_set_threads(codec.get(), 0) ||
        !opj_decoder_set_strict_mode(codec.get(), OPJ_TRUE))
        return nullptr;
    return codec;
}

Stream CreateStream(MemorySource& source) {
    Stream stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE));
    if (!stream) return nullptr;
    // The stream keeps a pointer to source, not a copy. The null free function leaves ownership
    // with the caller, whose MemorySource must outlive the stream.
    opj_stream_set_user_data(stream.get(), &source, nullptr);
    // OpenJPEG works out how many bytes remain from this length, so it has to be the size of the
    // whole frame that the callbacks serve.
    opj_stream_set_user_data_length(stream.get(), source.bytes.size());
    opj_stream_set_read_function(stream.get(), &ReadFrom);
    opj_stream_set_skip_function(stream.get(), &SkipIn);
    opj_stream_set_seek_function(stream.get(), &SeekTo);
    return stream;
}

// The components OpenJPEG decoded, as the geometry check reads them.
std::vector<J2kComponentShape> ShapesOf(const opj_image_t& image) {
    std::vector<J2kComponentShape> shapes;
    for (uint32_t i = 0; i < image.numcomps; ++i) {
        const opj_image_comp_t& c = image.comps[i];
        shapes.push_back({c.w, c.h, c.dx, c.dy, c.prec, c.sgnd != 0});
    }
    return shapes;
}

std::string Failure(const char* what, const ErrorSink& errors) {
    return errors.text[0] ? std::string(what) + ": " + errors.text : std::string(what);
}

}  // namespace

std::unique_ptr<J2kImage> J2kImage::Decode(std::span<const uint8_t> bytes, const J2kGeometry& expected,
                                           std::string& reason) {
    const std::optional<J2kFrameLayout> layout = LayoutOf(bytes, reason);
    if (!layout) return nullptr;
    if (reason = J2kFrameRefusal(*layout, expected); !reason.empty()) return nullptr;
    ErrorSink errors;
    // Both are declared before the codec and stream that point at them, and so are destroyed after
    // them. The source covers the whole frame, JP2 boxes included, because the JP2 codec parses
    // those itself.
    MemorySource source{bytes};
    const Codec codec = CreateDecoder(layout->isJp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K, errors);
    // A missing codec also gives a null stream, so the one check below covers both.
    const Stream stream = codec ? CreateStream(source) : nullptr;
    if (!stream) {
        reason = "OpenJPEG could not be set up";
        return nullptr;
    }
    opj_image_t* header = nullptr;
    const bool headerRead = opj_read_header(stream.get(), codec.get(), &header);
    // Ownership is taken before the result is looked at, so an image left behind by a failed
    // header read is freed too.
    std::unique_ptr<opj_image_t, J2kImageDeleter> image(header);
    if (!headerRead || !image) {
        reason = Failure("the code stream's main header does not parse", errors);
        return nullptr;
    }
    // Repeated on OpenJPEG's own reading of the header, before it decodes any samples, so the two
    // readings have to agree with the data set.
    if (reason = ShapeMismatch(ShapesOf(*image), expected); !reason.empty()) return nullptr;
    // Both calls must succeed: a stream whose tiles decode but which fails on being finished is
    // refused as well.
    if (!opj_decode(codec.get(), stream.get(), image.get()) || !opj_end_decompress(codec.get(), stream.get())) {
        reason = Failure("the code stream does not decode", errors);
        return nullptr;
    }
    // A JP2 file's palette or channel definitions may have changed the components.
    if (reason = ShapeMismatch(ShapesOf(*image), expected); !reason.empty()) return nullptr;
    // Decoding can report success with a component lacking samples. Refusing it here means plane
    // never hands out a null pointer.
    for (uint32_t i = 0; i < image->numcomps; ++i)
        if (!image->comps[i].data) {
            reason = "component " + std::to_string(i) + " was not decoded";
            return nullptr;
        }
    return std::unique_ptr<J2kImage>(new J2kImage(std::move(image)));
}

// Defined here because the header only forward-declares opj_image, and the destroy function comes
// from openjpeg.h.
void J2kImageDeleter::operator()(opj_image* image) const { opj_image_destroy(image); }

// The samples still belong to the image and are valid only while this J2kImage lives. The index is
// not checked and must be below the component count Decode was given.
J2kPlane J2kImage::plane(uint32_t component) const {
    const opj_image_comp_t& c = image_->comps[component];
    return {c.data, c.prec, c.sgnd != 0};
}

}  // namespace dicomio3
