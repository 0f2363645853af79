// The file dialogs of the 作业 menu: a job file to open, and where a new one
// is saved. Qt's own dialogs, as for the logo, so that they speak Chinese and
// a close request can answer them (OpenBoxes.h).
#pragma once

#include <QString>

#include "text/Tr.h"

namespace velmora {

inline constexpr const char* kJobFileFilter = N_("作业文件 (*.vjob)");
inline constexpr const char* kJobFileSuffix = "vjob";

// An existing job file, opening in folder; empty when cancelled.
QString ChooseJobFileToOpen(const QString& folder);

// Where a new job file goes, suggested first; the dialog asks before it
// replaces a file. Empty when cancelled.
QString ChooseJobFileToSave(const QString& suggested);

}  // namespace velmora
