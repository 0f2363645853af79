/*
 * Plays the slave end of a HART line: ParseByte gathers one request byte by byte, and Answer turns
 * a frame with a good check byte into a reply or into silence. Run does this on the board's own
 * thread with bytes from the line; Receive takes the same steps with bytes passed in and returns
 * the replies. lock_ guards the identity and the fault settings, which Command may change
 * meanwhile. The parse state and the logo are used without it, so only one thread at a time may
 * feed bytes.
 */
#include "sim/HartBoard.h"

#include <cctype>
#include <cstdlib>
#include <sstream>

#include "platform/Clock.h"
#include "platform/DescriptorWait.h"
#include "platform/SocketPair.h"
#include "settings/WholeNumber.h"

namespace velmora::sim {

namespace {

// The board's own copy of the frame rules, written from the standard and kept
// apart from src/hart on purpose: the board is an independent check of the
// master, so a wrong constant there must not be repeated here.
constexpr std::uint8_t kPreamble = 0xFF;
// Frame delimiters: the top bit tells a five-byte address from a one-byte one.
constexpr std::uint8_t kMasterShort = 0x02;
constexpr std::uint8_t kMasterLong = 0x82;
constexpr std::uint8_t kSlaveShort = 0x06;
constexpr std::uint8_t kSlaveLong = 0x86;
// The first address byte holds the master bit, the burst bit and six address bits.
constexpr std::uint8_t kMasterBit = 0x80;
constexpr std::uint8_t kBurstBit = 0x40;
constexpr std::uint8_t kPollingAddressMask = 0x3F;
constexpr int kMinPreambles = 2;
// Several character times at 1200 baud without a byte.
constexpr std::int64_t kAbandonFrameAfterNs = 100'000'000;

// The board's identity apart from the revision and the device ID.
constexpr std::uint8_t kManufacturerOrTypeHigh = 0x60;
constexpr std::uint8_t kDeviceTypeOrTypeLow = 0x81;
constexpr std::uint8_t kIdentityMarker = 254;
constexpr std::uint8_t kRequestPreambles = 5;
constexpr std::uint8_t kDeviceRevision = 1;
constexpr std::uint8_t kSoftwareRevision = 3;
constexpr std::uint8_t kHardwareRevision = 0x08;
constexpr std::uint8_t kFlags = 0x00;

constexpr std::uint8_t kCommandIdentity = 0;
constexpr std::uint8_t kCommandDisplay = 199;

constexpr std::uint8_t kResponseSuccess = 0;
constexpr std::uint8_t kResponseInvalidSelection = 2;
constexpr std::uint8_t kResponseTooFewData = 5;
constexpr std::uint8_t kResponseBusy = 32;
constexpr std::uint8_t kResponseNotImplemented = 64;

constexpr std::uint8_t kLogoBlockHead[2] = {0x04, 0x17};
constexpr std::uint8_t kSwitchHead[3] = {0x01, 0x44, 0x00};
// Two head bytes, two offset bytes, then the block itself.
constexpr std::size_t kLogoRequestSize = 4 + LogoAssembler::kBlockSize;
constexpr std::size_t kSwitchRequestSize = 4;
// A successful reply to command 199 repeats this many of the request's first data bytes.
constexpr std::size_t kEchoedBytes = 4;

// What a line picks up before the reply starts; no 0xFF among it.
const std::vector<std::uint8_t> kNoise = {0x13, 0x00, 0x7E};

// from skips noise and preambles, which the check byte does not cover.
std::uint8_t Xor(const std::vector<std::uint8_t>& bytes, std::size_t from) {
    std::uint8_t check = 0;
    for (std::size_t i = from; i < bytes.size(); ++i)
        check ^= bytes[i];
    return check;
}

// value is left as it was when text is refused.
bool ParseNumber(const std::string& text, int base, long min, long max, long& value) {
    const std::optional<std::int64_t> number = ParseWholeNumber(text, min, max, base);
    if (number) value = static_cast<long>(*number);
    return number.has_value();
}

}  // namespace

HartBoard::HartBoard() = default;

HartBoard::~HartBoard() {
    // The thread uses this object, so it must have ended before the members go.
    Stop();
}

bool HartBoard::Start(SimLine& line) {
    if (thread_.Started()) return false;
    // Needed after an earlier Stop, or Run would see the old signal and return at once. The line
    // must outlive the thread, which keeps a pointer to it.
    stop_.Reset();
    return thread_.Start([this, &line] { Run(&line); });
}

void HartBoard::Stop() {
    if (!thread_.Started()) return;
    // Wakes Run from its wait; a Join without it could block for good.
    stop_.Set();
    thread_.Join();
}

// The first byte carries only six bits of the type, 0x60 becoming 0x20, to leave room for the
// master and burst bits. The device ID follows high byte first: 0x123456 gives 12 34 56.
std::array<std::uint8_t, 5> HartBoard::UniqueAddress() const {
    std::lock_guard guard(lock_);
    if (zeroAddress_) return {0, 0, 0, 0, 0};
    return {static_cast<std::uint8_t>(kManufacturerOrTypeHigh & kPollingAddressMask),
            kDeviceTypeOrTypeLow, static_cast<std::uint8_t>(deviceId_ >> 16),
            static_cast<std::uint8_t>(deviceId_ >> 8), static_cast<std::uint8_t>(deviceId_)};
}

bool HartBoard::Command(const std::string& line, std::string& reply) {
    std::istringstream words(line);
    std::string command, argument, extra;
    // Missing words stay empty; a third word is read only to be refused.
    words >> command >> argument >> extra;
    if (!extra.empty()) {
        reply = "too many words in '" + line + "'";
        return false;
    }
    // Held to the end, so the board's thread sees "normal" reset all the faults in one step.
    std::lock_guard guard(lock_);
    long value = 0;
    if (command == "revision") {
        if (!ParseNumber(argument, 10, 5, 7, value)) {
            reply = "revision needs 5, 6 or 7";
            return false;
        }
        revision_ = static_cast<int>(value);
        reply = "revision " + argument;
        return true;
    }
    if (command == "device-id") {
        std::string digits = argument;
        // The prefix is cut because ParseNumber refuses it. The six digits must all be there:
        // "00012A" passes, "12A" does not.
        if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
            digits.erase(0, 2);
        if (digits.size() != 6 || !ParseNumber(digits, 16, 0, 0xFFFFFF, value)) {
            reply = "device-id needs 6 hex digits";
            return false;
        }
        deviceId_ = static_cast<std::uint32_t>(value);
        reply = "device-id " + digits;
        return true;
    }
    if (command == "respond") {
        if (argument != "7" && argument != "64") {
            reply = "respond needs 7 or 64";
            return false;
        }
        // Stays in force for each command 199 until "normal" or another code replaces it;
        // comm-error sets the same field.
        respondCode_ = std::atoi(argument.c_str());
        reply = "command 199 answered with " + argument;
        return true;
    }
    if (command == "comm-error") {
        std::string digits = argument.empty() ? "0x82" : argument;
        if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
            digits.erase(0, 2);
        if (!ParseNumber(digits, 16, 0x80, 0xFF, value)) {
            reply = "comm-error needs a status byte 80..FF";
            return false;
        }
        respondCode_ = static_cast<int>(value);
        reply = "command 199 answered with communication error " + digits;
        return true;
    }
    // The two counts end differently: busy runs down to normal answers, while blocksLeft_ at 0
    // means silence and -1 no limit. "stop-after-blocks 0" therefore silences the board at once.
    if (command == "busy" || command == "stop-after-blocks") {
        if (!ParseNumber(argument, 10, 0, 1'000'000, value)) {
            reply = command + " needs a count";
            return false;
        }
        if (command == "busy") {
            busyLeft_ = static_cast<int>(value);
            reply = "busy for " + argument + " commands 199";
        } else {
            blocksLeft_ = static_cast<int>(value);
            reply = "silent after " + argument + " logo blocks";
        }
        return true;
    }
    if (!argument.empty()) {
        reply = command + " takes no argument";
        return false;
    }
    if (command == "zero-address") {
        zeroAddress_ = true;
    } else if (command == "bad-check") {
        badCheck_ = true;
    } else if (command == "noise") {
        noise_ = true;
    } else if (command == "single-preamble") {
        singlePreamble_ = true;
    } else if (command == "silent") {
        silent_ = true;
    } else if (command == "normal") {
        // Only the faults are reset; the revision, the device ID and a partly received logo stay.
        zeroAddress_ = false;
        respondCode_ = -1;
        busyLeft_ = 0;
        badCheck_ = false;
        noise_ = false;
        singlePreamble_ = false;
        silent_ = false;
        blocksLeft_ = -1;
    } else {
        // An unknown word without an argument leaves reply untouched.
        return false;
    }
    reply = command;
    return true;
}

// A frame may be split over several calls, as the parse state is kept between them. A request met
// with silence adds an empty entry to the result.
std::vector<std::vector<std::uint8_t>> HartBoard::Receive(const std::uint8_t* bytes,
                                                          std::size_t count) {
    std::vector<std::vector<std::uint8_t>> replies;
    for (std::size_t i = 0; i < count; ++i) {
        if (!ParseByte(bytes[i])) continue;
        replies.push_back(Answer(pending_));
        pending_ = Request{};
    }
    return replies;
}

// Returns true only at a check byte that fits, with the request left in pending_ for the caller to
// answer and clear. For example FF FF 02 80 00 00 82 is a short frame with address 80, command 0
// and no data, and 02 ^ 80 gives the check 82.
bool HartBoard::ParseByte(std::uint8_t byte) {
    ++pending_.frameBytes;
    switch (state_) {
        case ParseState::Preamble:
            if (byte == kPreamble) {
                ++preambles_;
                return false;
            }
            // Only a master's delimiter starts a frame, so a slave's frame is passed over. More
            // preambles than the minimum do no harm, but any other byte starts the count again.
            if (preambles_ >= kMinPreambles && (byte == kMasterShort || byte == kMasterLong)) {
                const std::size_t frameBytes = pending_.frameBytes;
                pending_ = Request{};
                pending_.frameBytes = frameBytes;
                pending_.longAddress = byte == kMasterLong;
                // The check begins with the delimiter and takes in each byte up to the last data
                // byte.
                check_ = byte;
                addressIndex_ = 0;
                state_ = ParseState::Address;
            } else {
                preambles_ = 0;
                pending_.frameBytes = 0;
            }
            return false;
        case ParseState::Address:
            pending_.address[addressIndex_++] = byte;
            check_ ^= byte;
            if (addressIndex_ == (pending_.longAddress ? 5u : 1u)) state_ = ParseState::Command;
            return false;
        case ParseState::Command:
            pending_.command = byte;
            check_ ^= byte;
            state_ = ParseState::ByteCount;
            return false;
        case ParseState::ByteCount:
            byteCount_ = byte;
            check_ ^= byte;
            // A count of 0 must skip Data, which appends a byte before it compares sizes and so
            // would never meet 0.
            state_ = byteCount_ == 0 ? ParseState::Check : ParseState::Data;
            return false;
        case ParseState::Data:
            pending_.data.push_back(byte);
            check_ ^= byte;
            if (pending_.data.size() == byteCount_) state_ = ParseState::Check;
            return false;
        case ParseState::Check: {
            // Reset before the byte is judged, so the next frame can start after a bad one as
            // well. A bad frame is dropped without a reply.
            state_ = ParseState::Preamble;
            preambles_ = 0;
            const bool good = byte == check_;
            if (!good) pending_ = Request{};
            return good;
        }
    }
    return false;
}

bool HartBoard::AddressedToMe(const Request& request) const {
    // A short frame is answered only at polling address 0, from either master.
    if (!request.longAddress)
        return (request.address[0] & kPollingAddressMask) == 0 && !(request.address[0] & kBurstBit);
    const std::array<std::uint8_t, 5> mine = UniqueAddress();
    // The master and burst bits are masked off before comparing, so a first byte of 0xA0 matches
    // 0x20.
    if ((request.address[0] & kPollingAddressMask) != mine[0]) return false;
    for (std::size_t i = 1; i < mine.size(); ++i) {
        if (request.address[i] != mine[i]) return false;
    }
    return true;
}

std::vector<std::uint8_t> HartBoard::IdentityData() const {
    std::lock_guard guard(lock_);
    // Zeroed in step with UniqueAddress, so the board still answers to the long address that a
    // master builds from this data. The type byte goes out whole here, as 0x60.
    const std::uint8_t d1 = zeroAddress_ ? 0 : kManufacturerOrTypeHigh;
    const std::uint8_t d2 = zeroAddress_ ? 0 : kDeviceTypeOrTypeLow;
    const std::uint32_t id = zeroAddress_ ? 0 : deviceId_;
    std::vector<std::uint8_t> d = {kIdentityMarker,
                                   d1,
                                   d2,
                                   kRequestPreambles,
                                   static_cast<std::uint8_t>(revision_),
                                   kDeviceRevision,
                                   kSoftwareRevision,
                                   kHardwareRevision,
                                   kFlags,
                                   static_cast<std::uint8_t>(id >> 16),
                                   static_cast<std::uint8_t>(id >> 8),
                                   static_cast<std::uint8_t>(id)};
    // Each later revision appends to the one before: 12 bytes, then 17 from revision 6 and 22 from
    // revision 7.
    if (revision_ >= 6) {
        // Preambles from the device, device variables, configuration change
        // counter, extended device status.
        d.insert(d.end(), {kReplyPreambles, 4, 0x00, 0x01, 0x00});
    }
    if (revision_ >= 7) {
        // Manufacturer ID and private label distributor (16 bits each), profile.
        d.insert(d.end(), {0x00, d1, 0x00, d1, 0x81});
    }
    return d;
}

// An empty result means silence. Events are emitted before the reply is returned, so a slow
// handler delays the answer on the line.
std::vector<std::uint8_t> HartBoard::Answer(const Request& request) {
    {
        std::lock_guard guard(lock_);
        // This comes first, so identification requests go unanswered too. The lock ends with the
        // block, as the calls below take it again.
        if (silent_ || blocksLeft_ == 0) return {};
    }
    if (!AddressedToMe(request)) return {};

    if (request.command == kCommandIdentity) {
        std::vector<std::uint8_t> reply = ReplyFrame(request, kResponseSuccess, IdentityData());
        Emit(BoardEvent{BoardEvent::Kind::Identified});
        return reply;
    }
    if (request.command != kCommandDisplay) return ReplyFrame(request, kResponseNotImplemented, {});

    int forcedCode = -1;
    {
        std::lock_guard guard(lock_);
        // A fixed code wins over busy and uses up none of its count. "busy 2" answers two commands
        // 199 with code 32 and treats the third normally. A forced answer is given before the data
        // is looked at, so no block is stored.
        if (respondCode_ >= 0) {
            forcedCode = respondCode_;
        } else if (busyLeft_ > 0) {
            --busyLeft_;
            forcedCode = kResponseBusy;
        }
    }
    if (forcedCode >= 0) return ReplyFrame(request, static_cast<std::uint8_t>(forcedCode), {});

    const std::vector<std::uint8_t>& data = request.data;
    // Makes the four bytes read and echoed below certain to exist.
    if (data.size() < kSwitchRequestSize) return ReplyFrame(request, kResponseTooFewData, {});
    const std::vector<std::uint8_t> echo(data.begin(), data.begin() + kEchoedBytes);
    if (data[0] == kLogoBlockHead[0] && data[1] == kLogoBlockHead[1]) {
        if (data.size() < kLogoRequestSize) return ReplyFrame(request, kResponseTooFewData, {});
        // High byte first: 0x01 0x40 is offset 320.
        const int offset = data[2] << 8 | data[3];
        if (!logo_.PutBlock(offset, data.data() + 4))
            return ReplyFrame(request, kResponseInvalidSelection, {});
        {
            std::lock_guard guard(lock_);
            // Only accepted blocks count. The one that brings the count to 0 is still answered;
            // silence begins with the next request.
            if (blocksLeft_ > 0) --blocksLeft_;
        }
        std::vector<std::uint8_t> reply = ReplyFrame(request, kResponseSuccess, echo);
        if (logo_.Complete()) {
            BoardEvent event{BoardEvent::Kind::LogoComplete};
            std::copy_n(logo_.Frame(), event.logo.size(), event.logo.begin());
            // The event has its own copy by now, and the next picture must start from an empty
            // assembler.
            logo_.Clear();
            Emit(event);
        }
        return reply;
    }
    if (data[0] == kSwitchHead[0] && data[1] == kSwitchHead[1] && data[2] == kSwitchHead[2] &&
        data[3] <= 1) {
        std::vector<std::uint8_t> reply = ReplyFrame(request, kResponseSuccess, echo);
        BoardEvent event{BoardEvent::Kind::SwitchWritten};
        event.value = data[3];
        Emit(event);
        return reply;
    }
    return ReplyFrame(request, kResponseInvalidSelection, {});
}

// Lays out noise if set, preambles, delimiter, address, command, byte count, two status bytes,
// data and check byte. The settings are copied first and lock_ released, because UniqueAddress
// takes it again.
std::vector<std::uint8_t> HartBoard::ReplyFrame(const Request& request, std::uint8_t responseCode,
                                                const std::vector<std::uint8_t>& data) const {
    bool badCheck, noise, singlePreamble;
    {
        std::lock_guard guard(lock_);
        badCheck = badCheck_;
        noise = noise_;
        singlePreamble = singlePreamble_;
    }
    std::vector<std::uint8_t> frame;
    if (noise) frame = kNoise;
    frame.insert(frame.end(), singlePreamble ? 1 : kReplyPreambles, kPreamble);
    // Marks the delimiter, where the check begins.
    const std::size_t start = frame.size();
    // The reply names the master it answers (the master bit as received) and
    // is no burst message.
    const std::uint8_t master = request.address[0] & kMasterBit;
    if (request.longAddress) {
        const std::array<std::uint8_t, 5> mine = UniqueAddress();
        frame.push_back(kSlaveLong);
        // With the master bit set, 0x80 and 0x20 give 0xA0.
        frame.push_back(static_cast<std::uint8_t>(master | mine[0]));
        frame.insert(frame.end(), mine.begin() + 1, mine.end());
    } else {
        frame.push_back(kSlaveShort);
        frame.push_back(master);
    }
    frame.push_back(request.command);
    // The two status bytes count as data, so 12 bytes of identity are announced as 14.
    frame.push_back(static_cast<std::uint8_t>(data.size() + 2));
    frame.push_back(responseCode);
    frame.push_back(0x00);  // field device status: all well
    frame.insert(frame.end(), data.begin(), data.end());
    const std::uint8_t check = Xor(frame, start);
    // XOR with a constant other than zero always yields a wrong check.
    frame.push_back(badCheck ? static_cast<std::uint8_t>(check ^ 0x5A) : check);
    return frame;
}

void HartBoard::Emit(const BoardEvent& event) {
    // Runs without lock_ held, so a handler may call Command. It must not call Stop, which would
    // wait for the thread the handler runs on.
    if (onEvent) onEvent(event);
}

void HartBoard::Run(SimLine* line) {
    // A board answers in its own time whatever else the machine does: ahead of
    // ordinary threads where the system permits it, as the line's pump.
    platform::RaiseCurrentThreadPriority();
    const int fd = line->BoardFd();
    std::uint8_t buffer[512];
    for (;;) {
        std::array<platform::DescriptorWatch, 2> watches;
        watches[0].fd = stop_.Fd();
        watches[1].fd = fd;
        bool failed = false;
        platform::WaitReadableUntil(watches, -1, &failed);
        // Looked at before failures and data, so a stop is not held up by a busy line.
        if (watches[0].readable) return;
        if (failed) {
            // Keeps a wait that fails again and again from taking the whole processor.
            platform::SleepMs(1);
            continue;
        }
        std::size_t got = 0;
        if (platform::ReadSocket(fd, buffer, sizeof buffer, got)) {
            // The line has been taken down: nothing more will come.
            stop_.Wait(platform::kWaitForever);
            return;
        }
        if (got == 0) continue;
        // A silence in the middle of a frame abandons it (a master that was
        // cut off, an adapter pulled): the next preamble starts afresh. Bytes
        // arrive one character apart, so many of them at once after a long
        // wait mean that this thread was late, not that the line was silent.
        const std::int64_t nowNs = platform::MonotonicNs();
        // One byte after 150 ms of silence drops the unfinished frame; ten bytes at once after the
        // same gap continue it.
        if (nowNs - lastByteNs_ > kAbandonFrameAfterNs && got <= 2) {
            state_ = ParseState::Preamble;
            preambles_ = 0;
            pending_ = Request{};
        }
        lastByteNs_ = nowNs;
        // The line delivers each request byte when it would have left the
        // wire, so a complete frame is answered at once.
        for (std::size_t i = 0; i < got; ++i) {
            if (!ParseByte(buffer[i])) continue;
            const std::vector<std::uint8_t> reply = Answer(pending_);
            // Cleared before the write, since the reply no longer needs the request and the next
            // frame must start empty.
            pending_ = Request{};
            if (reply.empty()) continue;
            std::size_t sent = 0;
            while (sent < reply.size()) {
                std::size_t n = 0;
                // A write may take only part of the reply, so sent moves on by what was taken. An
                // error drops the rest of this reply, and reading goes on.
                if (platform::WriteSocket(fd, reply.data() + sent, reply.size() - sent, n)) break;
                sent += n;
                if (n == 0) platform::SleepMs(1);
                // Without this a line that takes no bytes would keep Stop waiting in Join.
                if (stop_.IsSet()) return;
            }
        }
    }
}

// The board is returned idle, so that onEvent can be set before Start; Emit reads it without a
// lock.
std::unique_ptr<Board> MakeHartBoard() {
    return std::make_unique<HartBoard>();
}

}  // namespace velmora::sim
