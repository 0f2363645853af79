#include "logo/HalfBlockArt.h"

#include <cstddef>

namespace velmora::logo {
namespace {

bool DotAt(const LogoFrame& frame, int x, int y) {
    return frame[static_cast<std::size_t>(kLogoWidth * (y / 8) + x)] >> (y % 8) & 1;
}

}  // namespace

std::string HalfBlockArt(const LogoFrame& frame) {
    std::string art;
    art.reserve(static_cast<std::size_t>(kLogoHeight / 2) * (kLogoWidth * 3 + 1));
    for (int y = 0; y < kLogoHeight; y += 2) {
        for (int x = 0; x < kLogoWidth; ++x) {
            const bool upper = DotAt(frame, x, y);
            const bool lower = DotAt(frame, x, y + 1);
            art += upper && lower ? "█" : upper ? "▀" : lower ? "▄" : " ";
        }
        art += '\n';
    }
    return art;
}

}  // namespace velmora::logo
