/*
 * Runs the refresh callback, if set, before Qt opens the list.
 */
#include "controls/RefreshedComboBox.h"

namespace velmora {

void RefreshedComboBox::showPopup() {
    if (refresh_) refresh_();
    QComboBox::showPopup();
}

}  // namespace velmora
