// The columns of table board_writes, in one place: both databases create the
// table from this list, every insert binds it, and the CSV export writes it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "records/BoardRecord.h"

namespace velmora::records {

inline constexpr const char* kTableName = "board_writes";

enum class ColumnKind { Text, Integer, Boolean, Timestamp };

struct Column {
    const char* name;
    ColumnKind kind;
    bool nullable;
};

// In table order, without the databases' own row number.
std::span<const Column> RecordColumns();

// A value of one column: NULL, a number (booleans 0 or 1) or a text.
using FieldValue = std::variant<std::monostate, std::int64_t, std::string>;

// The record's values in the order of RecordColumns().
std::vector<FieldValue> RecordFields(const BoardRecord& record);

// "uid, written_at, station, ..." for a SELECT or INSERT.
std::string ColumnNameList();

}  // namespace velmora::records
