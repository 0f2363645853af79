// velmora-cli convert and show: a picture made into a logo BMP, and a logo
// printed as the board will show it. How the picture file is read is given
// by the program: velmora-cli reads 1-bit BMPs itself and hands every other
// picture to velmora-picture, which decodes with Qt.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "logo/ConvertOptions.h"
#include "logo/RgbaPicture.h"
#include "write/ExitStatus.h"

namespace velmora {

struct PictureRead {
    // kDone, kUnreadable or kPictureUnavailable.
    ExitStatus status = ExitStatus::kDone;
    std::string error;
    logo::RgbaPicture picture;
};

// Reads the picture at path; options give the size a drawing is made at.
using PictureReader =
    std::function<PictureRead(const std::string& path, const logo::ConvertOptions& options)>;

// True when the arguments start with "convert" or "show".
bool IsPictureCommand(const std::vector<std::string>& args);

// Runs "convert IN OUT [options]" or "show FILE [options]" (args as after the
// program's name); returns the exit status.
int RunPictureCommand(const std::vector<std::string>& args, const PictureReader& read);

// A 1-bit BMP read as the logo loader reads it (status 0). Anything else:
// status kPictureUnavailable and no error text when the file is there but
// something other than a 1-bit BMP, kUnreadable with the cause
// when it cannot be read at all.
PictureRead ReadMonoBmpPicture(const std::string& path);

// velmora-cli's reader: a 1-bit BMP itself; any other picture by running
// velmora-picture with args in place of this process (beside the executable,
// else where it is installed). Where that cannot be done (Windows, or
// velmora-picture missing), status kPictureUnavailable with the reason.
PictureRead ReadPictureOrHandOver(const std::string& path, const std::vector<std::string>& args);

// The part of velmora-cli's --help about convert and show.
std::string PictureUsage();

}  // namespace velmora
