#include "write/LogoBitmap.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "write/BmpReader.h"
#include "write/WriteControl.h"

namespace velmora {
namespace {

constexpr const char* kCannotLoadText = "错误: 请确认位图文件是否正确!";
constexpr const char* kWrongSizeText =
    "错误: 当前位图格式错误, 位图格式必须是128*48点阵!\n请重新选择位图!";
constexpr const char* kNotMonochromeText =
    "错误: 当前位图格式错误, 位图像素必须为单色!\n请重新选择位图!";

// A logo file is under a kilobyte; a file past this is not one we load.
constexpr off_t kMaxFileBytes = 64 * 1024 * 1024;

// The bytes of the regular file at path (a UTF-8 path, taken as it is), or
// nothing when it cannot be read.
std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::string& path) {
    // Non-blocking open, so that a FIFO chosen by mistake cannot hang the window.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    std::optional<std::vector<std::uint8_t>> bytes;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxFileBytes) {
        bytes.emplace();
        std::uint8_t buffer[16384];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 || bytes->size() > static_cast<std::size_t>(kMaxFileBytes)) {
                bytes.reset();
                break;
            }
            if (n == 0) break;
            bytes->insert(bytes->end(), buffer, buffer + n);
        }
    }
    ::close(fd);
    return bytes;
}

}  // namespace

int LoadLogo(FormSeam& ui, WriteJob& job) {
    const std::string path = ui.Text(kPathEdit);
    if (path.empty()) return 0;

    const std::optional<std::vector<std::uint8_t>> file = ReadFileBytes(path);
    const BmpReadResult bmp = file ? ReadBmp(*file) : BmpReadResult{BmpError::kNotBmp, {}};
    if (!bmp.Ok()) {
        ui.MessageBox(BoxKind::Form, kCannotLoadText);
        return 0;
    }
    // The size is checked before the depth: a picture wrong in both is a size error.
    if (bmp.picture.width != kLogoWidth || bmp.picture.height != kLogoHeight) {
        WriteResult = kResultWrongSize;
        ui.MessageBox(BoxKind::Form, kWrongSizeText);
        return 0;
    }
    if (bmp.picture.bitsPerPixel != 1) {
        WriteResult = kResultNotMonochrome;
        ui.MessageBox(BoxKind::Form, kNotMonochromeText);
        return 0;
    }

    job.rawBits.fill(0);
    std::copy_n(bmp.picture.monoRows.begin(), kLogoBytes, job.rawBits.begin());
    ConvertLogo(job);

    std::int32_t code = WriteResult.load();
    if (code == kResultWrongSize || code == kResultNotMonochrome) {
        WriteResult.compare_exchange_strong(code, kResultNone);
    }
    return 1;
}

void ConvertLogo(WriteJob& job) {
    constexpr int kRowBytes = kLogoWidth / 8;
    for (int page = 0; page < kLogoHeight / 8; ++page) {
        for (int x = 0; x < kLogoWidth; ++x) {
            std::uint8_t column = 0;
            for (int k = 0; k < 8; ++k) {
                const std::uint8_t bits = job.rawBits[kRowBytes * (8 * page + k) + x / 8];
                if (bits >> (7 - x % 8) & 1) column |= static_cast<std::uint8_t>(1u << k);
            }
            job.logo[kLogoWidth * page + x] = static_cast<std::uint8_t>(~column);
        }
    }
}

}  // namespace velmora
