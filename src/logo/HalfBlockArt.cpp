/*
 * Draws the frame as text by folding two rows of dots into one line.
 */
#include "logo/HalfBlockArt.h"

#include <cstddef>

namespace velmora::logo {

std::string HalfBlockArt(const LogoFrame& frame) {
    std::string art;
    // Block characters take three UTF-8 bytes and a space one, so this is an upper bound.
    art.reserve(static_cast<std::size_t>(kLogoHeight / 2) * (kLogoWidth * 3 + 1));
    for (int y = 0; y < kLogoHeight; y += 2) {
        for (int x = 0; x < kLogoWidth; ++x) {
            const bool upper = LogoDot(frame, x, y);
            const bool lower = LogoDot(frame, x, y + 1);
            art += upper && lower ? "█" : upper ? "▀" : lower ? "▄" : " ";
        }
        art += '\n';
    }
    return art;
}

}  // namespace velmora::logo
