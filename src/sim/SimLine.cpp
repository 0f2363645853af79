#include "sim/SimLine.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "platform/Clock.h"
#include "platform/DescriptorWait.h"
#include "platform/PreciseHold.h"

namespace velmora::sim {

namespace {
constexpr std::size_t kChunk = 512;
}  // namespace

SimLine::SimLine() = default;

SimLine::~SimLine() {
    Stop();
}

platform::SysError SimLine::Start(const std::string& linkPath, int characterTimeUs) {
    std::lock_guard lock(mutex_);
    if (running_) return platform::SysError{EBUSY, "start"};
    if (platform::SysError e = sockets_.Create()) return e;
    if (platform::SysError e = pty_.Create()) {
        sockets_.Close();
        return e;
    }
    if (platform::SysError e = pty_.LinkSlaveAt(linkPath)) {
        pty_.Close();
        sockets_.Close();
        return e;
    }
    linkPath_ = linkPath;
    characterNs_ = characterTimeUs > 0 ? std::int64_t{characterTimeUs} * 1000 : 0;
    ++ptyGeneration_;
    adapterPresent_ = true;
    boardPresent_ = true;
    boardEndOpen_ = true;
    replyExpected_ = true;
    outgoing_.clear();
    nextNoise_.clear();
    nextPause_ = false;
    received_.clear();
    stop_.Reset();
    wake_.Reset();
    if (!pump_.Start([this] { Pump(); })) {
        DropLinkLocked();
        pty_.Close();
        sockets_.Close();
        adapterPresent_ = false;
        return platform::SysError{EAGAIN, "pthread_create"};
    }
    running_ = true;
    return {};
}

void SimLine::Stop() {
    {
        std::lock_guard lock(mutex_);
        if (!running_) return;
    }
    stop_.Set();
    pump_.Join();
    std::lock_guard lock(mutex_);
    DropLinkLocked();
    pty_.Close();
    ++ptyGeneration_;
    sockets_.Close();
    adapterPresent_ = false;
    boardEndOpen_ = false;
    outgoing_.clear();
    running_ = false;
}

int SimLine::BoardFd() const {
    return sockets_.FarFd();
}

void SimLine::SetBoardPresent(bool present) {
    std::lock_guard lock(mutex_);
    boardPresent_ = present;
    if (!present) {
        // A board taken off in the middle of a reply stops talking at once.
        outgoing_.clear();
        replyExpected_ = true;
    }
    wake_.Set();
}

bool SimLine::BoardPresent() const {
    std::lock_guard lock(mutex_);
    return boardPresent_;
}

void SimLine::LoseAdapter() {
    std::lock_guard lock(mutex_);
    if (!running_ || !adapterPresent_) return;
    DropLinkLocked();
    pty_.Close();
    ++ptyGeneration_;
    adapterPresent_ = false;
    outgoing_.clear();
    incoming_.clear();
    replyExpected_ = true;
    wake_.Set();
}

platform::SysError SimLine::RestoreAdapter() {
    std::lock_guard lock(mutex_);
    if (!running_) return platform::SysError{ENODEV, "restore"};
    if (adapterPresent_) return {};
    if (platform::SysError e = pty_.Create()) return e;
    if (platform::SysError e = pty_.LinkSlaveAt(linkPath_)) {
        pty_.Close();
        return e;
    }
    ++ptyGeneration_;
    adapterPresent_ = true;
    wake_.Set();
    return {};
}

bool SimLine::AdapterPresent() const {
    std::lock_guard lock(mutex_);
    return adapterPresent_;
}

void SimLine::NoiseBeforeNextReply(std::vector<std::uint8_t> noise) {
    std::lock_guard lock(mutex_);
    nextNoise_ = std::move(noise);
}

void SimLine::DripNextReply(int gapMs) {
    std::lock_guard lock(mutex_);
    nextDripNs_ = std::int64_t{std::max(gapMs, 0)} * 1'000'000;
}

void SimLine::PauseInNextReply(std::size_t afterBytes, int pauseMs) {
    std::lock_guard lock(mutex_);
    nextPause_ = pauseMs > 0;
    nextPauseAfter_ = afterBytes;
    nextPauseMs_ = pauseMs;
}

std::vector<std::uint8_t> SimLine::ReceivedBytes() const {
    std::lock_guard lock(mutex_);
    return received_;
}

const std::string& SimLine::LinkPath() const {
    return linkPath_;
}

std::string SimLine::SlavePath() const {
    std::lock_guard lock(mutex_);
    return pty_.SlavePath();
}

void SimLine::Pump() {
    platform::RaiseCurrentThreadPriority();
    for (;;) {
        std::array<platform::DescriptorWatch, 4> watches;
        unsigned generation;
        std::int64_t nextDueNs = -1;
        {
            std::lock_guard lock(mutex_);
            watches[0].fd = stop_.Fd();
            watches[1].fd = wake_.Fd();
            watches[2].fd = adapterPresent_ ? pty_.MasterFd() : -1;
            watches[3].fd = boardEndOpen_ ? sockets_.NearFd() : -1;
            generation = ptyGeneration_;
            if (!outgoing_.empty()) nextDueNs = outgoing_.front().dueNs;
            if (!incoming_.empty() && (nextDueNs < 0 || incoming_.front().dueNs < nextDueNs))
                nextDueNs = incoming_.front().dueNs;
        }

        // The next reply byte is due within the spin margin: hold for its
        // exact moment rather than trust a sleep to wake up in time.
        if (nextDueNs >= 0 && platform::MonotonicNs() >= nextDueNs - platform::kHoldSpinNs) {
            if (stop_.IsSet()) return;
            platform::HoldUntilNs(nextDueNs);
            std::lock_guard lock(mutex_);
            DeliverDueRequestBytesLocked();
            SendDueBytesLocked();
            continue;
        }

        bool failed = false;
        platform::WaitReadableUntil(watches, nextDueNs < 0 ? -1 : nextDueNs - platform::kHoldSpinNs,
                                    &failed);
        if (watches[0].readable) return;
        if (failed) {
            // Cannot happen with valid descriptors; do not spin if it does.
            platform::SleepMs(1);
            continue;
        }
        if (watches[1].readable) wake_.Reset();

        std::lock_guard lock(mutex_);
        // A pseudo-terminal replaced while the pump waited: its readiness
        // belongs to the old one.
        if (generation == ptyGeneration_ && (watches[2].readable || watches[2].hungUp))
            CarryRequestBytesLocked();
        DeliverDueRequestBytesLocked();
        if (watches[3].readable || watches[3].hungUp) TakeBoardBytesLocked();
        SendDueBytesLocked();
    }
}

void SimLine::CarryRequestBytesLocked() {
    std::uint8_t buffer[kChunk];
    for (;;) {
        std::size_t got = 0;
        if (pty_.Read(buffer, sizeof buffer, got) || got == 0) return;
        // The tool's UART sends the bytes back to back: each arrives one
        // character time after the one before it.
        const std::int64_t nowNs = platform::MonotonicNs();
        for (std::size_t i = 0; i < got; ++i) {
            lastIncomingDueNs_ = std::max(nowNs, lastIncomingDueNs_) + characterNs_;
            incoming_.push_back(PacedByte{buffer[i], lastIncomingDueNs_});
        }
    }
}

void SimLine::DeliverDueRequestBytesLocked() {
    const std::int64_t nowNs = platform::MonotonicNs();
    std::uint8_t chunk[kChunk];
    std::size_t n = 0;
    while (!incoming_.empty() && incoming_.front().dueNs <= nowNs && n < sizeof chunk) {
        chunk[n++] = incoming_.front().value;
        incoming_.pop_front();
    }
    if (n == 0) return;
    replyExpected_ = true;
    if (!boardPresent_) return;  // nobody on the fixture hears it
    std::size_t delivered = 0;
    while (delivered < n) {
        std::size_t written = 0;
        if (platform::WriteSocket(sockets_.NearFd(), chunk + delivered, n - delivered, written) ||
            written == 0)
            break;  // a board that does not read loses what its buffer cannot hold
        delivered += written;
    }
    received_.insert(received_.end(), chunk, chunk + delivered);
}

void SimLine::TakeBoardBytesLocked() {
    std::uint8_t buffer[kChunk];
    for (;;) {
        std::size_t got = 0;
        if (platform::SysError e =
                platform::ReadSocket(sockets_.NearFd(), buffer, sizeof buffer, got)) {
            if (e.code == EPIPE) boardEndOpen_ = false;
            return;
        }
        if (got == 0) return;
        // Without a board on the fixture or an adapter on the port the bytes
        // go nowhere, and the faults wait for a reply that can be heard.
        if (!boardPresent_ || !adapterPresent_) continue;

        const std::int64_t nowNs = platform::MonotonicNs();
        auto schedule = [&](std::uint8_t value) {
            // A byte is heard when its stop bit has passed: one character
            // after it started, as a request byte reaches the board.
            std::int64_t dueNs =
                replyStartNs_ + static_cast<std::int64_t>(replyIndex_ + 1) * replyCharacterNs_;
            if (pauseNs_ > 0 && replyIndex_ >= pauseAt_) dueNs += pauseNs_;
            // Bytes that the board writes late start a new schedule from now
            // rather than leave in a burst to catch up.
            if (outgoing_.empty() && dueNs < nowNs) {
                replyStartNs_ += nowNs - dueNs;
                dueNs = nowNs;
            }
            outgoing_.push_back(PacedByte{value, dueNs});
            ++replyIndex_;
        };
        if (replyExpected_) {
            replyExpected_ = false;
            replyStartNs_ = nowNs;
            replyIndex_ = 0;
            pauseNs_ = 0;
            replyCharacterNs_ = std::max(characterNs_, nextDripNs_);
            nextDripNs_ = 0;
            std::vector<std::uint8_t> noise;
            noise.swap(nextNoise_);
            if (nextPause_) {
                nextPause_ = false;
                pauseAt_ = noise.size() + nextPauseAfter_;
                pauseNs_ = std::int64_t{nextPauseMs_} * 1'000'000;
            }
            for (std::uint8_t b : noise)
                schedule(b);
        }
        for (std::size_t i = 0; i < got; ++i)
            schedule(buffer[i]);
    }
}

void SimLine::SendDueBytesLocked() {
    if (!adapterPresent_) {
        outgoing_.clear();
        return;
    }
    const std::int64_t nowNs = platform::MonotonicNs();
    std::uint8_t chunk[kChunk];
    std::size_t n = 0;
    while (!outgoing_.empty() && outgoing_.front().dueNs <= nowNs && n < sizeof chunk) {
        chunk[n++] = outgoing_.front().value;
        outgoing_.pop_front();
    }
    // A tool that does not read loses what the pseudo-terminal cannot hold, as
    // a UART overruns; the line never waits for it.
    if (n > 0) pty_.WriteAll(chunk, n, 0);
}

void SimLine::DropLinkLocked() {
    // Only our own link goes: another simulator may have taken the path over.
    namespace fs = std::filesystem;
    std::error_code ec;
    if (linkPath_.empty() || !pty_.IsOpen()) return;
    if (fs::is_symlink(linkPath_, ec) && fs::read_symlink(linkPath_, ec) == pty_.SlavePath())
        fs::remove(linkPath_, ec);
}

}  // namespace velmora::sim
