// The logo: loading the BMP file named in the path edit, its size and depth
// checks, and its conversion into the frame the display board takes.
#pragma once

#include <optional>
#include <string>

#include "write/BmpReader.h"
#include "write/FormSeam.h"
#include "write/WriteJob.h"

namespace velmora {

// Loads the picture named in the path edit (1019) into job.rawBits and
// job.logo (its path into job.logoPath). 1 on success (and a WriteResult of 10 or 11 is cleared); 0
// when the path is empty (silently), when the file cannot be loaded as a bitmap, or when it is not
// 128 x 48 (WriteResult 10) or not 1 bit per pixel (WriteResult 11), each told in a form message
// box. A failed load leaves rawBits and logo as they were. User-interface thread only.
int LoadLogo(FormSeam& ui, WriteJob& job);

// The picture of a logo file as LoadLogo reads it, for the preview; empty
// when the file cannot be read as a 128 x 48, 1-bit bitmap.
std::optional<BmpPicture> ReadLogoPicture(const std::string& path);

// Fills job.logo from job.rawBits: page p, column x holds rows 8p..8p+7 of
// column x with the top row in bit 0, and a 1-bit where the pixel's colour
// index is 0.
void ConvertLogo(WriteJob& job);

}  // namespace velmora
