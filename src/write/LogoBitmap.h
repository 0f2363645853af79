// The logo: loading the BMP file named in the path edit, its size and depth
// checks, and its conversion into the frame the display board takes.
#pragma once

#include <optional>
#include <string>

#include "platform/Files.h"
#include "write/BmpReader.h"
#include "write/ExitStatus.h"
#include "write/WriteJob.h"

namespace velmora {

// Why a logo file cannot be taken.
enum class LogoError {
    kNone,
    kCannotLoad,     // not a bitmap we can read
    kWrongSize,      // not 128 x 48 (WriteResult 10)
    kNotMonochrome,  // 128 x 48 but not 1 bit per pixel (WriteResult 11)
};

// A logo file read and checked, not yet taken into a write job.
struct LogoFile {
    LogoError error = LogoError::kCannotLoad;
    BmpPicture picture;  // the picture when error is kNone
};

// A BMP file read whole and parsed, as the loader reads a logo and velmora-cli
// show and convert read a 1-bit BMP: never more than a logo file could be
// (kMaxBmpFileBytes), never blocking on a FIFO or device put in its place.
struct BmpFile {
    platform::SmallFile file;  // the read; its bytes are let go once parsed
    BmpReadResult bmp;         // when the file was read
};
inline constexpr std::size_t kMaxBmpFileBytes = 64 * 1024 * 1024;
BmpFile ReadBmpFile(const std::string& path);

// Reads and checks the file at path; touches nothing else.
LogoFile ReadLogoFile(const std::string& path);

// The checks of ReadLogoFile on a BMP already parsed (a logo kept inside
// another file).
LogoFile CheckLogo(BmpReadResult bmp);

// The form box text that tells the operator why a logo file was refused.
const char* LogoErrorText(LogoError error);
// The same for "自动写入", which says it in an application box without the
// form box's last line ("请重新选择位图!").
const char* AutomaticRunLogoErrorText(LogoError error);
// velmora-cli's exit status for a logo it refuses: the WriteResult of the
// check (10, 11), or unreadable data for a file that is no bitmap we read.
ExitStatus LogoErrorExitStatus(LogoError error);

// Records a file's check in WriteResult as a load does: 10 or 11 for a
// failed check, a 10 or 11 cleared when the file was taken.
void NoteLogoCheck(LogoError error);

// Takes a checked file (error kNone) into job: rawBits, logo and logoPath
// (the file's absolute path).
void TakeLogo(const LogoFile& file, const std::string& path, WriteJob& job);

// The picture of a logo file as LoadLogo (write/LoadLogo.h) reads it, for the
// preview; empty when the file cannot be read as a 128 x 48, 1-bit bitmap.
std::optional<BmpPicture> ReadLogoPicture(const std::string& path);

// The frame of a picture's bits: page p, column x holds rows 8p..8p+7 of
// column x with the top row in bit 0, and a 1-bit where the pixel's colour
// index is 0.
LogoFrame LogoFrameOf(const RawBits& rawBits);

// The frame of a checked logo file (error kNone), as TakeLogo would take it.
LogoFrame LogoFrameOf(const LogoFile& file);

// Fills job.logo from job.rawBits (LogoFrameOf).
void ConvertLogo(WriteJob& job);

}  // namespace velmora
