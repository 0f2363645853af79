// The logo as a simulated board assembles it from the blocks it receives, and
// the picture files and text art it makes of it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace velmora::sim {

// The 768-byte logo as a board assembles it from its twelve blocks.
class LogoAssembler {
  public:
    // Stores 64 bytes at the given byte offset (0, 64, ... 704). False for an
    // offset that is not a block boundary inside the logo.
    bool PutBlock(int offset, const std::uint8_t* data64);
    // True once all twelve blocks have been received since the last Clear().
    bool Complete() const;
    void Clear();
    const std::uint8_t* Frame() const;  // 768 bytes in the board's order

    // The dot at column x (0..127), row y (0..47): true for black.
    bool Black(int x, int y) const;

    // The picture as a 128 x 48 plain PBM (P1) or binary PBM (P4) file; a
    // 1-bit is a black dot. The file is replaced whole, never left half written.
    bool WritePbm(const std::string& path, bool plain = false) const;
    // The picture as a 128 x 48 grey-scale PNG of one bit per dot.
    bool WritePng(const std::string& path) const;
    // The picture as the board shows it, in the half blocks of velmora-cli
    // show: 24 lines of 128 characters, two dot rows each.
    std::string TextArt() const;

    static constexpr int kWidth = 128;
    static constexpr int kHeight = 48;
    static constexpr int kFrameSize = 768;
    static constexpr int kBlockSize = 64;
    static constexpr int kBlocks = 12;

  private:
    std::array<std::uint8_t, kFrameSize> frame_{};
    std::uint16_t receivedBlocks_ = 0;  // bit i: block i stored since Clear()
};

}  // namespace velmora::sim
