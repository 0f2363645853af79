// The form's command that takes the logo named in its path edit: the file's
// checks told in the form's boxes, the picture shown in the preview.
#pragma once

#include "write/FormSeam.h"
#include "write/WriteJob.h"

namespace velmora {

// Loads the picture named in the path edit (1019) into job.rawBits and
// job.logo (its absolute path into job.logoPath) and shows it in the preview. 1 on
// success (and a WriteResult of 10 or 11 is cleared); 0 when the path is empty
// (silently, nothing changes), when the file cannot be loaded as a bitmap, or
// when it is not 128 x 48 (WriteResult 10) or not 1 bit per pixel
// (WriteResult 11), each told in a form message box. A failed load leaves
// rawBits and logo as they were but takes the preview away, so that the form
// never shows a picture other than the one the path edit names.
// User-interface thread only.
int LoadLogo(FormSeam& ui, WriteJob& job);

}  // namespace velmora
