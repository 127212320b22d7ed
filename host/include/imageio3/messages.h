// The texts the module shows the user, word for word. They reach the user through
// the platform's message call (on POSIX an "Error: TEXT" line on standard error),
// so a host may recognise them.
#pragma once

namespace imageio3::messages {

// A codec picture's header or pixels cannot be had from the codec.
inline constexpr char kCannotOpen[] = "Can not Open this File!";
// No memory for the header buffer of a picture being described or loaded.
inline constexpr char kNoInfoMemory[] = "This Image Info memory can't get!";
// The DICOM component cannot be loaded.
inline constexpr char kNoDicomComponent[] = "Create DICOM dll failure.";
// No memory for the raster a DIB block is converted into.
inline constexpr char kMemoryTooSmall[] = "Memory too small";
// The resampling component cannot be loaded.
inline constexpr char kNoResampler[] = "Create resample3.dll failed.";

}  // namespace imageio3::messages
