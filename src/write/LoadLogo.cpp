/*
 * Takes the logo named in the path edit through check, job and preview, in that order.
 */
#include "write/LoadLogo.h"

#include <string>

#include "write/LogoBitmap.h"

namespace velmora {

int LoadLogo(FormSeam& ui, WriteJob& job) {
    const std::string path = ui.Text(kPathEdit);
    if (path.empty()) return 0;

    const LogoFile file = ReadLogoFile(path);
    // Comes before the box, which blocks, so WriteResult is already up to date while it is open.
    NoteLogoCheck(file.error);
    if (file.error != LogoError::kNone) {
        ui.ShowLogoPreview(nullptr);
        ui.MessageBox(BoxKind::Form, LogoErrorText(file.error));
        return 0;
    }
    TakeLogo(file, path, job);
    ui.ShowLogoPreview(&file.picture);
    return 1;
}

}  // namespace velmora
