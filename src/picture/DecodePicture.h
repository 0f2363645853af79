// Pictures from files, decoded by Qt's image classes: PNG, JPEG, GIF, BMP,
// WebP and TIFF (with the image-format plugins installed) and SVG. The EXIF
// orientation is applied; an SVG is drawn at the size the conversion options
// take it at (no resampling afterwards); a JPEG far larger than they take it
// at comes out of its decoder already reduced; a picture that would need more memory
// than the limit is refused from its header, before its pixels are decoded.
// 1-bit BMPs are read as the logo loader reads them (colour index 0 black).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "logo/ConvertOptions.h"
#include "logo/RgbaPicture.h"

namespace velmora::picture {

enum class DecodeError {
    kNone,
    kUnreadable,     // the file cannot be opened or read
    kUnknownFormat,  // no decoder knows the bytes
    kCorrupt,        // a known format, but truncated or broken
    kEmpty,          // a picture of zero width or height
    kTooLarge,       // would need more memory than the limit
};

struct DecodedPicture {
    DecodeError error = DecodeError::kNone;
    std::string text;  // English, for the command line and logs: what is wrong, with the cause
    logo::RgbaPicture picture;
    // True for a picture drawn at the size asked for (SVG), or decoded
    // reduced for the options asked with (a large JPEG): decode it again when
    // the scaling or rotation changes, as DrawingSize changes with them.
    bool scalable = false;
    bool Ok() const { return error == DecodeError::kNone; }
};

struct DecodeLimits {
    // The most a decoded picture may take, in MiB (four bytes a pixel): 256
    // MiB is 64 megapixels.
    int allocationLimitMiB = static_cast<int>(logo::kMostPictureBytes >> 20);
};

// The file at path (UTF-8). options decide the size an SVG is drawn at, and
// how far a large JPEG may be reduced as it is decoded.
// One decode at a time: Qt's allocation limit, set for each, is process-wide.
DecodedPicture DecodePicture(const std::string& path, const logo::ConvertOptions& options,
                             const DecodeLimits& limits = {});

// The same for a file's bytes in memory.
DecodedPicture DecodePictureBytes(std::span<const std::uint8_t> bytes,
                                  const logo::ConvertOptions& options,
                                  const DecodeLimits& limits = {});

}  // namespace velmora::picture
