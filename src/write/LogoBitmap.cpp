/*
 * Turns a BMP file into a checked 128 x 48 picture and then into the bytes of the display's frame.
 * ReadLogoFile reads and parses through ReadBmpFile and passes the result to CheckLogo; after a
 * kNone, TakeLogo copies the bits into the job, converts them and stores the path. One table ties
 * each refusal to its texts, WriteResult and exit status. Only NoteLogoCheck changes WriteResult
 * here, so reading a file for a preview leaves it alone.
 */
#include "write/LogoBitmap.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include "platform/Files.h"
#include "text/Tr.h"
#include "write/BmpReader.h"
#include "write/WriteControl.h"

namespace velmora {
namespace {

// Why a file is refused, and how each refusal is told: the form box of the
// loader and of "单次写入", and the application box of "自动写入" (without
// the box's last line), with the WriteResult it leaves.
struct LogoErrorFacts {
    LogoError error;
    const char* boxText;
    const char* automaticRunText;
    int writeResult;        // kResultNone: the code of the last check stays
    ExitStatus exitStatus;  // velmora-cli's, for a logo it refuses
};

constexpr const char* kCannotLoadText = N_("错误: 请确认位图文件是否正确!");
constexpr LogoErrorFacts kLogoErrors[] = {
    {LogoError::kCannotLoad, kCannotLoadText, kCannotLoadText, kResultNone,
     ExitStatus::kUnreadable},
    {LogoError::kWrongSize,
     N_("错误: 当前位图格式错误, 位图格式必须是128*48点阵!\n请重新选择位图!"),
     N_("错误: 当前位图格式错误, 位图格式必须是128*48点阵!"), kResultWrongSize,
     ExitStatus::kWrongSize},
    {LogoError::kNotMonochrome, N_("错误: 当前位图格式错误, 位图像素必须为单色!\n请重新选择位图!"),
     N_("错误: 当前位图格式错误, 位图像素必须为单色!"), kResultNotMonochrome,
     ExitStatus::kNotMonochrome},
};

// Null stands for a logo that was taken, which the callers turn into an empty text, kDone or a
// cleared code.
const LogoErrorFacts* LogoErrorFactsOf(LogoError error) {
    for (const LogoErrorFacts& facts : kLogoErrors)
        if (facts.error == error) return &facts;
    return nullptr;  // kNone
}

}  // namespace

BmpFile ReadBmpFile(const std::string& path) {
    BmpFile result;
    result.file = platform::ReadSmallFile(path, kMaxBmpFileBytes);
    // After a failed read bmp keeps its default error of kNone, so callers must ask file.Read()
    // before they trust bmp.Ok().
    if (!result.file.Read()) return result;
    result.bmp = ReadBmp(std::span(reinterpret_cast<const std::uint8_t*>(result.file.bytes.data()),
                                   result.file.bytes.size()));
    result.file.bytes.clear();
    // Clearing alone would keep the capacity, up to 64 MiB, for as long as the result lives.
    result.file.bytes.shrink_to_fit();
    return result;
}

LogoFile ReadLogoFile(const std::string& path) {
    BmpFile read = ReadBmpFile(path);
    if (!read.file.Read()) return LogoFile{LogoError::kCannotLoad, {}};
    return CheckLogo(std::move(read.bmp));
}

LogoFile CheckLogo(BmpReadResult bmp) {
    if (!bmp.Ok()) return LogoFile{LogoError::kCannotLoad, {}};
    // The size is checked before the depth: a picture wrong in both is a size error.
    if (bmp.picture.width != kLogoWidth || bmp.picture.height != kLogoHeight)
        return LogoFile{LogoError::kWrongSize, {}};
    if (bmp.picture.bitsPerPixel != 1) return LogoFile{LogoError::kNotMonochrome, {}};
    return LogoFile{LogoError::kNone, std::move(bmp.picture)};
}

const char* LogoErrorText(LogoError error) {
    const LogoErrorFacts* facts = LogoErrorFactsOf(error);
    return facts != nullptr ? facts->boxText : "";
}

const char* AutomaticRunLogoErrorText(LogoError error) {
    const LogoErrorFacts* facts = LogoErrorFactsOf(error);
    return facts != nullptr ? facts->automaticRunText : "";
}

ExitStatus LogoErrorExitStatus(LogoError error) {
    const LogoErrorFacts* facts = LogoErrorFactsOf(error);
    return facts != nullptr ? facts->exitStatus : ExitStatus::kDone;
}

void NoteLogoCheck(LogoError error) {
    if (const LogoErrorFacts* facts = LogoErrorFactsOf(error)) {
        // A file that cannot be loaded has no code of its own, so an earlier 10 or 11 stays in
        // place.
        if (facts->writeResult != kResultNone) WriteResult = facts->writeResult;
        return;
    }
    // The exchange succeeds only while WriteResult still holds the code just loaded, so a result
    // stored by another thread in between is not wiped out.
    std::int32_t code = WriteResult.load();
    if (code == kResultWrongSize || code == kResultNotMonochrome)
        WriteResult.compare_exchange_strong(code, kResultNone);
}

namespace {
// Needs a file whose error is kNone: a refused one has empty monoRows, and the copy would run past
// their end. The checked size gives 48 rows of 16 bytes.
RawBits RawBitsOf(const LogoFile& file) {
    RawBits bits{};
    std::copy_n(file.picture.monoRows.begin(), kLogoBytes, bits.begin());
    return bits;
}
}  // namespace

void TakeLogo(const LogoFile& file, const std::string& path, WriteJob& job) {
    job.rawBits = RawBitsOf(file);
    // Must follow the assignment of rawBits, from which the frame is computed.
    ConvertLogo(job);
    // The record names the file wherever the program was started from.
    job.logoPath = platform::AbsolutePath(path);
}

std::optional<BmpPicture> ReadLogoPicture(const std::string& path) {
    LogoFile file = ReadLogoFile(path);
    if (file.error != LogoError::kNone) return std::nullopt;
    // The move is spelled out because a member of a local variable is not moved by a plain return.
    return std::move(file.picture);
}

// Each frame byte gathers eight pixels lying below one another, while a row byte holds eight side
// by side. For page 1 and x = 3 the loop reads rows 8 to 15, which start at bytes 128, 144 and so
// on up to 240, and stores the result at index 128 * 1 + 3 = 131.
LogoFrame LogoFrameOf(const RawBits& rawBits) {
    constexpr int kRowBytes = kLogoWidth / 8;
    LogoFrame logo{};
    for (int page = 0; page < kLogoHeight / 8; ++page) {
        for (int x = 0; x < kLogoWidth; ++x) {
            std::uint8_t column = 0;
            for (int k = 0; k < 8; ++k) {
                if (MonoBit(rawBits.data() + kRowBytes * (8 * page + k), x))
                    column |= static_cast<std::uint8_t>(1u << k);
            }
            // Inverted so that index 0 gives a 1-bit: with only the top pixel at index 1, column
            // is 0x01 and 0xFE is stored.
            logo[kLogoWidth * page + x] = static_cast<std::uint8_t>(~column);
        }
    }
    return logo;
}

LogoFrame LogoFrameOf(const LogoFile& file) {
    return LogoFrameOf(RawBitsOf(file));
}

void ConvertLogo(WriteJob& job) {
    job.logo = LogoFrameOf(job.rawBits);
}

}  // namespace velmora
