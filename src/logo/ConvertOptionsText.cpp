#include "logo/ConvertOptionsText.h"

#include <array>
#include <charconv>
#include <utility>

namespace velmora::logo {
namespace {

constexpr std::array<std::pair<Scaling, std::string_view>, 5> kScalingNames{{
    {Scaling::kAuto, "auto"},
    {Scaling::kFit, "fit"},
    {Scaling::kFill, "fill"},
    {Scaling::kStretch, "stretch"},
    {Scaling::kOriginal, "original"},
}};
constexpr std::array<std::pair<Background, std::string_view>, 2> kBackgroundNames{{
    {Background::kWhite, "white"},
    {Background::kBlack, "black"},
}};
constexpr std::array<std::pair<Dither, std::string_view>, 4> kDitherNames{{
    {Dither::kNone, "none"},
    {Dither::kFloydSteinberg, "floyd-steinberg"},
    {Dither::kAtkinson, "atkinson"},
    {Dither::kBayer, "bayer"},
}};

template <typename Enum, std::size_t N>
std::string_view NameIn(const std::array<std::pair<Enum, std::string_view>, N>& names, Enum value) {
    for (const auto& [v, name] : names)
        if (v == value) return name;
    return names[0].second;
}

template <typename Enum, std::size_t N>
std::optional<Enum> ValueIn(const std::array<std::pair<Enum, std::string_view>, N>& names,
                            std::string_view text) {
    for (const auto& [v, name] : names)
        if (name == text) return v;
    return std::nullopt;
}

std::optional<int> WholeNumberIn(std::string_view text, int lowest, int highest) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || at != end || value < lowest || value > highest)
        return std::nullopt;
    return value;
}

}  // namespace

std::string_view ScalingName(Scaling scaling) {
    return NameIn(kScalingNames, scaling);
}
std::optional<Scaling> ParseScaling(std::string_view text) {
    return ValueIn(kScalingNames, text);
}

std::string_view BackgroundName(Background background) {
    return NameIn(kBackgroundNames, background);
}
std::optional<Background> ParseBackground(std::string_view text) {
    return ValueIn(kBackgroundNames, text);
}

std::string_view DitherName(Dither dither) {
    return NameIn(kDitherNames, dither);
}
std::optional<Dither> ParseDither(std::string_view text) {
    return ValueIn(kDitherNames, text);
}

std::string ThresholdText(std::optional<int> threshold) {
    return threshold ? std::to_string(*threshold) : std::string("auto");
}

bool ParseThreshold(std::string_view text, std::optional<int>& threshold) {
    if (text == "auto") {
        threshold.reset();
        return true;
    }
    const std::optional<int> value = WholeNumberIn(text, 0, 255);
    if (value) threshold = value;
    return value.has_value();
}

std::string RotationText(int rotation) {
    return std::to_string(rotation);
}

std::optional<int> ParseRotation(std::string_view text) {
    const std::optional<int> value = WholeNumberIn(text, 0, 270);
    if (!value || *value % 90 != 0) return std::nullopt;
    return value;
}

std::string_view FlagText(bool on) {
    return on ? "1" : "0";
}

std::optional<bool> ParseFlag(std::string_view text) {
    for (std::string_view yes : {"1", "true", "yes", "on"})
        if (text == yes) return true;
    for (std::string_view no : {"0", "false", "no", "off"})
        if (text == no) return false;
    return std::nullopt;
}

std::string_view ScalingChoices() {
    return "auto|fit|fill|stretch|original";
}
std::string_view DitherChoices() {
    return "none|floyd-steinberg|atkinson|bayer";
}

}  // namespace velmora::logo
