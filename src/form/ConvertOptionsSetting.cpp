/*
 * Keeps the conversion options in the config file by walking one table of option texts for reading
 * and writing alike, so an option added to that table is stored and restored without a change
 * here.
 */
#include "form/ConvertOptionsSetting.h"

#include <string>

#include "logo/ConvertOptionsText.h"
#include "procedures/SaveSetting.h"
#include "settings/ConfigFile.h"
#include "settings/ConfigKeys.h"

namespace velmora {

std::optional<logo::ConvertOptions> ReadConvertOptions(const std::string& configPath) {
    logo::ConvertOptions options;
    bool saved = false;
    for (const logo::ConvertOptionText& text : logo::kConvertOptionTexts) {
        const std::string value =
            ReadConfigValue(kSectionPictureImport, std::string(text.configKey), configPath);
        // One non-empty value is enough to count as saved; an empty one is still passed on.
        saved |= !value.empty();
        logo::SetOptionValue(text.option, value, options);
    }
    if (!saved) return std::nullopt;
    return options;
}

bool SaveConvertOptions(FormState& form, const logo::ConvertOptions& options) {
    // Each value is tried even when one before it failed.
    bool saved = true;
    // The &= operator does not short-circuit, so SaveSetting runs for every option; with && the
    // first failure would end the writing.
    for (const logo::ConvertOptionText& text : logo::kConvertOptionTexts)
        saved &= SaveSetting(form, kSectionPictureImport, std::string(text.configKey),
                             logo::OptionValueText(text.option, options));
    return saved;
}

}  // namespace velmora
