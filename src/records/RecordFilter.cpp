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

std::optional<RecordSpan> SpanOfRecordTime(const std::string& text) {
    static constexpr std::string_view kEarliest = "0000-01-01T00:00:00.000Z";
    struct FieldEnd {
        std::size_t length;
        const char* span;
    };
    static constexpr FieldEnd kEnds[] = {
        {4, "1 year"},    {7, "1 month"},   {10, "1 day"},         {13, "1 hour"},
        {16, "1 minute"}, {19, "1 second"}, {23, "1 millisecond"}, {24, "1 millisecond"}};
    if (!IsRecordTime(text)) return std::nullopt;
    for (const FieldEnd& end : kEnds)
        if (text.size() == end.length)
            return RecordSpan{text + std::string(kEarliest.substr(text.size())), end.span};
    return std::nullopt;
}

}  // namespace velmora::records
