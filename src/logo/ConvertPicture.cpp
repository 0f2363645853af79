/*
 * Runs one conversion: a LogoConversion is built from the picture and used for a single Convert
 * call.
 */
#include "logo/ConvertPicture.h"

#include <utility>

#include "logo/LogoConversion.h"

namespace velmora::logo {

ConvertedLogo ConvertPicture(const RgbaPicture& picture, const ConvertOptions& options) {
    LogoConversion conversion(picture);
    return conversion.Convert(options);
}

}  // namespace velmora::logo
