/*
 * Writes a job as JSON text sealed with a SHA-256 checksum, and reads such a file back, checking
 * it stage by stage. Writing goes from the job's content to its checksum to the indented text.
 * Reading goes from size and encoding to the JSON, version, members, seal, settings and logo, and
 * the first stage that fails decides the error. Both ways take the checksum over the same compact,
 * name-sorted text, so a change to that form makes existing files fail their seal.
 */
#include "job/JobFile.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>

#include "job/Base64.h"
#include "platform/Files.h"
#include "procedures/ModbusAddress.h"
#include "records/Hex.h"
#include "records/Sha256.h"
#include "write/BmpReader.h"
#include "write/LineDefaults.h"
#include "write/LogoBitmap.h"

namespace velmora::job {
namespace {

using Json = nlohmann::json;

constexpr const char* kFormatName = "velmora-job";

// Each member once: its name in the file.
constexpr const char* kFormat = "format";
constexpr const char* kVersion = "version";
constexpr const char* kName = "name";
constexpr const char* kOrder = "order";
constexpr const char* kCustomer = "customer";
constexpr const char* kNote = "note";
constexpr const char* kProtocol = "protocol";
constexpr const char* kBaud = "baud";
constexpr const char* kAddress = "address";
constexpr const char* kDisplaySwitch = "display_switch";
constexpr const char* kReplyEnd = "reply_end";
constexpr const char* kQuantity = "quantity";
constexpr const char* kConfirm = "confirm";
constexpr const char* kLogoBmp = "logo_bmp";
// The frame as hex, stored beside the picture it belongs to; ParseJob makes it again from logo_bmp
// and refuses a difference.
constexpr const char* kLogoFrame = "logo_frame";
constexpr const char* kMadeBy = "made_by";
constexpr const char* kMadeAt = "made_at";
constexpr const char* kSha256 = "sha256";

// Decodes each character to its code point, since the byte pattern alone would let through forms
// that UTF-8 forbids: 0xC0 0x80 has a valid pattern but decodes to 0, below the 0x80 that two
// bytes must reach. Empty text passes.
bool IsUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        int more = 0;
        std::uint32_t code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            more = 1;
            code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            more = 2;
            code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            more = 3;
            code = c & 0x07;
        } else {
            return false;
        }
        // The last byte of the character must lie inside the text, so a sequence cut short at the
        // end is refused before it is read.
        if (i + static_cast<std::size_t>(more) >= text.size()) return false;
        for (int k = 1; k <= more; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80) return false;
            code = code << 6 | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        constexpr std::uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
        if (code < kLeast[more] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
            return false;
        i += static_cast<std::size_t>(more) + 1;
    }
    return true;
}

std::optional<LogoFrame> FrameOfHex(std::string_view text) {
    // Lower case only: one frame, one text.
    const std::optional<std::vector<std::uint8_t>> bytes = records::BytesOfHex(text);
    if (!bytes || bytes->size() != kLogoBytes) return std::nullopt;
    LogoFrame frame{};
    std::copy(bytes->begin(), bytes->end(), frame.begin());
    return frame;
}

constexpr const char* kTextProtocols = "the protocol must be MODBUS or HART";

// Every member but the checksum, in the order a person reads them.
nlohmann::ordered_json ContentOf(const Job& job) {
    // The ordered object keeps the order of these assignments, where Json would sort the names. A
    // member added here enters the checksum and needs a matching read in ParseJob.
    nlohmann::ordered_json o = nlohmann::ordered_json::object();
    o[kFormat] = kFormatName;
    o[kVersion] = kJobFormatVersion;
    o[kName] = job.name;
    o[kOrder] = job.order;
    o[kCustomer] = job.customer;
    o[kNote] = job.note;
    o[kProtocol] = ProtocolName(job.protocol);
    o[kBaud] = job.baud;
    o[kAddress] = job.address;
    o[kDisplaySwitch] = job.displaySwitch == kDisplaySwitchOn ? "on" : "off";
    o[kReplyEnd] = modbus::NameOf(job.replyEnd);
    o[kQuantity] = job.quantity;
    o[kConfirm] = job.confirm;
    o[kLogoBmp] = Base64Encode(job.logoBmp);
    o[kLogoFrame] = records::HexOf(job.logoFrame);
    o[kMadeBy] = job.madeBy;
    o[kMadeAt] = job.madeAt;
    return o;
}

// Members in name order (nlohmann's object is a sorted map), no spaces,
// UTF-8 as it stands: one job, one text, one checksum.
std::string ChecksumOf(const Json& content) {
    // No indent, and no escaping of non-ASCII text. The replace handler writes U+FFFD for bytes
    // that are not UTF-8, where the default handler would throw.
    const std::string canonical = content.dump(-1, ' ', false, Json::error_handler_t::replace);
    return records::Sha256Hex(
        std::span(reinterpret_cast<const std::uint8_t*>(canonical.data()), canonical.size()));
}

JobRead Refused(JobError error, std::string detail) {
    JobRead read;
    read.error = error;
    read.detail = std::move(detail);
    return read;
}

JobRead TooLarge() {
    return Refused(JobError::kTooLarge,
                   "larger than " + std::to_string(kMaxJobFileBytes / 1024) + " KiB");
}

// The member's value of type T; nothing (and why, in missing) when it is
// absent or of another type.
template <class T>
std::optional<T> Member(const Json& o, const char* name, std::string& missing) {
    const auto it = o.find(name);
    bool ok = it != o.end();
    if (ok) {
        if constexpr (std::is_same_v<T, std::string>)
            ok = it->is_string();
        else if constexpr (std::is_same_v<T, bool>)
            ok = it->is_boolean();
        else
            ok = it->is_number_integer();
    }
    if (!ok) {
        // Only the first name is kept: ParseJob looks up all its members in a row and then reports
        // the earliest one that failed.
        if (missing.empty()) missing = name;
        return std::nullopt;
    }
    if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, bool>) {
        return it->get<T>();
    } else {
        // A number past int's range stands as -1, which every range refuses.
        if (it->is_number_unsigned()) {
            // Comparing before the cast keeps a large number from wrapping into a plausible one:
            // 4294976896 would otherwise come out as 9600.
            const auto value = it->get<std::uint64_t>();
            return value > static_cast<std::uint64_t>(INT_MAX) ? -1 : static_cast<int>(value);
        }
        const auto value = it->get<std::int64_t>();
        return value < INT_MIN || value > INT_MAX ? -1 : static_cast<int>(value);
    }
}

}  // namespace

// Gives the first complaint, or an empty string when there is none. The logo is not looked at
// here; ParseJob checks it separately.
std::string CheckJobSettings(const Job& job) {
    if (job.name.empty()) return "the job has no name";
    // These texts go into JSON, where the replace handler would silently alter a byte that is not
    // UTF-8; refusing it here keeps them as entered.
    for (const auto& [field, text] :
         {std::pair{kName, &job.name}, std::pair{kOrder, &job.order},
          std::pair{kCustomer, &job.customer}, std::pair{kNote, &job.note}})
        if (!IsUtf8(*text)) return std::string("the ") + field + " is not UTF-8 text";
    if (job.protocol != kProtocolModbus && job.protocol != kProtocolHart) return kTextProtocols;
    // HART leaves no choice of baud or address: both must equal the protocol's defaults. The
    // messages spell the numbers out, so they have to follow a change of DefaultsOf.
    if (job.protocol == kProtocolHart) {
        if (job.baud != DefaultsOf(kProtocolHart).baud) return "HART runs at 1200 baud";
        if (job.address != DefaultsOf(kProtocolHart).address)
            return "HART writes on polling address 0";
    } else {
        if (!IsModbusBaudRate(job.baud))
            return "baud " + std::to_string(job.baud) + " is not offered";
        if (job.address < kModbusAddressMin || job.address > kModbusAddressMax)
            return "the address must be 1 to 247";
    }
    if (job.displaySwitch != kDisplaySwitchOn && job.displaySwitch != kDisplaySwitchOff)
        return "the display switch must be on or off";
    if (job.quantity < 0) return "the quantity cannot be negative";
    if (job.quantity > kMaxJobQuantity)
        return "the quantity cannot be more than " + std::to_string(kMaxJobQuantity);
    return {};
}

// The checks run from the outside in, and the later ones rely on the earlier: members are looked
// up only in an object of the known version, and their values are judged only after the seal
// holds.
JobRead ParseJob(std::string_view text) {
    if (text.size() > kMaxJobFileBytes) return TooLarge();
    if (!IsUtf8(text)) return Refused(JobError::kNotUtf8, {});
    // With exceptions off, malformed text gives a discarded value, which the next line turns into
    // a refusal.
    Json o = Json::parse(text, nullptr, false);
    if (o.is_discarded() || !o.is_object()) return Refused(JobError::kNotJson, {});
    // The contains test comes first because operator[] on a missing name would insert a null
    // member into o.
    if (!o.contains(kFormat) || o[kFormat] != kFormatName) return Refused(JobError::kNotAJob, {});
    if (!o.contains(kVersion) || !o[kVersion].is_number_integer())
        return Refused(JobError::kMissingField, kVersion);
    if (o[kVersion] != kJobFormatVersion)
        return Refused(JobError::kUnknownVersion, o[kVersion].dump());

    std::string missing;
    Job job;
    const auto name = Member<std::string>(o, kName, missing);
    const auto order = Member<std::string>(o, kOrder, missing);
    const auto customer = Member<std::string>(o, kCustomer, missing);
    const auto note = Member<std::string>(o, kNote, missing);
    const auto protocol = Member<std::string>(o, kProtocol, missing);
    const auto baud = Member<int>(o, kBaud, missing);
    const auto address = Member<int>(o, kAddress, missing);
    const auto displaySwitch = Member<std::string>(o, kDisplaySwitch, missing);
    const auto replyEnd = Member<std::string>(o, kReplyEnd, missing);
    const auto quantity = Member<int>(o, kQuantity, missing);
    const auto confirm = Member<bool>(o, kConfirm, missing);
    const auto logoBmp = Member<std::string>(o, kLogoBmp, missing);
    const auto logoFrame = Member<std::string>(o, kLogoFrame, missing);
    const auto madeBy = Member<std::string>(o, kMadeBy, missing);
    const auto madeAt = Member<std::string>(o, kMadeAt, missing);
    const auto sha256 = Member<std::string>(o, kSha256, missing);
    // From here on the optionals above all hold a value, which the dereferences below depend on.
    if (!missing.empty()) return Refused(JobError::kMissingField, missing);

    // The seal first: a file changed by hand is refused as changed, whatever
    // the change made of its values.
    o.erase(kSha256);
    // Taken over the parsed members and not the file's bytes, so spacing and member order do not
    // count, but a member that is not read above still does.
    const std::string checksum = ChecksumOf(o);
    if (*sha256 != checksum) return Refused(JobError::kChecksum, {});

    job.name = *name;
    job.order = *order;
    job.customer = *customer;
    job.note = *note;
    if (*protocol == ProtocolName(kProtocolModbus))
        job.protocol = kProtocolModbus;
    else if (*protocol == ProtocolName(kProtocolHart))
        job.protocol = kProtocolHart;
    else
        return Refused(JobError::kBadField, kTextProtocols);
    job.baud = *baud;
    job.address = *address;
    if (*displaySwitch == "on")
        job.displaySwitch = kDisplaySwitchOn;
    else if (*displaySwitch == "off")
        job.displaySwitch = kDisplaySwitchOff;
    else
        return Refused(JobError::kBadField, kDisplaySwitch);
    const std::optional<modbus::ReplyEndRule> rule = modbus::ReplyEndRuleNamed(*replyEnd);
    // Turning the rule back into its name admits just the spelling that JobText writes.
    if (!rule || *replyEnd != modbus::NameOf(*rule)) return Refused(JobError::kBadField, kReplyEnd);
    job.replyEnd = *rule;
    job.quantity = *quantity;
    job.confirm = *confirm;
    job.madeBy = *madeBy;
    job.madeAt = *madeAt;
    if (std::string why = CheckJobSettings(job); !why.empty())
        return Refused(JobError::kBadField, why);

    std::optional<std::vector<std::uint8_t>> bmp = Base64Decode(*logoBmp);
    if (!bmp) return Refused(JobError::kBadLogo, "logo_bmp is not Base64");
    const LogoFile logo = CheckLogo(ReadBmp(*bmp));
    if (logo.error != LogoError::kNone)
        return Refused(JobError::kBadLogo, LogoErrorText(logo.error));
    // The stored frame is compared with one made afresh from the picture, so an accepted job
    // cannot carry a frame that differs from its logo.
    const std::optional<LogoFrame> frame = FrameOfHex(*logoFrame);
    if (!frame || *frame != LogoFrameOf(logo))
        return Refused(JobError::kBadLogo, "logo_frame is not the frame of logo_bmp");
    job.logoBmp = std::move(*bmp);
    job.logoFrame = *frame;

    JobRead read;
    read.job = std::move(job);
    read.sha256 = checksum;
    return read;
}

JobRead ReadJobFile(const std::string& path) {
    // One byte past the limit tells a file over it from one just at it.
    const platform::SmallFile file = platform::ReadSmallFile(path, kMaxJobFileBytes + 1);
    switch (file.status) {
        case platform::SmallFile::Status::kMissing:
            return Refused(JobError::kMissing, {});
        case platform::SmallFile::Status::kUnreadable:
            // overLimit arrives with the unreadable status but gets the same size refusal that
            // ParseJob gives.
            if (file.overLimit) return TooLarge();
            return Refused(JobError::kUnreadable, file.error.Text());
        case platform::SmallFile::Status::kRead:
            break;
    }
    return ParseJob(file.bytes);
}

std::string JobText(const Job& job) {
    nlohmann::ordered_json o = ContentOf(job);
    // Added after the content, which leaves it last in the file and outside the text it is taken
    // over. The indent is for readers only, since ParseJob dumps the members again without it.
    o[kSha256] = JobChecksum(job);
    return o.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::string JobChecksum(const Job& job) {
    // The canonical form has the members in name order: as read back.
    return ChecksumOf(
        Json::parse(ContentOf(job).dump(-1, ' ', false, Json::error_handler_t::replace)));
}

// Compares a code with the first eight characters of the checksum, ignoring spaces, hyphens and
// the code's letter case: 12AB-34CD matches a checksum that begins 12ab34cd. Only the code is
// lowered, so sha256 must come in lower case.
bool CodeMatches(std::string_view code, std::string_view sha256) {
    std::string digits;
    for (const char c : code) {
        if (c == ' ' || c == '-') continue;
        // tolower needs a value in the range of unsigned char; a negative char would be undefined
        // behaviour.
        digits += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return digits.size() == 8 && sha256.size() >= 8 && sha256.substr(0, 8) == digits;
}

// Puts the detail behind the general text when there is one, as in "a setting is not valid: the
// job has no name". The errors returned here without it are the ones refused with an empty detail.
std::string JobErrorText(const JobRead& read) {
    const auto with = [&read](std::string text) {
        return read.detail.empty() ? text : text + ": " + read.detail;
    };
    switch (read.error) {
        case JobError::kNone:
            return {};
        case JobError::kMissing:
            return "no such file";
        case JobError::kUnreadable:
            return with("cannot be read");
        case JobError::kTooLarge:
            return with("too large for a job file");
        case JobError::kNotUtf8:
            return "not UTF-8 text";
        case JobError::kNotJson:
            return "not a whole JSON object (cut short?)";
        case JobError::kNotAJob:
            return "not a velmora job file";
        case JobError::kUnknownVersion:
            return with("a job file version this program does not know");
        case JobError::kMissingField:
            return with("a field is missing or of the wrong kind");
        case JobError::kBadField:
            return with("a setting is not valid");
        case JobError::kBadLogo:
            return with("the logo is refused");
        case JobError::kChecksum:
            return "the checksum does not match: the file was changed after it was made";
    }
    return "refused";
}

}  // namespace velmora::job
