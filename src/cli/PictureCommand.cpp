#include "cli/PictureCommand.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "logo/ConvertOptionsText.h"
#include "logo/HalfBlockArt.h"
#include "logo/LogoBmp.h"
#include "logo/LogoConversion.h"
#include "platform/ExecInstead.h"
#include "platform/ExecutableDir.h"
#include "platform/Files.h"
#include "write/BmpReader.h"

namespace velmora {

const char* const kPictureUsage =
    "\n"
    "       velmora-cli convert IN OUT.bmp [--fit|--fill|--stretch|--original]\n"
    "                   [--threshold N|auto] [--dither KIND] [--invert] [--rotate DEG]\n"
    "                   [--mirror h|v] [--background white|black] [--force] [--quiet]\n"
    "       velmora-cli show FILE [the options of convert]\n"
    "convert makes any picture (PNG, JPEG, GIF, BMP, SVG, WebP, TIFF) into the 128x48\n"
    "1-bit BMP that --logo takes, and prints it as the board will show it; show only\n"
    "prints it (a logo BMP as it is, any other picture converted).\n"
    "  --fit                   the whole picture inside 128x48, aspect kept, padded\n"
    "  --fill                  covers 128x48, aspect kept, the middle kept\n"
    "  --stretch               to 128x48\n"
    "  --original              no scaling, centred, cropped (default for a picture that\n"
    "                          fits; a larger one is fitted)\n"
    "  --threshold N|auto      a dot where the brightness (0-255, in linear light encoded\n"
    "                          back to sRGB) is below N (default 128); auto: Otsu's\n"
    "  --dither KIND           none (default), floyd-steinberg, atkinson, bayer (8x8)\n"
    "  --invert                dots and blanks swapped\n"
    "  --rotate DEG            0, 90, 180 or 270 degrees clockwise, before scaling\n"
    "  --mirror h|v            mirror left-right (h) or top-bottom (v), after rotating\n"
    "  --background white|black  the padding and what shows through transparency\n"
    "                          (default white)\n"
    "  --force                 replace OUT when it exists (never done without)\n"
    "  --quiet                 print nothing but errors\n"
    "Output: 24 lines of 128 characters, each two dots one above the other (\"▀\" the\n"
    "upper, \"▄\" the lower, \"█\" both, a space neither).\n"
    "Exit status of convert and show: 0 done; 64 usage error; 65 the picture cannot\n"
    "be read (missing, not a picture, broken, empty or too large); 69 this build\n"
    "reads only 1-bit BMP files (velmora-picture missing, or Windows); 73 OUT exists\n"
    "(without --force) or cannot be written.\n";

namespace {

struct PictureArgs {
    bool convert = false;
    std::string in;
    std::string out;
    logo::ConvertOptions options;
    bool force = false;
    bool quiet = false;
};

int PictureUsageError(const std::string& error) {
    std::fprintf(stderr, "velmora-cli: %s\n(see velmora-cli --help)\n", error.c_str());
    return kExitPictureUsage;
}

// Parses args into parsed; returns what is wrong, or nothing.
std::optional<std::string> ParsePictureArgs(const std::vector<std::string>& args,
                                            PictureArgs& parsed) {
    parsed.convert = args[0] == "convert";
    std::vector<std::string> files;
    std::optional<logo::Scaling> scaling;
    for (std::size_t i = 1; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> inlineValue;
        if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = name.substr(eq + 1);
            name.resize(eq);
        }
        auto value = [&](std::string& out) {
            if (inlineValue) {
                out = *inlineValue;
                return true;
            }
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string text;
        auto setScaling = [&](logo::Scaling s) -> std::optional<std::string> {
            if (scaling && *scaling != s)
                return "give only one of --fit, --fill, --stretch, --original";
            scaling = s;
            return std::nullopt;
        };
        if (name == "--fit" || name == "--fill" || name == "--stretch" || name == "--original") {
            if (auto error = setScaling(*logo::ParseScaling(std::string_view(name).substr(2))))
                return error;
        } else if (name == "--threshold") {
            if (!value(text) || !logo::ParseThreshold(text, parsed.options.threshold))
                return "--threshold takes 0-255 or auto";
        } else if (name == "--dither") {
            const auto dither = value(text) ? logo::ParseDither(text) : std::nullopt;
            if (!dither) return "--dither takes " + std::string(logo::DitherChoices());
            parsed.options.dither = *dither;
        } else if (name == "--invert") {
            parsed.options.invert = true;
        } else if (name == "--rotate") {
            const auto rotation = value(text) ? logo::ParseRotation(text) : std::nullopt;
            if (!rotation) return "--rotate takes 0, 90, 180 or 270";
            parsed.options.rotation = *rotation;
        } else if (name == "--mirror") {
            if (!value(text) || (text != "h" && text != "v")) return "--mirror takes h or v";
            (text == "h" ? parsed.options.mirrorHorizontal : parsed.options.mirrorVertical) = true;
        } else if (name == "--background") {
            const auto background = value(text) ? logo::ParseBackground(text) : std::nullopt;
            if (!background) return "--background takes white or black";
            parsed.options.background = *background;
        } else if (name == "--force" && parsed.convert) {
            parsed.force = true;
        } else if (name == "--quiet" && parsed.convert) {
            parsed.quiet = true;
        } else if (name.rfind("-", 0) == 0 && name != "-") {
            return "unknown option \"" + args[i] + "\" for " + args[0];
        } else {
            files.push_back(args[i]);
        }
        if (inlineValue &&
            (name == "--fit" || name == "--fill" || name == "--stretch" || name == "--original" ||
             name == "--invert" || name == "--force" || name == "--quiet"))
            return name + " takes no value";
    }
    if (scaling) parsed.options.scaling = *scaling;
    const std::size_t wanted = parsed.convert ? 2 : 1;
    if (files.size() != wanted)
        return parsed.convert ? "convert takes a picture and the BMP file to write"
                              : "show takes one picture";
    parsed.in = files[0];
    if (parsed.convert) parsed.out = files[1];
    return std::nullopt;
}

bool PathTaken(const std::string& path) {
    std::error_code error;
    const auto status = std::filesystem::symlink_status(path, error);
    return !error && status.type() != std::filesystem::file_type::not_found;
}

}  // namespace

bool IsPictureCommand(const std::vector<std::string>& args) {
    return !args.empty() && (args[0] == "convert" || args[0] == "show");
}

PictureRead ReadMonoBmpPicture(const std::string& path) {
    PictureRead result;
    // A 1-bit BMP of any sensible size is far below this.
    constexpr std::size_t kMostBmpBytes = 64u << 20;
    const platform::SmallFile file = platform::ReadSmallFile(path, kMostBmpBytes);
    if (!file.Read()) {
        result.status = kExitPictureUnreadable;
        result.error = path + ": " +
                       (file.status == platform::SmallFile::Status::kMissing ? "no such file"
                                                                             : file.error.Text());
        if (file.status == platform::SmallFile::Status::kUnreadable && file.error.ok())
            result.error = path + ": not a regular file, or too large";
        return result;
    }
    const BmpReadResult bmp = ReadBmp(
        std::span(reinterpret_cast<const std::uint8_t*>(file.bytes.data()), file.bytes.size()));
    if (!bmp.Ok() || bmp.picture.bitsPerPixel != 1) {
        result.status = kExitPictureUnavailable;
        return result;
    }
    if (std::int64_t{bmp.picture.width} * bmp.picture.height * 4 > logo::kMostPictureBytes) {
        result.status = kExitPictureUnreadable;
        result.error = path + ": picture too large: " + std::to_string(bmp.picture.width) + " x " +
                       std::to_string(bmp.picture.height) + " pixels";
        return result;
    }
    result.picture = logo::MonoBmpPicture(bmp.picture);
    return result;
}

PictureRead ReadPictureOrHandOver(const std::string& path, const std::vector<std::string>& args) {
    PictureRead result = ReadMonoBmpPicture(path);
    if (result.status != kExitPictureUnavailable) return result;
    const std::string dir = platform::ExecutableDir();
    std::string tool = VELMORA_LIBEXEC_DIR "/velmora-picture";
    for (const std::string& beside :
         {dir + "velmora-picture", dir + VELMORA_LIBEXEC_FROM_BIN "/velmora-picture"}) {
        if (PathTaken(beside + platform::kProgramSuffix)) {
            tool = beside;
            break;
        }
    }
    const platform::SysError failed = platform::ExecInstead(tool, args);
    result.error = path + ": only 1-bit BMP files can be read here; other pictures need " + tool +
                   " (" + failed.Text() + ")";
    return result;
}

int RunPictureCommand(const std::vector<std::string>& args, const PictureReader& read) {
    PictureArgs parsed;
    if (const auto error = ParsePictureArgs(args, parsed)) return PictureUsageError(*error);
    if (parsed.convert && !parsed.force && PathTaken(parsed.out)) {
        std::fprintf(stderr, "velmora-cli: %s exists; give --force to replace it\n",
                     parsed.out.c_str());
        return kExitOutputNotWritten;
    }
    PictureRead picture = read(parsed.in, parsed.options);
    if (picture.status != 0) {
        std::fprintf(stderr, "velmora-cli: %s\n", picture.error.c_str());
        return picture.status;
    }
    logo::LogoConversion conversion(std::move(picture.picture));
    const logo::ConvertedLogo logo = conversion.Convert(parsed.options);
    if (parsed.convert) {
        const std::vector<std::uint8_t> bmp = logo::LogoBmpBytes(logo.bits);
        if (const platform::SysError failed = platform::ReplaceFile(
                parsed.out,
                std::string_view(reinterpret_cast<const char*>(bmp.data()), bmp.size()))) {
            std::fprintf(stderr, "velmora-cli: cannot write %s: %s\n", parsed.out.c_str(),
                         failed.Text().c_str());
            return kExitOutputNotWritten;
        }
    }
    if (!parsed.quiet) {
        const std::string art = logo::HalfBlockArt(logo.frame);
        std::fwrite(art.data(), 1, art.size(), stdout);
    }
    return 0;
}

}  // namespace velmora
