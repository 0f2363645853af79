/*
 * Writes one setting to the form's config file and tells the form the result, whether the save
 * succeeded or failed.
 */
#include "procedures/SaveSetting.h"

#include "settings/ConfigFile.h"

namespace velmora {

bool SaveSetting(FormState& form, const std::string& section, const std::string& key,
                 const std::string& value) {
    const bool saved = WriteConfigValue(section, key, form.configPath, value);
    form.ui.SettingsSaved(saved, form.configPath);
    return saved;
}

}  // namespace velmora
