// What went wrong with a record database, as a value: empty when nothing did.
#pragma once

#include <string>

namespace velmora::records {

struct RecordError {
    std::string text;
    bool ok() const { return text.empty(); }
    explicit operator bool() const { return !ok(); }  // true when there is an error
};

}  // namespace velmora::records
