/*
 * Turns conversion options into text and back, for stored values and for command line flags. The
 * choice tables and kConvertOptionTexts drive it: names, flags and help come from their rows, and
 * the small templates search them. OptionValueText and SetOptionValue are a pair for one option's
 * value; ConvertArgument and TakeConvertFlag are the pair for flags and fall back on the value
 * functions where a flag takes a value. Text that does not parse leaves the options unchanged.
 */
#include "logo/ConvertOptionsText.h"

#include <algorithm>
#include <charconv>

namespace velmora::logo {
namespace {

// A value that is in no row gets the name of the first row, so the order of a table matters.
template <typename Value, std::size_t N>
std::string_view NameIn(const OptionChoice<Value> (&choices)[N], Value value) {
    for (const auto& choice : choices)
        if (choice.value == value) return choice.name;
    return choices[0].name;
}

// The match is exact: other letter case or a space around the name gives nullopt.
template <typename Value, std::size_t N>
std::optional<Value> ValueIn(const OptionChoice<Value> (&choices)[N], std::string_view text) {
    for (const auto& choice : choices)
        if (choice.name == text) return choice.value;
    return std::nullopt;
}

template <typename Value, std::size_t N>
std::vector<std::string_view> NamesOf(const OptionChoice<Value> (&choices)[N]) {
    std::vector<std::string_view> names;
    for (const auto& choice : choices)
        names.push_back(choice.name);
    return names;
}

std::optional<int> WholeNumberIn(std::string_view text, int lowest, int highest) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    // from_chars skips no leading space, takes no plus sign and stops at the first character that
    // is no digit. Comparing at with end therefore refuses "12a", and error catches a number too
    // large for int.
    if (text.empty() || error != std::errc() || at != end || value < lowest || value > highest)
        return std::nullopt;
    return value;
}

// "a, b or c".
std::string Alternatives(const std::vector<std::string_view>& words) {
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i) {
        // The last word is joined with "or", the ones between with a comma: for three words, i = 1
        // adds ", " and i = 2 adds " or ".
        if (i > 0) text += i + 1 < words.size() ? ", " : " or ";
        text += words[i];
    }
    return text;
}

// The field of an option that is on or off; nullptr for any other option.
template <typename Options>
auto Switch(ConvertOption option, Options& options) -> decltype(&options.invert) {
    // Options may be deduced as const, and the pointer returned is then const too. One function
    // thus serves both the code that reads a switch and the code that sets it.
    switch (option) {
        case ConvertOption::kInvert:
            return &options.invert;
        case ConvertOption::kMirrorHorizontal:
            return &options.mirrorHorizontal;
        case ConvertOption::kMirrorVertical:
            return &options.mirrorVertical;
        default:
            return nullptr;
    }
}

template <typename Value>
bool Assign(const std::optional<Value>& parsed, Value& field) {
    // On a failed parse the field keeps its value, and the result tells the caller.
    if (parsed) field = *parsed;
    return parsed.has_value();
}

// What the flag of an option takes, for the error of a value it does not.
std::string Accepted(const ConvertOptionText& text) {
    switch (text.option) {
        case ConvertOption::kThreshold:
            return "0-" + std::to_string(kThresholdMost) + " or " +
                   std::string(kAutoThreshold.name);
        case ConvertOption::kDither:
            return Alternatives(NamesOf(kDitherChoices));
        case ConvertOption::kRotation:
            return Alternatives(NamesOf(kRotationChoices));
        case ConvertOption::kBackground:
            return Alternatives(NamesOf(kBackgroundChoices));
        default: {
            // The values of a flag that several options share.
            std::vector<std::string_view> values;
            // Gathers the values from all rows with the same flag, in table order. A switch
            // without a flagValue does not get here from TakeConvertFlag, because it takes no
            // value that could be wrong.
            for (const ConvertOptionText& other : kConvertOptionTexts)
                if (other.flag == text.flag && !other.flagValue.empty())
                    values.push_back(other.flagValue);
            return Alternatives(values);
        }
    }
}

}  // namespace

const ConvertOptionText& TextOf(ConvertOption option) {
    // The result is dereferenced without a test for the end, so each option passed in needs a row
    // in kConvertOptionTexts.
    return *std::find_if(std::begin(kConvertOptionTexts), std::end(kConvertOptionTexts),
                         [option](const ConvertOptionText& text) { return text.option == option; });
}

std::string OptionValueText(ConvertOption option, const ConvertOptions& options) {
    switch (option) {
        case ConvertOption::kScaling:
            return std::string(ScalingName(options.scaling));
        case ConvertOption::kThreshold:
            return ThresholdText(options.threshold);
        case ConvertOption::kDither:
            return std::string(DitherName(options.dither));
        case ConvertOption::kRotation:
            return RotationText(options.rotation);
        case ConvertOption::kBackground:
            return std::string(BackgroundName(options.background));
        default:
            // The default case relies on Switch knowing the option. A new option that is not on or
            // off needs a case of its own here and in SetOptionValue, or a null pointer is
            // dereferenced.
            return std::string(FlagText(*Switch(option, options)));
    }
}

bool SetOptionValue(ConvertOption option, std::string_view text, ConvertOptions& options) {
    switch (option) {
        case ConvertOption::kScaling:
            return Assign(ParseScaling(text), options.scaling);
        case ConvertOption::kThreshold:
            // The threshold does not go through Assign: nullopt is a valid value of the field
            // (automatic), so it cannot also mean a failed parse.
            return ParseThreshold(text, options.threshold);
        case ConvertOption::kDither:
            return Assign(ParseDither(text), options.dither);
        case ConvertOption::kRotation:
            return Assign(ParseRotation(text), options.rotation);
        case ConvertOption::kBackground:
            return Assign(ParseBackground(text), options.background);
        default:
            return Assign(ParseFlag(text), *Switch(option, options));
    }
}

std::vector<ConvertFlag> ConvertFlags() {
    std::vector<ConvertFlag> flags;
    for (const ConvertOptionText& text : kConvertOptionTexts) {
        if (text.flag.empty()) {
            // Scaling: each value but the default is a flag of its own.
            for (const auto& choice : kScalingChoices)
                if (!choice.help.empty())
                    flags.push_back(
                        {"--" + std::string(choice.name), "", choice.help, text.option});
            continue;
        }
        // A flag shared by several rows is listed once, with the placeholder and help of its first
        // row.
        const bool listed = std::any_of(flags.begin(), flags.end(), [&](const ConvertFlag& flag) {
            return flag.name == text.flag;
        });
        if (!listed)
            flags.push_back(
                {std::string(text.flag), std::string(text.placeholder), text.help, text.option});
    }
    return flags;
}

// Returns nullopt when the flag was taken, else the message for the user. A row matches by its
// flag, or for scaling by "--" and the name of a choice.
std::optional<std::string> TakeConvertFlag(std::string_view name, std::string_view value,
                                           ConvertOptions& options) {
    const ConvertOptionText* named = nullptr;
    for (const ConvertOptionText& text : kConvertOptionTexts) {
        if (text.flag.empty()) {
            for (const auto& choice : kScalingChoices) {
                // The choice without help is no flag, so naming it ends in the "no option"
                // message.
                if (choice.help.empty() || name != "--" + std::string(choice.name)) continue;
                options.scaling = choice.value;
                return std::nullopt;
            }
            continue;
        }
        if (text.flag != name) continue;
        // Remembered so that the end can tell a known flag with a bad value from an unknown flag.
        named = &text;
        if (!text.flagValue.empty()) {
            // One of the options the flag sets, chosen by the value.
            if (value != text.flagValue) continue;
            *Switch(text.option, options) = true;
            return std::nullopt;
        }
        // A plain switch is turned on by its presence; value is ignored.
        if (bool* on = Switch(text.option, options)) {
            *on = true;
            return std::nullopt;
        }
        if (SetOptionValue(text.option, value, options)) return std::nullopt;
        // The flag was found and its value refused; going on would not help, and named is set for
        // the message.
        break;
    }
    if (named == nullptr) return std::string(name) + " is no option of the conversion";
    return std::string(name) + " takes " + Accepted(*named);
}

// The reverse of TakeConvertFlag: the text that would set this option again. Automatic scaling and
// switches that are off give an empty string, since no flag stands for them. Options with a value
// are written even at their default, so a threshold of 128 still gives its flag followed by 128.
std::string ConvertArgument(ConvertOption option, const ConvertOptions& options) {
    const ConvertOptionText& text = TextOf(option);
    if (option == ConvertOption::kScaling)
        return options.scaling == Scaling::kAuto ? ""
                                                 : "--" + std::string(ScalingName(options.scaling));
    if (const bool* on = Switch(option, options)) {
        if (!*on) return "";
        return std::string(text.flag) +
               (text.flagValue.empty() ? "" : " " + std::string(text.flagValue));
    }
    return std::string(text.flag) + " " + OptionValueText(option, options);
}

std::string_view ScalingName(Scaling scaling) {
    return NameIn(kScalingChoices, scaling);
}
std::optional<Scaling> ParseScaling(std::string_view text) {
    return ValueIn(kScalingChoices, text);
}

std::string_view BackgroundName(Background background) {
    return NameIn(kBackgroundChoices, background);
}
std::optional<Background> ParseBackground(std::string_view text) {
    return ValueIn(kBackgroundChoices, text);
}

std::string_view DitherName(Dither dither) {
    return NameIn(kDitherChoices, dither);
}
std::optional<Dither> ParseDither(std::string_view text) {
    return ValueIn(kDitherChoices, text);
}

std::string ThresholdText(std::optional<int> threshold) {
    return threshold ? std::to_string(*threshold) : std::string(kAutoThreshold.name);
}

bool ParseThreshold(std::string_view text, std::optional<int>& threshold) {
    // The automatic threshold is stored as nullopt, and ThresholdText turns it back into this same
    // name.
    if (text == kAutoThreshold.name) {
        threshold.reset();
        return true;
    }
    const std::optional<int> value = WholeNumberIn(text, 0, kThresholdMost);
    if (value) threshold = value;
    return value.has_value();
}

std::string RotationText(int rotation) {
    return std::to_string(rotation);
}

std::optional<int> ParseRotation(std::string_view text) {
    const std::optional<int> value = WholeNumberIn(text, 0, 270);
    // Leaves 0, 90, 180 and 270. 45 fails on the remainder; 360 and -90 are already out of range.
    if (!value || *value % 90 != 0) return std::nullopt;
    return value;
}

std::string_view FlagText(bool on) {
    return on ? "1" : "0";
}

std::optional<bool> ParseFlag(std::string_view text) {
    // FlagText writes only "1" and "0"; the other words are accepted on reading. Case counts, so
    // "On" gives nullopt, as does an empty text.
    for (std::string_view yes : {"1", "true", "yes", "on"})
        if (text == yes) return true;
    for (std::string_view no : {"0", "false", "no", "off"})
        if (text == no) return false;
    return std::nullopt;
}

}  // namespace velmora::logo
