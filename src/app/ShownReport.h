// The start-up benchmark's hook. With VELMORA_REPORT_SHOWN=1 in the
// environment, the tool prints one line on standard error once its main
// window has first been exposed and drawn:
//   velmora: window shown after N ms
// N being the milliseconds since main() began (the monotonic clock). Without
// the variable nothing is printed. tests/bench/startup_bench reads the line.
#pragma once

#include <cstdint>

class QWidget;

namespace velmora {

inline constexpr const char* kReportShownVariable = "VELMORA_REPORT_SHOWN";

// Arms the report for window when the variable asks for it; startNs is the
// monotonic time at which main() began.
void ReportWhenShown(QWidget& window, std::int64_t startNs);

}  // namespace velmora
