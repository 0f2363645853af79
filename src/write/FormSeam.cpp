/*
 * Holds the banner's colours and empty default bodies for the two calls a form may leave out.
 */
#include "write/FormSeam.h"

namespace velmora {

unsigned BannerColour(BannerState state) {
    switch (state) {
        case BannerState::Idle:
            return 0x969696;
        // Blue 0x80 with full green and red: light yellow.
        case BannerState::Writing:
            return 0x80FFFF;
        case BannerState::Succeeded:
            return 0x5AB400;
        case BannerState::Failed:
            return 0x0000FF;
    }
    return 0x969696;
}

void FormSeam::ShowLogoPreview(const BmpPicture*) {}

void FormSeam::SettingsSaved(bool, const std::string&) {}

}  // namespace velmora
