// libwmf's player (its lite interface, without libwmf's own devices and font
// machinery) driving our device: the scan sizes the picture, the play draws it.
// libwmf allocates through a budget, so that no metafile holds more memory than
// a fixed amount beyond its own size, and reports neither errors nor debug text.
#include <libwmf/api.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstddef>

#include "device.h"
#include "dib_output.h"
#include "wmf_render.h"

namespace imgcodec {
namespace {

// What libwmf may hold beyond twice the metafile (its record buffer, the file).
constexpr size_t kLibraryMemory = size_t{64} << 20;

// libwmf's allocations, each prefixed by its size, counted against a limit.
class AllocationBudget {
public:
    explicit AllocationBudget(size_t limit) : left_(limit) {}

    static void* Allocate(void* budget, size_t size) {
        return static_cast<AllocationBudget*>(budget)->Take(nullptr, size);
    }
    static void* Reallocate(void* budget, void* block, size_t size) {
        return static_cast<AllocationBudget*>(budget)->Take(block, size);
    }
    static void Release(void* budget, void* block) {
        if (!block) return;
        Header* header = static_cast<Header*>(block) - 1;
        static_cast<AllocationBudget*>(budget)->left_ += header->size;
        std::free(header);
    }

private:
    struct alignas(std::max_align_t) Header {
        size_t size;
    };

    void* Take(void* block, size_t size) {
        Header* old = block ? static_cast<Header*>(block) - 1 : nullptr;
        const size_t held = old ? old->size : 0;
        if (size > left_ + held || size > SIZE_MAX - sizeof(Header)) return nullptr;
        auto* header = static_cast<Header*>(std::realloc(old, sizeof(Header) + size));
        if (!header) return nullptr;
        left_ = left_ + held - size;
        header->size = size;
        return header + 1;
    }

    size_t left_;
};

class LiteSession {
public:
    LiteSession(wmf::Device& device, AllocationBudget& budget) : fonts_(wmf::FontHooks()) {
        wmfAPI_Options options{};
        options.context = &budget;
        options.malloc = AllocationBudget::Allocate;
        options.realloc = AllocationBudget::Reallocate;
        options.free = AllocationBudget::Release;
        options.function = wmf::InstallDevice;
        const unsigned long flags = WMF_OPT_ALLOC | WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR |
                                    WMF_OPT_NO_DEBUG;
        if (wmf_lite_create(&api_, flags, &options) != wmf_E_None) {
            api_ = nullptr;
            return;
        }
        api_->device_data = &device;
        api_->font_data = &fonts_;
    }
    ~LiteSession() {
        if (!api_) return;
        if (open_) wmf_mem_close(api_);
        wmf_lite_destroy(api_);
    }
    LiteSession(const LiteSession&) = delete;
    LiteSession& operator=(const LiteSession&) = delete;

    // libwmf takes a writable pointer but only reads the metafile.
    bool Open(Input in) {
        if (!api_ || in.size > static_cast<size_t>(LONG_MAX)) return false;
        open_ = wmf_mem_open(api_, const_cast<uint8_t*>(in.data), static_cast<long>(in.size)) == wmf_E_None;
        return open_;
    }

    wmfAPI* api() const { return api_; }

private:
    wmfFontData fonts_;
    wmfAPI* api_ = nullptr;
    bool open_ = false;
};

bool PlanSize(wmfAPI* api, unsigned& width, unsigned& height) {
    if (wmf_display_size(api, &width, &height, kWmfDotsPerInch, kWmfDotsPerInch) != wmf_E_None || !width || !height)
        return false;
    const double scale = std::min(1.0, kWmfLongestSide / std::max(width, height));
    width = std::max(1u, static_cast<unsigned>(std::lround(width * scale)));
    height = std::max(1u, static_cast<unsigned>(std::lround(height * scale)));
    return true;
}

}  // namespace

bool RenderMetafile(Input metafile, DecodeWhat what, DecodedImage& out) {
    AllocationBudget budget(kLibraryMemory + 2 * metafile.size);
    wmf::Device device;
    LiteSession session(device, budget);
    wmfD_Rect bounds{};
    unsigned width = 0;
    unsigned height = 0;
    if (!session.Open(metafile) || wmf_scan(session.api(), 0, &bounds) != wmf_E_None || device.failed ||
        !PlanSize(session.api(), width, height) || !BeginOutput(out, width, height, 24, DecodeWhat::Header))
        return false;
    if (what == DecodeWhat::Header) return true;

    device.canvas.emplace(width, height, bounds);
    if (!device.canvas->Ready()) return false;
    wmf_status_function(session.api(), &device, wmf::ShouldStop);
    const wmf_error_t played = wmf_play(session.api(), 0, &bounds);
    // A play the area budget cut short keeps what it drew.
    const bool budgetSpent = played == wmf_E_UserExit && device.canvas->Exhausted();
    if ((played != wmf_E_None && !budgetSpent) || device.failed) return false;
    return device.canvas->ToImage(out);
}

}  // namespace imgcodec
