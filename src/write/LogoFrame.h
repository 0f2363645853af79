#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace velmora {

inline constexpr int kLogoWidth = 128;
inline constexpr int kLogoHeight = 48;
inline constexpr std::size_t kLogoBytes = kLogoWidth * kLogoHeight / 8;  // 768
inline constexpr std::size_t kLogoBlockBytes = 64;
inline constexpr int kLogoBlocks = static_cast<int>(kLogoBytes / kLogoBlockBytes);  // 12

// The picture as the bitmap file holds it: 48 rows of 16 bytes, top row
// first, leftmost pixel in bit 7; each bit is the pixel's colour index.
using RawBits = std::array<std::uint8_t, kLogoBytes>;

// The picture in the display board's order: six pages of eight dot rows, one
// byte per column and page, bit 0 the top dot, a 1-bit where the picture has
// colour index 0.
using LogoFrame = std::array<std::uint8_t, kLogoBytes>;

// Whether the board shows a dot at column x (0..127), row y (0..47).
constexpr bool LogoDot(const LogoFrame& frame, int x, int y) {
    return (frame[static_cast<std::size_t>(kLogoWidth * (y / 8) + x)] >> (y % 8) & 1) != 0;
}

}  // namespace velmora
