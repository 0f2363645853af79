#include "records/RecordFilter.h"

#include <cctype>

namespace velmora::records {

bool IsRecordTime(const std::string& text) {
    // The full form; a filter may stop anywhere after the year.
    static constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:dd.dddZ";
    if (text.size() < 4 || text.size() > kShape.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
        if (kShape[i] == 'd' ? !digit : text[i] != kShape[i]) return false;
    }
    return true;
}

}  // namespace velmora::records
