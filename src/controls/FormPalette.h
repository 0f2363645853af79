// The colours of the form's own surfaces and texts. The form paints fixed
// colours (the grey strip, the banner, the purple captions), so its texts and
// surfaces must be fixed too: a dark desktop theme would otherwise give light
// text on the light strip.
#pragma once

#include <QPalette>

namespace velmora {

// A light palette as on a classic Windows desktop: light grey window and
// buttons, white edit fields, black text, greyed text when disabled.
QPalette FormPalette();

}  // namespace velmora
