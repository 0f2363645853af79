// The conversion options as text, the one place where their names are read
// and written: the command line (--dither atkinson) and config.ini use these.
//
//   scaling     auto | fit | fill | stretch | original
//   background  white | black
//   threshold   0-255 | auto
//   dither      none | floyd-steinberg | atkinson | bayer
//   rotation    0 | 90 | 180 | 270
//   mirror      h | v (horizontal, vertical)
//   invert      0 | 1 (config.ini), a flag on the command line
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "logo/ConvertOptions.h"

namespace velmora::logo {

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

// Every choice of an option in one line each, for usage texts:
// "fit|fill|stretch|original" and so on.
std::string_view ScalingChoices();
std::string_view DitherChoices();

}  // namespace velmora::logo
