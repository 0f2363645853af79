#include "form/ConvertOptionsSetting.h"

#include <string_view>

#include "logo/ConvertOptionsText.h"
#include "procedures/SaveSetting.h"
#include "settings/ConfigFile.h"
#include "settings/ConfigKeys.h"

namespace velmora {

std::optional<logo::ConvertOptions> ReadConvertOptions(const std::string& configPath) {
    logo::ConvertOptions options;
    bool saved = false;
    const auto value = [&](const char* key) {
        std::string text = ReadConfigValue(kSectionPictureImport, key, configPath);
        saved |= !text.empty();
        return text;
    };
    if (const auto scaling = logo::ParseScaling(value(kKeyImportScaling)))
        options.scaling = *scaling;
    if (const auto background = logo::ParseBackground(value(kKeyImportBackground)))
        options.background = *background;
    logo::ParseThreshold(value(kKeyImportThreshold), options.threshold);
    if (const auto dither = logo::ParseDither(value(kKeyImportDither))) options.dither = *dither;
    if (const auto invert = logo::ParseFlag(value(kKeyImportInvert))) options.invert = *invert;
    if (const auto rotation = logo::ParseRotation(value(kKeyImportRotate)))
        options.rotation = *rotation;
    if (const auto mirror = logo::ParseFlag(value(kKeyImportMirrorH)))
        options.mirrorHorizontal = *mirror;
    if (const auto mirror = logo::ParseFlag(value(kKeyImportMirrorV)))
        options.mirrorVertical = *mirror;
    if (!saved) return std::nullopt;
    return options;
}

bool SaveConvertOptions(FormState& form, const logo::ConvertOptions& options) {
    const auto save = [&](const char* key, std::string_view text) {
        return SaveSetting(form, kSectionPictureImport, key, std::string(text));
    };
    // Each value is tried even when one before it failed.
    bool saved = save(kKeyImportScaling, logo::ScalingName(options.scaling));
    saved &= save(kKeyImportBackground, logo::BackgroundName(options.background));
    saved &= save(kKeyImportThreshold, logo::ThresholdText(options.threshold));
    saved &= save(kKeyImportDither, logo::DitherName(options.dither));
    saved &= save(kKeyImportInvert, logo::FlagText(options.invert));
    saved &= save(kKeyImportRotate, logo::RotationText(options.rotation));
    saved &= save(kKeyImportMirrorH, logo::FlagText(options.mirrorHorizontal));
    saved &= save(kKeyImportMirrorV, logo::FlagText(options.mirrorVertical));
    return saved;
}

}  // namespace velmora
