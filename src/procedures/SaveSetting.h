// Saving one of the operator's choices (protocol, port, logo path) in
// config.ini, with the form told whether the settings could be saved.
#pragma once

#include <string>

#include "write/FormState.h"

namespace velmora {

// Writes the value under section and key of the form's config.ini. True when
// it was written; the form's seam hears of the outcome either way.
bool SaveSetting(FormState& form, const std::string& section, const std::string& key,
                 const std::string& value);

}  // namespace velmora
