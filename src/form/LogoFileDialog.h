// The open-file dialog of "选择位图". Qt's own dialog rather than the
// desktop's: it speaks Chinese with the rest of the tool whatever the locale
// or the desktop (a native dialog may not), and it is a dialog of this
// program that a close request can answer (OpenBoxes.h).
#pragma once

#include <QString>
#include <QStringList>

namespace velmora {

// The dialog's two filters: logo bitmaps, taken as they are, then pictures
// of other kinds, which are converted into a logo first.
QStringList LogoFileFilters();

// Asks for a logo bitmap or a picture, opening in folder (the current one
// when empty).
// The chosen file's full path; empty when cancelled.
QString ChooseLogoFile(const QString& folder);

}  // namespace velmora
