#include "logo/LogoConversion.h"

#include <utility>

namespace velmora::logo {

struct LogoConversion::State {
    RgbaPicture picture;
};

LogoConversion::LogoConversion(RgbaPicture picture) : state_(std::make_unique<State>()) {
    state_->picture = std::move(picture);
}
LogoConversion::~LogoConversion() = default;
LogoConversion::LogoConversion(LogoConversion&&) noexcept = default;
LogoConversion& LogoConversion::operator=(LogoConversion&&) noexcept = default;

const RgbaPicture& LogoConversion::Picture() const {
    return state_->picture;
}

ConvertedLogo LogoConversion::Convert(const ConvertOptions&) {
    ConvertedLogo logo;
    logo.bits.fill(0xFF);
    return logo;
}

}  // namespace velmora::logo
