/*
 * Turns a picture into a 1-bit logo BMP or prints it as half-block text, with one run function
 * behind both commands. RunPictureCommand parses the arguments into a PictureArgs, gets the pixels
 * through the reader its caller passes in, fills in recommended options if asked, converts, then
 * writes the file and prints the art. ReadPictureOrHandOver tries ReadMonoBmpPicture first and
 * starts the other program only on kPictureUnavailable. The usage text comes from the same option
 * tables that the parser looks names up in, so an option added there reaches both.
 */
#include "cli/PictureCommand.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/CliOptionTable.h"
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

namespace {

// The usage text around the option lists, which the option tables give.
constexpr const char* kPictureUsageShow = "       velmora-cli show FILE [the options of convert]\n";
constexpr const char* kPictureUsageAbout =
    "convert makes any picture (PNG, JPEG, GIF, BMP, SVG, WebP, TIFF) into the 128x48\n"
    "1-bit BMP that --logo takes, and prints it as the board will show it; show only\n"
    "prints it (a logo BMP as it is, any other picture converted).\n";
constexpr const char* kPictureUsageRest =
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

// The synopsis of convert: every option in brackets, the scaling flags in
// one, in lines of at most 80 characters.
std::string ConvertSynopsis(const std::vector<logo::ConvertFlag>& flags) {
    // The items are collected first and wrapped afterwards, so that a line breaks between two
    // bracketed items and not inside one.
    std::vector<std::string> items;
    std::string scalings;
    for (const logo::ConvertFlag& flag : flags) {
        if (flag.option == logo::ConvertOption::kScaling) {
            scalings += (scalings.empty() ? "" : "|") + flag.name;
            continue;
        }
        // The first flag that is not a scaling closes the group, so the scaling flags must stand
        // together in the table with another flag after them. The exchange empties the string,
        // which keeps the group from being added twice.
        if (!scalings.empty()) items.push_back("[" + std::exchange(scalings, "") + "]");
        items.push_back("[" + flag.name + (flag.placeholder.empty() ? "" : " " + flag.placeholder) +
                        "]");
    }
    for (const CliOption& option : CliOptionTable())
        if (option.scope == CliScope::kPicture || option.scope == CliScope::kConvert)
            items.push_back("[" + std::string(option.name) + "]");
    constexpr std::size_t kWidth = 80;
    // 19 is 7 spaces, the 11 letters of the program's name and one space, so continuation lines
    // start under the word "convert".
    const std::string indent(19, ' ');
    std::string text;
    std::string line = "       velmora-cli convert IN OUT.bmp";
    for (const std::string& item : items) {
        // The 1 is the space before the item: a line of 70 characters takes an item of 9 (70 + 1 +
        // 9 = 80), while an item of 10 starts a new line.
        if (line.size() + 1 + item.size() > kWidth) {
            text += line + "\n";
            line = indent + item;
        } else {
            line += " " + item;
        }
    }
    return text + line + "\n";
}

}  // namespace

std::string PictureUsage() {
    const std::vector<logo::ConvertFlag> flags = logo::ConvertFlags();
    std::string text = "\n" + ConvertSynopsis(flags) + kPictureUsageShow + kPictureUsageAbout;
    for (const logo::ConvertFlag& flag : flags)
        text += UsageEntry(
            flag.placeholder.empty() ? flag.name : flag.name + " " + flag.placeholder, flag.help);
    return text + CliOptionsUsage(CliScope::kPicture) + CliOptionsUsage(CliScope::kConvert) +
           kPictureUsageRest;
}

namespace {

// What one command line asks for. The path out is filled for convert alone. Parsing changes only
// the options that are named, so a caller may preset them before it parses.
struct PictureArgs {
    bool convert = false;
    std::string in;
    std::string out;
    logo::ConvertOptions options;
    bool force = false;
    bool quiet = false;
    bool autoOptions = false;
};

// Compares the last four characters in lower case, so "a.BMP" passes and a path shorter than four
// characters does not. The cast to unsigned char is needed because tolower is undefined for
// negative char values.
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
    // The file is read a second time, through the write's own loader, so that the verdict is the
    // one --logo would give and not one drawn from the picture already shown.
    const LogoFile file = ReadLogoFile(path);
    if (file.error == LogoError::kNone) return ExitStatus::kDone;
    // A file that cannot be loaded and is not named .bmp is taken for another kind of picture,
    // which nobody would expect --logo to accept, so it is no refusal.
    if (file.error == LogoError::kCannotLoad && !HasBmpExtension(path)) return ExitStatus::kDone;
    std::string why = OneLine(LogoErrorText(file.error));
    if (file.error == LogoError::kWrongSize)
        why += " (" + std::to_string(width) + " x " + std::to_string(height) + ")";
    std::fprintf(stderr, "velmora-cli: --logo would refuse %s: %s\n", path.c_str(), why.c_str());
    return LogoErrorExitStatus(file.error);
}

// Parses args into parsed; returns what is wrong, or nothing.
std::optional<std::string> ParsePictureArgs(const std::vector<std::string>& args,
                                            PictureArgs& parsed) {
    // Anything but "convert" counts as show here, so args must not be empty and should have passed
    // IsPictureCommand.
    parsed.convert = args[0] == "convert";
    const std::vector<logo::ConvertFlag> flags = logo::ConvertFlags();
    std::vector<std::string> files;
    std::optional<std::string> scalingFlag;
    for (std::size_t i = 1; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> inlineValue;
        // Only a word that starts with "--" is split, at its first "=": "--x=a=b" gives the name
        // "--x" and the value "a=b", while a file called "a=b.png" stays whole.
        if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = name.substr(eq + 1);
            name.resize(eq);
        }
        const auto flag = std::find_if(flags.begin(), flags.end(),
                                       [&](const logo::ConvertFlag& f) { return f.name == name; });
        if (flag != flags.end()) {
            std::string value;
            if (flag->placeholder.empty()) {
                if (inlineValue) return name + " takes no value";
            } else if (inlineValue) {
                value = *inlineValue;
            } else if (i + 1 < args.size()) {
                // The next word is taken as the value whatever it looks like, even with a leading
                // dash, and is skipped by the loop. With no word left the value stays empty and
                // TakeConvertFlag has to judge it.
                value = args[++i];
            }
            if (flag->option == logo::ConvertOption::kScaling) {
                // The same scaling flag may be repeated; two different ones are refused, since the
                // later would silently win. The message lists the names from the table.
                if (scalingFlag && *scalingFlag != name) {
                    std::string names;
                    for (const logo::ConvertFlag& f : flags)
                        if (f.option == logo::ConvertOption::kScaling)
                            names += (names.empty() ? "" : ", ") + f.name;
                    return "give only one of " + names;
                }
                scalingFlag = name;
            }
            if (auto error = logo::TakeConvertFlag(name, value, parsed.options)) return error;
            continue;
        }
        const CliOption* option = FindCliOption(name);
        // An option for convert alone is not accepted by show: it falls through to the unknown
        // option message below.
        if (option != nullptr && (option->scope == CliScope::kPicture ||
                                  (option->scope == CliScope::kConvert && parsed.convert))) {
            if (inlineValue) return name + " takes no value";
            // Or-ing keeps what an earlier option has set, so the order of these options and a
            // repeat of one make no difference.
            parsed.autoOptions |= option->id == CliOptionId::kAutoOptions;
            parsed.force |= option->id == CliOptionId::kForce;
            parsed.quiet |= option->id == CliOptionId::kQuiet;
            continue;
        }
        // A lone "-" passes as a file name. The message quotes the whole word as typed, with any
        // "=value" that was cut off the name.
        if (name.rfind("-", 0) == 0 && name != "-")
            return "unknown option \"" + args[i] + "\" for " + args[0];
        files.push_back(args[i]);
    }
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
    using enum logo::ConvertOption;
    // The arguments come out in the fixed order of the list below, joined by single spaces,
    // whatever order the user typed them in.
    std::string text;
    for (const logo::ConvertOption option : {kScaling, kBackground, kThreshold, kDither, kRotation,
                                             kMirrorHorizontal, kMirrorVertical, kInvert}) {
        // No rotation is said by leaving it out.
        if (option == kRotation && o.rotation == 0) continue;
        const std::string argument = logo::ConvertArgument(option, o);
        // An option with no argument to show is skipped before the space is added, so no double or
        // leading space appears.
        if (argument.empty()) continue;
        if (!text.empty()) text += ' ';
        text += argument;
    }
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

}  // namespace

bool IsPictureCommand(const std::vector<std::string>& args) {
    return !args.empty() && (args[0] == "convert" || args[0] == "show");
}

// Ends in one of three ways: a picture; kUnreadable with a text; or kPictureUnavailable without
// one, which tells ReadPictureOrHandOver to try the other program.
PictureRead ReadMonoBmpPicture(const std::string& path) {
    PictureRead result;
    const BmpFile read = ReadBmpFile(path);
    const platform::SmallFile& file = read.file;
    if (!file.Read()) {
        result.status = ExitStatus::kUnreadable;
        result.error = path + ": " +
                       (file.status == platform::SmallFile::Status::kMissing ? "no such file"
                                                                             : file.error.Text());
        // An unreadable file without a system error was turned down by the reader itself, so the
        // empty error text is replaced by a cause.
        if (file.status == platform::SmallFile::Status::kUnreadable && file.error.ok())
            result.error = path + ": not a regular file, or too large";
        return result;
    }
    const BmpReadResult& bmp = read.bmp;
    if (!bmp.Ok() || bmp.picture.bitsPerPixel != 1) {
        result.status = ExitStatus::kPictureUnavailable;
        return result;
    }
    // Four bytes a pixel are checked before the picture is expanded. Widening first matters: 30000
    // x 20000 x 4 is 2,400,000,000, more than a 32-bit int holds.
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
    // A picture that was read and a file that cannot be read both end here; another program would
    // not help with the second.
    if (result.status != ExitStatus::kPictureUnavailable) return result;
    const std::string dir = platform::ExecutableDir();
    std::string tool = VELMORA_LIBEXEC_DIR "/velmora-picture";
    // The directory of the executable is tried first, then the libexec directory relative to it.
    // If neither has the program, the installed path set above is used without a check, and a
    // failure shows when it is run.
    for (const std::string& beside :
         {dir + "velmora-picture", dir + VELMORA_LIBEXEC_FROM_BIN "/velmora-picture"}) {
        if (platform::PathTaken(beside + platform::kProgramSuffix)) {
            tool = beside;
            break;
        }
    }
    // On success this call does not return, as the other program takes over the process. The lines
    // below therefore run only on failure, with the status still kPictureUnavailable.
    const platform::SysError failed = platform::ExecInstead(tool, args);
    result.error = path + ": only 1-bit BMP files can be read here; other pictures need " + tool +
                   " (" + failed.Text() + ")";
    return result;
}

int RunPictureCommand(const std::vector<std::string>& args, const PictureReader& read) {
    PictureArgs parsed;
    if (const auto error = ParsePictureArgs(args, parsed)) return UsageError(*error);
    // Checked before the picture is read, so that an existing OUT is refused without decoding
    // anything or handing over to another program.
    if (parsed.convert && !parsed.force && platform::PathTaken(parsed.out)) {
        std::fprintf(stderr, "velmora-cli: %s exists; give --force to replace it\n",
                     parsed.out.c_str());
        return ExitCode(ExitStatus::kOutputNotWritten);
    }
    PictureRead picture = read(parsed.in, parsed.options);
    if (picture.status != ExitStatus::kDone) {
        std::fprintf(stderr, "velmora-cli: %s\n", picture.error.c_str());
        return ExitCode(picture.status);
    }
    // Both are copied now because the picture is moved into the conversion below, and
    // RefusedAsLogo still needs the size of the file as read.
    const int width = picture.picture.width;
    const int height = picture.picture.height;
    if (parsed.autoOptions) {
        // The options chosen from the picture, under those the command line gives.
        const logo::Recommendation chosen = logo::RecommendOptions(picture.picture, parsed.options);
        // The arguments are parsed again on top of the recommended options, so a flag the user
        // typed replaces the recommended value and the rest stay. The result needs no check, as
        // the same arguments have parsed once already. Only the options are taken over from this
        // second parse.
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
        // The file is written before the art is printed, so a failed write ends the run without
        // showing a logo that was not saved.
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
        // Flushed so that the art comes before the refusal that RefusedAsLogo may send to standard
        // error. That check runs for show even when the art is suppressed.
        std::fflush(stdout);
    }
    return ExitCode(parsed.convert ? ExitStatus::kDone : RefusedAsLogo(parsed.in, width, height));
}

}  // namespace velmora
