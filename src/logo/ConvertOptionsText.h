// Each conversion option described once: its values' names, which the
// command line (--dither atkinson) and config.ini (DITHER=atkinson) spell
// alike, its command-line flag with the help text, its config.ini key, and
// the label of its control in "转换图片" with each value's entry. velmora-cli
// convert and show, the PICTURE_IMPORT section and the dialog are made from
// these tables.
//
//   scaling     auto | fit | fill | stretch | original  (--fit ... --original)
//   background  white | black
//   threshold   0-255 | auto
//   dither      none | floyd-steinberg | atkinson | bayer
//   rotation    0 | 90 | 180 | 270
//   mirror      h | v on the command line; MIRROR_H and MIRROR_V 1 | 0
//   invert      1 | 0 (config.ini), a flag on the command line
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "logo/ConvertOptions.h"
#include "text/Tr.h"

namespace velmora::logo {

// One value of an option that has a few.
template <typename Value>
struct OptionChoice {
    Value value;
    std::string_view name;   // on the command line and in config.ini
    std::string_view label;  // the dialog's entry
    // Scaling only: the help of the value's own flag (--fit); empty where
    // the value has none (auto, the default, is no flag).
    std::string_view help = {};
};

// In the order of the dialog's lists.
inline constexpr OptionChoice<Scaling> kScalingChoices[] = {
    {Scaling::kAuto, "auto", N_("自动（小图原样，大图适应）")},
    {Scaling::kFit, "fit", N_("适应（完整显示，留边）"),
     "the whole picture inside 128x48, aspect kept, padded"},
    {Scaling::kFill, "fill", N_("填充（铺满，裁去多余）"),
     "covers 128x48, aspect kept, the middle kept"},
    {Scaling::kStretch, "stretch", N_("拉伸（铺满，不保持比例）"), "to 128x48"},
    {Scaling::kOriginal, "original", N_("原始大小（居中，裁切）"),
     "no scaling, centred, cropped (default for a picture that\n"
     "fits; a larger one is fitted)"},
};
inline constexpr OptionChoice<Background> kBackgroundChoices[] = {
    {Background::kWhite, "white", N_("白色")},
    {Background::kBlack, "black", N_("黑色")},
};
inline constexpr OptionChoice<Dither> kDitherChoices[] = {
    {Dither::kNone, "none", N_("无")},
    {Dither::kFloydSteinberg, "floyd-steinberg", N_("Floyd–Steinberg 误差扩散")},
    {Dither::kAtkinson, "atkinson", N_("Atkinson 误差扩散")},
    {Dither::kBayer, "bayer", N_("Bayer 8×8 有序抖动")},
};
inline constexpr OptionChoice<int> kRotationChoices[] = {
    {0, "0", N_("不旋转")},
    {90, "90", N_("顺时针 90°")},
    {180, "180", "180°"},
    {270, "270", N_("顺时针 270°")},
};
// The threshold chosen by Otsu's method; otherwise it is a number 0-255.
inline constexpr OptionChoice<std::nullopt_t> kAutoThreshold = {std::nullopt, "auto",
                                                                N_("自动(&A)")};
inline constexpr int kThresholdMost = 255;

// A field of ConvertOptions.
enum class ConvertOption {
    kScaling,
    kThreshold,
    kDither,
    kInvert,
    kRotation,
    kMirrorHorizontal,
    kMirrorVertical,
    kBackground,
};

struct ConvertOptionText {
    ConvertOption option;
    std::string_view configKey;  // in config.ini's PICTURE_IMPORT
    std::string_view label;      // the dialog's label of its control
    // On the command line: the flag; empty where each value is a flag of
    // its own (scaling: --fit). Where several options share a flag, the
    // value that sets each (--mirror h, --mirror v); the first of them
    // carries the placeholder and the help.
    std::string_view flag;
    std::string_view flagValue;
    std::string_view placeholder;  // the value's, in the usage text; empty: a flag alone
    std::string_view help;         // the usage text's lines, '\n' between them
};

// In the order of the usage text.
inline constexpr ConvertOptionText kConvertOptionTexts[] = {
    {ConvertOption::kScaling, "SCALING", N_("缩放(&S)："), "", "", "", ""},
    {ConvertOption::kThreshold, "THRESHOLD", N_("亮度阈值(&T)："), "--threshold", "", "N|auto",
     "a dot where the brightness (0-255, in linear light encoded\n"
     "back to sRGB) is below N (default 128); auto: Otsu's"},
    {ConvertOption::kDither, "DITHER", N_("抖动(&D)："), "--dither", "", "KIND",
     "none (default), floyd-steinberg, atkinson, bayer (8x8)"},
    {ConvertOption::kInvert, "INVERT", N_("反色(&I)"), "--invert", "", "",
     "dots and blanks swapped"},
    {ConvertOption::kRotation, "ROTATE", N_("旋转(&R)："), "--rotate", "", "DEG",
     "0, 90, 180 or 270 degrees clockwise, before scaling"},
    {ConvertOption::kMirrorHorizontal, "MIRROR_H", N_("水平镜像(&H)"), "--mirror", "h", "h|v",
     "mirror left-right (h) or top-bottom (v), after rotating"},
    {ConvertOption::kMirrorVertical, "MIRROR_V", N_("垂直镜像(&V)"), "--mirror", "v", "", ""},
    {ConvertOption::kBackground, "BACKGROUND", N_("背景(&B)："), "--background", "", "white|black",
     "the padding and what shows through transparency\n(default white)"},
};

const ConvertOptionText& TextOf(ConvertOption option);

// The option's value in options as config.ini spells it ("atkinson", "1").
std::string OptionValueText(ConvertOption option, const ConvertOptions& options);
// Sets the option in options from that spelling; false (options untouched)
// for anything else.
bool SetOptionValue(ConvertOption option, std::string_view text, ConvertOptions& options);

// A flag of the command line, made from the tables.
struct ConvertFlag {
    std::string name;         // "--mirror"
    std::string placeholder;  // "h|v"; empty: the flag takes no value
    std::string_view help;
    ConvertOption option;
};

// Every flag of the conversion in the order of the usage text, each once
// (--fit ... --original, then --threshold ... --background).
std::vector<ConvertFlag> ConvertFlags();

// Takes the flag name with value (empty for a flag that takes none) into
// options. Nothing when taken; else what the flag takes ("--rotate takes
// 0, 90, 180 or 270").
std::optional<std::string> TakeConvertFlag(std::string_view name, std::string_view value,
                                           ConvertOptions& options);

// The command-line argument that gives options this option's value:
// "--fit", "--dither atkinson", "--mirror h"; empty where no argument does
// (scaling auto, a flag that is off).
std::string ConvertArgument(ConvertOption option, const ConvertOptions& options);

std::string_view ScalingName(Scaling scaling);
std::optional<Scaling> ParseScaling(std::string_view text);

std::string_view BackgroundName(Background background);
std::optional<Background> ParseBackground(std::string_view text);

std::string_view DitherName(Dither dither);
std::optional<Dither> ParseDither(std::string_view text);

// "auto" for nullopt, else the number.
std::string ThresholdText(std::optional<int> threshold);
// "auto" (threshold becomes nullopt) or 0-255; false (threshold untouched)
// for anything else.
bool ParseThreshold(std::string_view text, std::optional<int>& threshold);

std::string RotationText(int rotation);
std::optional<int> ParseRotation(std::string_view text);  // 0, 90, 180 or 270

// "1" or "0".
std::string_view FlagText(bool on);
std::optional<bool> ParseFlag(std::string_view text);  // 1/0, true/false, yes/no, on/off

}  // namespace velmora::logo
