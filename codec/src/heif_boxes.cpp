/*
 * Splits the input into boxes, enters the meta box, takes the primary item's id from it and
 * answers two questions about that item: which of its properties comes first, and whether an
 * auxiliary reference points at it. Boxes are views into the input, which must outlive them.
 * Lengths are checked when a box is split off and again for each field read, so damaged data ends
 * a walk early and what was read before it still counts.
 */
#include "heif_boxes.h"

#include <cstring>
#include <string_view>
#include <vector>

namespace imgcodec {
namespace {

struct Box {
    std::string_view type;
    Input body;  // after the size, type and any 64-bit size
};

// Big-endian; the caller has checked that `bytes` bytes are there, and more than 8 would push the
// first ones out of the value.
uint64_t Read(const uint8_t* p, size_t bytes) {
    uint64_t value = 0;
    for (size_t i = 0; i < bytes; ++i) value = (value << 8) | p[i];
    return value;
}

// The boxes one after the other inside `range`; stops at the first that does not fit.
std::vector<Box> Children(Input range) {
    std::vector<Box> boxes;
    size_t at = 0;
    // `at` never passes the end, so the subtraction cannot wrap; a tail under 8 bytes is ignored.
    while (range.size - at >= 8) {
        uint64_t size = Read(range.data + at, 4);
        size_t header = 8;
        if (size == 1) {
            if (range.size - at < 16) break;
            size = Read(range.data + at + 8, 8);
            header = 16;
        } else if (size == 0) {
            // Size 0 means the box runs to the end of its range.
            size = range.size - at;
        }
        // Compared in 64 bits before any narrowing. A size below its header would wrap the body's
        // length, and a size of 0 from the 64-bit field would never advance the loop.
        if (size < header || size > range.size - at) break;
        const auto* type = reinterpret_cast<const char*>(range.data + at + 4);
        boxes.push_back({{type, 4}, {range.data + at + header, static_cast<size_t>(size) - header}});
        at += static_cast<size_t>(size);
    }
    return boxes;
}

// The first match wins; the pointer is good only as long as `boxes` lives unchanged.
const Box* Find(const std::vector<Box>& boxes, std::string_view type) {
    for (const auto& box : boxes)
        if (box.type == type) return &box;
    return nullptr;
}

// A full box's body after its version and flags.
struct FullBody {
    uint8_t version;
    uint32_t flags;
    Input rest;
};

std::optional<FullBody> Full(Input body) {
    if (body.size < 4) return std::nullopt;
    return FullBody{body.data[0], static_cast<uint32_t>(Read(body.data + 1, 3)), {body.data + 4, body.size - 4}};
}

// Reads big-endian fields one after the other; fails once past the end.
class Cursor {
public:
    explicit Cursor(Input in) : in_(in) {}
    std::optional<uint64_t> Next(size_t bytes) {
        // A failed read leaves the position where it was.
        if (in_.size - at_ < bytes) return std::nullopt;
        const uint64_t value = Read(in_.data + at_, bytes);
        at_ += bytes;
        return value;
    }

private:
    Input in_;
    size_t at_ = 0;
};

std::optional<uint32_t> PrimaryItem(const std::vector<Box>& meta) {
    const Box* pitm = Find(meta, "pitm");
    const auto body = pitm ? Full(pitm->body) : std::nullopt;
    if (!body) return std::nullopt;
    const auto id = Cursor(body->rest).Next(body->version == 0 ? 2 : 4);
    return id ? std::optional<uint32_t>(static_cast<uint32_t>(*id)) : std::nullopt;
}

// The property indices (1 first) associated with `item`, in their order.
std::vector<uint32_t> Associations(const Box& ipma, uint32_t item) {
    std::vector<uint32_t> indices;
    const auto body = Full(ipma.body);
    if (!body) return indices;
    Cursor cursor(body->rest);
    const size_t idBytes = body->version < 1 ? 2 : 4;
    const size_t indexBytes = body->flags & 1 ? 2 : 1;
    // The top bit marks a property as essential and is not part of the index: 0x8003 gives 3.
    const uint64_t mask = indexBytes == 2 ? 0x7FFF : 0x7F;
    const auto entries = cursor.Next(4);
    // The count comes from the file and may be huge; the first failed read ends the loop.
    for (uint64_t e = 0; entries && e < *entries; ++e) {
        const auto id = cursor.Next(idBytes);
        const auto count = cursor.Next(1);
        if (!id || !count) break;
        for (uint64_t i = 0; i < *count; ++i) {
            const auto index = cursor.Next(indexBytes);
            if (!index) return indices;
            // Other items' indices are read as well, to bring the cursor to the next entry.
            if (*id == item) indices.push_back(static_cast<uint32_t>(*index & mask));
        }
    }
    return indices;
}

bool TransformBeforeExtent(const std::vector<Box>& meta, uint32_t primary) {
    const Box* iprp = Find(meta, "iprp");
    if (!iprp) return false;
    const auto properties = Children(iprp->body);
    const Box* ipco = Find(properties, "ipco");
    if (!ipco) return false;
    const auto stored = Children(ipco->body);
    for (const auto& ipma : properties) {
        if (ipma.type != "ipma") continue;
        for (const uint32_t index : Associations(ipma, primary)) {
            // Index 0 stands for no property.
            if (index == 0 || index > stored.size()) continue;
            const std::string_view type = stored[index - 1].type;
            // Whichever comes first decides: irot then ispe gives true, ispe then irot false.
            if (type == "ispe") return false;
            if (type == "irot" || type == "clap") return true;
        }
    }
    return false;
}

bool HasAuxiliary(const std::vector<Box>& meta, uint32_t primary) {
    const Box* iref = Find(meta, "iref");
    const auto body = iref ? Full(iref->body) : std::nullopt;
    if (!body) return false;
    const size_t idBytes = body->version == 0 ? 2 : 4;
    for (const auto& reference : Children(body->rest)) {
        // The reference runs from the auxiliary image to its master, so the primary item is sought
        // among the targets.
        if (reference.type != "auxl") continue;
        Cursor cursor(reference.body);
        const auto from = cursor.Next(idBytes);
        const auto count = cursor.Next(2);
        for (uint64_t i = 0; from && count && i < *count; ++i) {
            const auto to = cursor.Next(idBytes);
            if (!to) break;
            if (*to == primary) return true;
        }
    }
    return false;
}

}  // namespace

std::optional<PrimaryItemFacts> ReadPrimaryItemFacts(Input in) {
    if (!in.data) return std::nullopt;
    const auto top = Children(in);
    const Box* meta = Find(top, "meta");
    const auto body = meta ? Full(meta->body) : std::nullopt;
    if (!body) return std::nullopt;
    const auto children = Children(body->rest);
    const auto primary = PrimaryItem(children);
    if (!primary) return std::nullopt;
    return PrimaryItemFacts{TransformBeforeExtent(children, *primary), HasAuxiliary(children, *primary)};
}

}  // namespace imgcodec
