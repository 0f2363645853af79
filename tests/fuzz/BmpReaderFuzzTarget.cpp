/*
 * Gives arbitrary bytes to ReadBmp and aborts unless it returns either a failure with no picture
 * or one whose size, depth and rows agree.
 */
#include "write/BmpReader.h"

#include <algorithm>

#include "FuzzCheck.h"
#include "FuzzTargets.h"
#include "write/LogoBitmap.h"

namespace velmora::fuzz {

void FuzzBmpReader(const std::uint8_t* data, std::size_t size) {
    const BmpReadResult result = ReadBmp({data, size});
    if (!result.Ok()) {
        FUZZ_CHECK(result.picture.width == 0 && result.picture.monoRows.empty());
        return;
    }
    const BmpPicture& picture = result.picture;
    FUZZ_CHECK(picture.width >= 1 && picture.width <= kBmpMaxDimension);
    FUZZ_CHECK(picture.height >= 1 && picture.height <= kBmpMaxDimension);
    const int depth = picture.bitsPerPixel;
    FUZZ_CHECK(depth == 1 || depth == 4 || depth == 8 || depth == 16 || depth == 24 || depth == 32);
    if (depth != 1) {
        FUZZ_CHECK(picture.monoRows.empty());
        return;
    }
    // Rows here are packed to whole bytes, not to the four-byte multiple of a BMP file: width 9
    // gives (9 + 7) / 8 = 2.
    const std::size_t rowBytes = static_cast<std::size_t>(picture.width + 7) / 8;
    FUZZ_CHECK(picture.monoRows.size() == rowBytes * static_cast<std::size_t>(picture.height));
    // A 1-bit picture's rows come from the file, so the file holds at least as many bytes.
    FUZZ_CHECK(picture.monoRows.size() <= size);
    if (picture.width == kLogoWidth && picture.height == kLogoHeight) {
        WriteJob job;
        // The row size check above has already fixed how many bytes this copy can read.
        // ConvertLogo's outcome is not compared with anything, so only a crash or sanitizer report
        // shows here.
        std::copy_n(picture.monoRows.begin(), kLogoBytes, job.rawBits.begin());
        ConvertLogo(job);
    }
}

}  // namespace velmora::fuzz
