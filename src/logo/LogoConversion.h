// One picture converted again and again with changing options, as a preview
// does while an operator moves the controls. What does not depend on the
// option that changed is kept: the picture in linear light reduced to a size
// any scaling can work from, its rotated form, and the scaled picture. A
// change of threshold, dithering, invert or background starts from the scaled
// picture; a change of scaling or rotation from the reduced one.
#pragma once

#include <memory>

#include "logo/ConvertOptions.h"
#include "logo/ConvertedLogo.h"
#include "logo/RgbaPicture.h"

namespace velmora::logo {

class LogoConversion {
  public:
    explicit LogoConversion(RgbaPicture picture);
    ~LogoConversion();
    LogoConversion(LogoConversion&&) noexcept;
    LogoConversion& operator=(LogoConversion&&) noexcept;

    const RgbaPicture& Picture() const;
    ConvertedLogo Convert(const ConvertOptions& options);

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace velmora::logo
