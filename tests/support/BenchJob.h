// The job that the benchmarks and the soak run write: COM1, the address a
// simulated board of the protocol answers to, the display switch on, and a
// checkerboard logo loaded from a file in the run's folder.
#pragma once

#include <cstdio>
#include <filesystem>

#include "BmpBuilder.h"
#include "write/FormState.h"
#include "write/LoadLogo.h"
#include "write/LogoBitmap.h"
#include "write/WriteControl.h"

namespace velmora::test {

// False (with a line on standard error) when the logo does not load.
inline bool PrepareBenchJob(FormState& form, int protocol, const std::filesystem::path& dir) {
    const bool hart = protocol == kProtocolHart;
    form.job.protocol = protocol;
    form.job.address = hart ? 0 : 1;
    form.ui.SetText(kAddressEdit, hart ? "0" : "1");  // the write takes the address it shows
    form.job.displaySwitch = 1;
    form.ui.ComboAdd(kComBox, "COM1", 1);
    form.ui.ComboSelectByData(kComBox, 1);
    const std::string bmp = dir / "logo.bmp";
    WriteBytes(bmp, BuildBmp(MonoRecipe([](int x, int y) { return (x ^ y) & 1; })));
    form.ui.SetText(kPathEdit, bmp);
    WriteResult = kResultNone;
    if (LoadLogo(form.ui, form.job)) return true;
    std::fprintf(stderr, "the logo did not load\n");
    return false;
}

}  // namespace velmora::test
