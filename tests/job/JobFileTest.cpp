// Job files: Base64 against the standard's vectors, a job written and read
// back whole, and every kind of file that must be refused (a table).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "BmpBuilder.h"
#include "ScopedEnv.h"
#include "job/Base64.h"
#include "job/JobFile.h"
#include "records/Sha256.h"
#include "write/BmpReader.h"
#include "write/LogoBitmap.h"

namespace velmora::job {
namespace {

// The view made from a C string ends before its terminating zero, so "foo" gives three bytes and
// "" an empty vector.
std::vector<std::uint8_t> Bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

// The lengths 0 to 6 take in each remainder by three: one byte left over pads with two signs, two
// bytes with one, none with nothing.
TEST(Base64Test, EncodesAndDecodesTheStandardsVectors) {
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, coded] : vectors) {
        EXPECT_EQ(Base64Encode(Bytes(plain)), coded) << plain;
        // The decoder returns an optional; compared with a plain vector, an empty one counts as
        // unequal, so a refusal fails here without being unwrapped.
        EXPECT_EQ(Base64Decode(coded), Bytes(plain)) << coded;
    }
    // Holds each byte value once, zero and values over 127 included. 256 is 85 groups of three and
    // one byte over, so the long text ends in a padded group as well.
    std::vector<std::uint8_t> all(256);
    for (int i = 0; i < 256; ++i)
        all[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    EXPECT_EQ(Base64Decode(Base64Encode(all)), all);
}

// Besides bad lengths and characters, the unused bits before the padding must be zero. In Zh== the
// h is 100001, of which one byte needs just the top two bits; a lenient decoder would drop the
// rest and return f, the same as for Zg==. Zm9= likewise leaves 01 over.
TEST(Base64Test, RefusesTextThatIsNotCanonical) {
    for (const char* text :
         {"Zg=", "Zg", "Z===", "Zm9v\n", "Zm 9v", "Zg==Zg==", "Zh==", "Zm9=", "Zm=v", "Zm9v!A=="})
        EXPECT_FALSE(Base64Decode(text).has_value()) << text;
}

// A job as velmora-cli job new makes it, with a logo of a few dots.
Job SampleJob() {
    // EveryKindOfBadFileIsRefusedWithItsReason searches this job's text for its name, customer,
    // note and quantity as written here, so a change to those values must be made there too.
    Job job;
    job.name = "Kunde 7 Logo";
    job.order = "A-2026-118";
    job.customer = "客户七";
    job.note = "line 2\nthird shift";
    job.protocol = kProtocolModbus;
    job.baud = 19200;
    job.address = 17;
    job.displaySwitch = kDisplaySwitchOn;
    job.replyEnd = modbus::ReplyEndRule::Length;
    job.quantity = 250;
    job.confirm = true;
    job.logoBmp =
        test::BuildBmp(test::MonoRecipe([](int x, int y) { return (x + 2 * y) % 7 == 0; }));
    // The frame is worked out from the bitmap just built, because a job whose frame does not match
    // its logo is refused on reading. Changing logoBmp alone makes such a job.
    job.logoFrame = LogoFrameOf(CheckLogo(ReadBmp(job.logoBmp)));
    job.madeBy = "engineer";
    job.madeAt = "2026-12-18T08:30:00.123Z";
    return job;
}

TEST(JobFileTest, AJobReadsBackAsItWasWrittenWithItsChecksumAndShortCode) {
    const Job job = SampleJob();
    const std::string text = JobText(job);
    const JobRead read = ParseJob(text);
    ASSERT_EQ(read.error, JobError::kNone) << JobErrorText(read);
    EXPECT_EQ(read.job.name, job.name);
    EXPECT_EQ(read.job.order, job.order);
    EXPECT_EQ(read.job.customer, job.customer);
    EXPECT_EQ(read.job.note, job.note);
    EXPECT_EQ(read.job.protocol, job.protocol);
    EXPECT_EQ(read.job.baud, job.baud);
    EXPECT_EQ(read.job.address, job.address);
    EXPECT_EQ(read.job.displaySwitch, job.displaySwitch);
    EXPECT_EQ(read.job.replyEnd, job.replyEnd);
    EXPECT_EQ(read.job.quantity, job.quantity);
    EXPECT_EQ(read.job.confirm, job.confirm);
    EXPECT_EQ(read.job.logoBmp, job.logoBmp);
    EXPECT_EQ(read.job.logoFrame, job.logoFrame);
    EXPECT_EQ(read.job.madeBy, job.madeBy);
    EXPECT_EQ(read.job.madeAt, job.madeAt);
    EXPECT_EQ(read.sha256, JobChecksum(job));
    EXPECT_EQ(read.sha256.size(), 64u);
    // A person can read it: one member a line, the Chinese as it is.
    EXPECT_NE(text.find("\n  \"customer\": \"客户七\",\n"), std::string::npos) << text;

    // The code is the first eight hex digits in capitals with a dash after the fourth, so the ffee
    // at the end of the example below plays no part.
    const std::string code = records::ShortCode(read.sha256);
    ASSERT_EQ(code.size(), 9u);
    EXPECT_EQ(code[4], '-');
    EXPECT_EQ(records::ShortCode("3fa291c0ffee"), "3FA2-91C0");

    // Any setting changed gives another checksum.
    Job other = job;
    other.quantity = 251;
    EXPECT_NE(JobChecksum(other), read.sha256);
    // Starts from the unchanged job again, so that a single bit of the bitmap is the only
    // difference; the frame is left as it was.
    other = job;
    other.logoBmp[200] ^= 1;
    EXPECT_NE(JobChecksum(other), read.sha256);
}

TEST(JobFileTest, AHartJobKeepsTheLinesOwnSettings) {
    Job job = SampleJob();
    job.protocol = kProtocolHart;
    // The sample's 19200 baud is refused for HART, so the rate has to change together with the
    // protocol.
    job.baud = 1200;
    job.address = 0;
    job.displaySwitch = kDisplaySwitchOff;
    const JobRead read = ParseJob(JobText(job));
    ASSERT_EQ(read.error, JobError::kNone) << JobErrorText(read);
    EXPECT_EQ(read.job.protocol, kProtocolHart);
    EXPECT_EQ(read.job.displaySwitch, kDisplaySwitchOff);
}

// Changes the first match only. A missing text is reported but does not stop the test: the text
// comes back unaltered, and the case built from it then fails as well.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

TEST(JobFileTest, EveryKindOfBadFileIsRefusedWithItsReason) {
    const std::string good = JobText(SampleJob());
    // A job whose file is sealed anew after the change: the change itself is
    // what must be refused, not the seal.
    const auto sealed = [](const std::function<void(Job&)>& change) {
        Job job = SampleJob();
        change(job);
        return JobText(job);
    };
    struct Case {
        const char* what;
        std::string text;
        JobError error;
        const char* detail;  // a part of JobErrorText
    };
    // The Replace cases keep the old seal. An unknown version, a missing note or a quoted quantity
    // must still be named as such instead of as kChecksum. The padding of the oversized text is
    // blanks, which JSON allows, so its size is the sole fault.
    const Case cases[] = {
        {"cut short", good.substr(0, good.size() / 2), JobError::kNotJson, "cut short"},
        {"empty", "", JobError::kNotJson, "JSON"},
        {"edited by hand", Replace(good, "\"quantity\": 250", "\"quantity\": 2500"),
         JobError::kChecksum, "changed"},
        {"name edited", Replace(good, "Kunde 7", "Kunde 8"), JobError::kChecksum, "changed"},
        {"unknown version", Replace(good, "\"version\": 1", "\"version\": 2"),
         JobError::kUnknownVersion, "version"},
        {"missing field", Replace(good, "\"note\": \"line 2\\nthird shift\",\n", ""),
         JobError::kMissingField, "note"},
        {"field of the wrong kind", Replace(good, "\"quantity\": 250", "\"quantity\": \"250\""),
         JobError::kMissingField, "quantity"},
        {"no checksum", Replace(good, "\"sha256\"", "\"sha257\""), JobError::kMissingField,
         "sha256"},
        {"not a job", "{\"format\": \"other\", \"version\": 1}", JobError::kNotAJob, "job"},
        {"a list", "[1, 2]", JobError::kNotJson, "JSON"},
        {"not UTF-8", Replace(good, "客户七", "\xff\xfe"), JobError::kNotUtf8, "UTF-8"},
        {"too large", good + std::string(kMaxJobFileBytes, ' '), JobError::kTooLarge, "KiB"},
        {"logo of the wrong size", sealed([](Job& j) {
             // The frame is still the sample's and no longer fits, but the detail asks for the
             // size to be the reason given.
             j.logoBmp = test::BuildBmp(test::MonoRecipe([](int, int) { return false; }, 64, 48));
         }),
         JobError::kBadLogo, "128*48"},
        {"logo not 1 bit", sealed([](Job& j) {
             test::BmpRecipe recipe = test::MonoRecipe([](int x, int) { return x < 9; });
             recipe.bitsPerPixel = 8;
             j.logoBmp = test::BuildBmp(recipe);
         }),
         JobError::kBadLogo, "单色"},
        {"logo not a BMP", sealed([](Job& j) {
             j.logoBmp = {'G', 'I', 'F', '8'};
         }),
         JobError::kBadLogo, "位图"},
        {"frame not the logo's", sealed([](Job& j) { j.logoFrame[5] ^= 0x10; }), JobError::kBadLogo,
         "logo_frame"},
        {"baud not offered", sealed([](Job& j) { j.baud = 1234; }), JobError::kBadField, "1234"},
        {"address out of range", sealed([](Job& j) { j.address = 248; }), JobError::kBadField,
         "247"},
        {"HART not at 1200", sealed([](Job& j) { j.protocol = kProtocolHart; }),
         JobError::kBadField, "1200"},
        {"protocol PROFIBUS", sealed([](Job& j) { j.protocol = kProtocolProfibusPa; }),
         JobError::kBadField, "MODBUS or HART"},
        {"no name", sealed([](Job& j) { j.name.clear(); }), JobError::kBadField, "name"},
        {"negative quantity", sealed([](Job& j) { j.quantity = -1; }), JobError::kBadField,
         "negative"},
    };
    for (const Case& c : cases) {
        const JobRead read = ParseJob(c.text);
        EXPECT_EQ(read.error, c.error) << c.what << ": " << JobErrorText(read);
        EXPECT_NE(JobErrorText(read).find(c.detail), std::string::npos)
            << c.what << ": " << JobErrorText(read);
    }
    // A file too large is refused as such before its text is read whole.
    test::TempDir dir;
    const std::string large = dir / "large.vjob";
    const std::string text = good + std::string(kMaxJobFileBytes, ' ');
    // Without the file on disk the read below would end in another error, so a failed write stops
    // the test.
    ASSERT_TRUE(test::WriteBytes(large, Bytes(text)));
    const JobRead read = ReadJobFile(large);
    EXPECT_EQ(read.error, JobError::kTooLarge) << JobErrorText(read);
    EXPECT_NE(JobErrorText(read).find("KiB"), std::string::npos) << JobErrorText(read);
}

TEST(JobFileTest, TheCodeTypedOffTheWorkOrderMatchesInAnyCaseWithOrWithoutItsDash) {
    const std::string sha = "3fa291c0" + std::string(56, 'e');
    for (const char* code : {"3FA2-91C0", "3fa291c0", " 3fa2 91C0 ", "3F-A2-91-C0"})
        EXPECT_TRUE(CodeMatches(code, sha)) << code;
    // The code needs exactly eight hex digits. 3FA2-91C0E agrees with the checksum in all nine of
    // its digits and is refused even so; an empty text or dashes alone hold no digits.
    for (const char* code : {"3FA2-91C1", "3FA2-91C", "3FA2-91C0E", "", "--------", "3FA291C0X"})
        EXPECT_FALSE(CodeMatches(code, sha)) << code;
}

TEST(JobFileTest, AFileThatIsNotThereOrNotAFileIsRefused) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path();
    EXPECT_EQ(ReadJobFile((dir / "velmora-no-such-job.vjob").string()).error, JobError::kMissing);
    // The directory exists, so the reason is kUnreadable and not kMissing.
    EXPECT_EQ(ReadJobFile(dir.string()).error, JobError::kUnreadable);
}

}  // namespace
}  // namespace velmora::job
