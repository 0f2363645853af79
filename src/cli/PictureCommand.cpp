#include "cli/PictureCommand.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "cli/CliOptions.h"
#include "logo/ConvertOptionsText.h"
#include "logo/HalfBlockArt.h"
#include "logo/LogoBmp.h"
#include "logo/LogoConversion.h"
#include "logo/RecommendOptions.h"
#include "platform/ExecInstead.h"
#include "platform/ExecutableDir.h"
#include "platform/Files.h"
#include "write/BmpReader.h"
#include "write/LogoBitmap.h"
#include "write/OneLine.h"

namespace velmora {

const char* const kPictureUsage =
    "\n"
    "       velmora-cli convert IN OUT.bmp [--fit|--fill|--stretch|--original]\n"
    "                   [--threshold N|auto] [--dither KIND] [--invert] [--rotate DEG]\n"
    "                   [--mirror h|v] [--background white|black] [--auto-options]\n"
    "                   [--force] [--quiet]\n"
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
    "  --auto-options          choose the options from the picture's brightness: two\n"
    "                          main levels or a few flat ones (a logo, line art, text)\n"
    "                          --threshold auto --dither none; many levels (a photo, a\n"
    "                          shaded illustration) --threshold 128 --dither atkinson;\n"
    "                          --fit for a picture larger than 128x48, else\n"
    "                          --original; --background changed only\n"
    "                          where a transparent field would hide the picture. Options\n"
    "                          given as well win. The first line printed names the\n"
    "                          options used, as they can be given again: \"options:\n"
    "                          --fit --background white --threshold auto --dither none\n"
    "                          (two main levels: a logo, line art or text)\"\n"
    "  --force                 replace OUT when it exists (never done without)\n"
    "  --quiet                 print nothing but errors\n"
    "Output: 24 lines of 128 characters, each two dots one above the other (\"▀\" the\n"
    "upper, \"▄\" the lower, \"█\" both, a space neither).\n"
    "OUT must end in .bmp (any case): what convert writes is a BMP.\n"
    "show of a BMP file that --logo would refuse prints it as converted, then says\n"
    "why --logo refuses it (the write's own message) and ends with the write's\n"
    "status: 10 not 128x48, 11 not 1 bit per pixel, 65 not a bitmap the write reads.\n"
    "Exit status of convert and show: 0 done; 64 usage error (also: OUT not .bmp);\n"
    "65 the picture cannot be read (missing, not a picture, broken, empty or too\n"
    "large); 69 this build reads only 1-bit BMP files (velmora-picture missing, or\n"
    "Windows); 73 OUT exists (without --force) or cannot be written; 10, 11 or 65\n"
    "(show) a BMP that --logo refuses.\n";

namespace {

struct PictureArgs {
    bool convert = false;
    std::string in;
    std::string out;
    logo::ConvertOptions options;
    bool force = false;
    bool quiet = false;
    bool autoOptions = false;
};

bool HasBmpExtension(const std::string& path) {
    if (path.size() < 4) return false;
    std::string extension = path.substr(path.size() - 4);
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".bmp";
}

// show of a BMP file that the write's loader refuses (a file it reads as a
// BMP but of another size or depth, or any .bmp it cannot read): what --logo
// would say, and the write's status for it. 0 when the loader takes the file
// or it is no BMP at all.
ExitStatus RefusedAsLogo(const std::string& path, int width, int height) {
    const LogoFile file = ReadLogoFile(path);
    if (file.error == LogoError::kNone) return ExitStatus::kDone;
    if (file.error == LogoError::kCannotLoad && !HasBmpExtension(path)) return ExitStatus::kDone;
    std::string why = OneLine(LogoErrorText(file.error));
    if (file.error == LogoError::kWrongSize)
        why += " (" + std::to_string(width) + " x " + std::to_string(height) + ")";
    std::fprintf(stderr, "velmora-cli: --logo would refuse %s: %s\n", path.c_str(), why.c_str());
    switch (file.error) {
        case LogoError::kWrongSize:
            return ExitStatus::kWrongSize;
        case LogoError::kNotMonochrome:
            return ExitStatus::kNotMonochrome;
        default:
            return ExitStatus::kUnreadable;
    }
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
        } else if (name == "--auto-options") {
            if (inlineValue) return name + " takes no value";
            parsed.autoOptions = true;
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
    if (parsed.convert) {
        parsed.out = files[1];
        if (!HasBmpExtension(parsed.out))
            return "convert writes a BMP: OUT must end in .bmp, not \"" + parsed.out + "\"";
    }
    return std::nullopt;
}

// The options as the command line gives them, so that a run can be repeated
// with them.
std::string OptionArguments(const logo::ConvertOptions& o) {
    std::string text;
    const auto add = [&](const std::string& part) {
        if (!text.empty()) text += ' ';
        text += part;
    };
    if (o.scaling != logo::Scaling::kAuto) add("--" + std::string(logo::ScalingName(o.scaling)));
    add("--background " + std::string(logo::BackgroundName(o.background)));
    add("--threshold " + logo::ThresholdText(o.threshold));
    add("--dither " + std::string(logo::DitherName(o.dither)));
    if (o.rotation != 0) add("--rotate " + logo::RotationText(o.rotation));
    if (o.mirrorHorizontal) add("--mirror h");
    if (o.mirrorVertical) add("--mirror v");
    if (o.invert) add("--invert");
    return text;
}

const char* KindText(logo::PictureKind kind) {
    switch (kind) {
        case logo::PictureKind::kTwoLevel:
            return "two main levels: a logo, line art or text";
        case logo::PictureKind::kManyLevel:
            return "many levels: a photo or a shaded illustration";
    }
    return "";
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
        result.status = ExitStatus::kUnreadable;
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
        result.status = ExitStatus::kPictureUnavailable;
        return result;
    }
    if (std::int64_t{bmp.picture.width} * bmp.picture.height * 4 > logo::kMostPictureBytes) {
        result.status = ExitStatus::kUnreadable;
        result.error = path + ": picture too large: " + std::to_string(bmp.picture.width) + " x " +
                       std::to_string(bmp.picture.height) + " pixels";
        return result;
    }
    result.picture = logo::MonoBmpPicture(bmp.picture);
    return result;
}

PictureRead ReadPictureOrHandOver(const std::string& path, const std::vector<std::string>& args) {
    PictureRead result = ReadMonoBmpPicture(path);
    if (result.status != ExitStatus::kPictureUnavailable) return result;
    const std::string dir = platform::ExecutableDir();
    std::string tool = VELMORA_LIBEXEC_DIR "/velmora-picture";
    for (const std::string& beside :
         {dir + "velmora-picture", dir + VELMORA_LIBEXEC_FROM_BIN "/velmora-picture"}) {
        if (PathTaken(beside)) {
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
    if (const auto error = ParsePictureArgs(args, parsed)) return UsageError(*error);
    if (parsed.convert && !parsed.force && PathTaken(parsed.out)) {
        std::fprintf(stderr, "velmora-cli: %s exists; give --force to replace it\n",
                     parsed.out.c_str());
        return ExitCode(ExitStatus::kOutputNotWritten);
    }
    PictureRead picture = read(parsed.in, parsed.options);
    if (picture.status != ExitStatus::kDone) {
        std::fprintf(stderr, "velmora-cli: %s\n", picture.error.c_str());
        return ExitCode(picture.status);
    }
    const int width = picture.picture.width;
    const int height = picture.picture.height;
    if (parsed.autoOptions) {
        // The options chosen from the picture, under those the command line gives.
        const logo::Recommendation chosen = logo::RecommendOptions(picture.picture, parsed.options);
        PictureArgs given;
        given.options = chosen.options;
        ParsePictureArgs(args, given);
        parsed.options = given.options;
        if (!parsed.quiet)
            std::printf("options: %s (%s)\n", OptionArguments(parsed.options).c_str(),
                        KindText(chosen.kind));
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
            return ExitCode(ExitStatus::kOutputNotWritten);
        }
    }
    if (!parsed.quiet) {
        const std::string art = logo::HalfBlockArt(logo.frame);
        std::fwrite(art.data(), 1, art.size(), stdout);
        std::fflush(stdout);
    }
    return ExitCode(parsed.convert ? ExitStatus::kDone : RefusedAsLogo(parsed.in, width, height));
}

}  // namespace velmora
