// The pure parts of the record: the frame's digest, the times, the masked
// database URL, the filters' checks, the columns and the CSV quoting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/Hex.h"
#include "records/RecordColumns.h"
#include "records/RecordFilter.h"
#include "records/RecordListing.h"
#include "records/RecordTarget.h"
#include "records/RecordTime.h"
#include "records/Sha256.h"

using namespace velmora::records;

namespace {

std::vector<std::uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

}  // namespace

// FIPS 180-4 examples, and a 768-byte frame that spans twelve blocks and
// needs a padding block of its own.
TEST(Sha256, MatchesTheStandardsExamples) {
    EXPECT_EQ(Sha256Hex(Bytes("")),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Sha256Hex(Bytes("abc")),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(Sha256Hex(Bytes("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(Sha256Hex(std::vector<std::uint8_t>(768, 0)),
              "ef115a0e0c15cdc41958ca46b5b14b456115f4baec5e3ca68599d2a8f435e3b8");
}

// One codec for every hex text: the checksums and job frames in lower case
// with nothing between, the trace and HART addresses in upper case.
TEST(Hex, WritesEachCaseAndReadsBackOnlyItsOwnText) {
    const std::vector<std::uint8_t> bytes = {0x0a, 0x1b, 0xff, 0x00};
    EXPECT_EQ(HexOf({}), "");
    EXPECT_EQ(HexOf(bytes), "0a1bff00");
    EXPECT_EQ(HexOf(bytes, HexCase::kUpper), "0A1BFF00");
    EXPECT_EQ(HexOf(bytes, HexCase::kUpper, " "), "0A 1B FF 00");
    EXPECT_EQ(BytesOfHex("0a1bff00"), bytes);
    EXPECT_EQ(BytesOfHex("0A1BFF00", HexCase::kUpper), bytes);
    EXPECT_EQ(BytesOfHex(""), std::vector<std::uint8_t>{});
    for (const char* bad : {"0A1B", "0a1", "0g", " 0a", "0a 1b"})
        EXPECT_EQ(BytesOfHex(bad), std::nullopt) << bad;
}

TEST(RecordTime, UtcWithMillisecondsThatSortsAsText) {
    EXPECT_EQ(UtcTimestamp(0), "1970-01-01T00:00:00.000Z");
    EXPECT_EQ(UtcTimestamp(1'797'312'148'123), "2026-12-15T05:22:28.123Z");
    // The last millisecond of a leap day.
    EXPECT_EQ(UtcTimestamp(1'709'251'199'999), "2024-02-29T23:59:59.999Z");
    const std::int64_t now = UtcNowMs();
    EXPECT_LT(UtcTimestamp(now), UtcTimestamp(now + 1));
}

TEST(RecordTarget, APasswordIsNeverShown) {
    struct Case {
        const char* target;
        const char* shown;
    } cases[] = {
        {"postgresql://line:s3cret@db.plant/velmora", "postgresql://line:***@db.plant/velmora"},
        {"postgres://line:p@ss:w@db/velmora", "postgres://line:***@db/velmora"},
        {"postgresql://db/velmora?user=line&password=s3cret&sslmode=require",
         "postgresql://db/velmora?user=line&password=***&sslmode=require"},
        {"postgresql:///velmora?host=/run/pg", "postgresql:///velmora?host=/run/pg"},
        {"postgresql://line@db/velmora", "postgresql://line@db/velmora"},
        {"/var/lib/velmora/records.sqlite", "/var/lib/velmora/records.sqlite"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MaskedTarget(c.target), c.shown) << c.target;
    }
    EXPECT_TRUE(IsPostgresUrl("postgresql:///db?host=/tmp"));
    EXPECT_TRUE(IsPostgresUrl("postgres://db/x"));
    EXPECT_FALSE(IsPostgresUrl("records.sqlite"));
}

TEST(RecordFilter, TimesThatAFilterTakes) {
    for (const char* good : {"2026", "2026-12-15", "2026-12-15T08", "2026-12-15T08:30:00.000Z"})
        EXPECT_TRUE(IsRecordTime(good)) << good;
    for (const char* bad : {"", "26", "2026/12/15", "2026-12-15 08:30", "today",
                            "2026-12-15T08:30:00.000Z1", "2026-12-15'; DROP TABLE x"})
        EXPECT_FALSE(IsRecordTime(bad)) << bad;
}

TEST(RecordColumns, EveryFieldHasItsColumn) {
    BoardRecord record;
    record.boardType = 970;
    EXPECT_EQ(RecordFields(record).size(), RecordColumns().size());
    EXPECT_EQ(ColumnNameList().rfind("uid, written_at, station", 0), 0u);
}

TEST(RecordCsv, QuotesOnlyWhatMustBeQuoted) {
    EXPECT_EQ(CsvLine({"a", "", "写入成功，请插入新板卡... ..."}),
              "a,,写入成功，请插入新板卡... ...");
    EXPECT_EQ(CsvLine({"C:\\logo, v2.bmp", "say \"hi\"", "two\nlines"}),
              "\"C:\\logo, v2.bmp\",\"say \"\"hi\"\"\",\"two\nlines\"");
}
