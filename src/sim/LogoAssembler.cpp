#include "sim/LogoAssembler.h"

#include <string_view>

#include "logo/HalfBlockArt.h"
#include "platform/Files.h"

namespace velmora::sim {

namespace {

constexpr std::uint16_t kAllBlocks = (1u << LogoAssembler::kBlocks) - 1;

std::uint32_t Crc32(std::string_view data) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : data) {
        crc ^= c;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::uint32_t Adler32(std::string_view data) {
    std::uint32_t a = 1, b = 0;
    for (unsigned char c : data) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

void PutBigEndian32(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

void PutPngChunk(std::string& out, std::string_view type, std::string_view data) {
    PutBigEndian32(out, static_cast<std::uint32_t>(data.size()));
    std::string typed(type);
    typed.append(data);
    out.append(typed);
    PutBigEndian32(out, Crc32(typed));
}

}  // namespace

bool LogoAssembler::PutBlock(int offset, const std::uint8_t* data64) {
    if (offset < 0 || offset % kBlockSize != 0 || offset >= kFrameSize || data64 == nullptr)
        return false;
    std::copy(data64, data64 + kBlockSize, frame_.begin() + offset);
    receivedBlocks_ |= static_cast<std::uint16_t>(1u << (offset / kBlockSize));
    return true;
}

bool LogoAssembler::Complete() const {
    return receivedBlocks_ == kAllBlocks;
}

void LogoAssembler::Clear() {
    frame_.fill(0);
    receivedBlocks_ = 0;
}

const std::uint8_t* LogoAssembler::Frame() const {
    return frame_.data();
}

bool LogoAssembler::Black(int x, int y) const {
    if (x < 0 || x >= kWidth || y < 0 || y >= kHeight) return false;
    // Page y/8 holds rows 8p..8p+7, one byte per column, bit 0 the top row.
    // Decoded here on its own, not with the tool's LogoDot: the simulated
    // board checks the tool's frames rather than sharing its reading of them.
    return (frame_[static_cast<std::size_t>(kWidth * (y / 8) + x)] >> (y % 8)) & 1;
}

bool LogoAssembler::WritePbm(const std::string& path, bool plain) const {
    std::string out = plain ? "P1\n" : "P4\n";
    out += "128 48\n";
    for (int y = 0; y < kHeight; ++y) {
        if (plain) {
            // Plain PBM lines should stay within 70 characters: 64 dots a line.
            for (int x = 0; x < kWidth; ++x) {
                out.push_back(Black(x, y) ? '1' : '0');
                if (x % 64 == 63) out.push_back('\n');
            }
        } else {
            for (int byte = 0; byte < kWidth / 8; ++byte) {
                unsigned char bits = 0;
                for (int i = 0; i < 8; ++i)
                    if (Black(byte * 8 + i, y)) bits |= static_cast<unsigned char>(0x80 >> i);
                out.push_back(static_cast<char>(bits));
            }
        }
    }
    return platform::ReplaceFile(path, out).ok();
}

bool LogoAssembler::WritePng(const std::string& path) const {
    // Rows of one bit per dot, grey level 1 white, each led by filter type 0.
    std::string raw;
    for (int y = 0; y < kHeight; ++y) {
        raw.push_back('\0');
        for (int byte = 0; byte < kWidth / 8; ++byte) {
            unsigned char bits = 0;
            for (int i = 0; i < 8; ++i)
                if (!Black(byte * 8 + i, y)) bits |= static_cast<unsigned char>(0x80 >> i);
            raw.push_back(static_cast<char>(bits));
        }
    }
    // A zlib stream of one stored (uncompressed) deflate block: small enough
    // for one block (816 bytes), no compressor needed.
    std::string zlib = {'\x78', '\x01', '\x01'};
    const auto len = static_cast<std::uint16_t>(raw.size());
    zlib.push_back(static_cast<char>(len & 0xFF));
    zlib.push_back(static_cast<char>(len >> 8));
    zlib.push_back(static_cast<char>(~len & 0xFF));
    zlib.push_back(static_cast<char>((~len >> 8) & 0xFF));
    zlib += raw;
    PutBigEndian32(zlib, Adler32(raw));

    std::string header;
    PutBigEndian32(header, kWidth);
    PutBigEndian32(header, kHeight);
    header += std::string{'\x01', '\x00', '\x00', '\x00', '\x00'};  // 1 bit, grey, no interlace

    std::string png = "\x89PNG\r\n\x1a\n";
    PutPngChunk(png, "IHDR", header);
    PutPngChunk(png, "IDAT", zlib);
    PutPngChunk(png, "IEND", {});
    return platform::ReplaceFile(path, png).ok();
}

std::string LogoAssembler::TextArt() const {
    return logo::HalfBlockArt(frame_);
}

}  // namespace velmora::sim
