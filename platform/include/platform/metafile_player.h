// The system's own player of Windows metafiles, where it has one: GDI on Windows.
// (POSIX has none; the codec draws metafiles with libwmf there.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace platform {

// A rectangle by its corner and extent; a negative extent turns its axis.
struct MetafileRect {
    int32_t left;
    int32_t top;
    int32_t width;
    int32_t height;
};

// How the metafile's logical units reach the page: its window, which the
// metafile's own records may set again, onto the viewport, in pixels.
struct MetafileMapping {
    MetafileRect window;
    MetafileRect viewport;
};

// `metafile` is a standard metafile: its header and records, no placeable header.

// The pixels the metafile draws on under `mapping`, as a rectangle; false when it
// draws nothing or cannot be played.
bool MeasureMetafile(std::span<const uint8_t> metafile, const MetafileMapping& mapping, MetafileRect& drawn);

// Plays the metafile under `mapping` on a white page of width x height pixels and
// copies the page out as 24-bit BGR rows, top row first, `stride` bytes apart (at
// least width x 3).
bool PlayMetafile(std::span<const uint8_t> metafile, const MetafileMapping& mapping, uint32_t width,
                  uint32_t height, uint8_t* rows, size_t stride);

}  // namespace platform
