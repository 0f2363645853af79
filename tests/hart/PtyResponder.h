// A scripted HART device on the far end of a pseudo-terminal, for the command
// tests: it takes each request (the bytes of one write, ended by a quiet gap),
// records it, and answers with the next scripted reply for the request's own
// address and command, or not at all.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ReplyFrames.h"
#include "platform/ManualResetEvent.h"
#include "platform/PseudoTerminal.h"
#include "platform/Thread.h"

namespace velmora::test {

struct ScriptedReply {
    std::uint8_t responseCode = 0;
    std::uint8_t deviceStatus = 0;
    Bytes data;
    bool badCheck = false;
    int preambles = 5;
};

class PtyResponder {
  public:
    explicit PtyResponder(platform::PseudoTerminal& pty) : pty_(pty) {
        thread_.Start([this] { Run(); });
    }
    ~PtyResponder() {
        stop_.Set();
        thread_.Join();
    }

    // Replies for the coming requests, in order; std::nullopt stays silent.
    // Once the script is used up, the device stays silent.
    void Script(std::vector<std::optional<ScriptedReply>> replies) {
        std::lock_guard guard(lock_);
        script_ = std::move(replies);
        next_ = 0;
    }
    std::vector<Bytes> Requests() const {
        std::lock_guard guard(lock_);
        return requests_;
    }
    void ClearRequests() {
        std::lock_guard guard(lock_);
        requests_.clear();
    }

  private:
    static constexpr int kQuietGapMs = 20;

    void Run() {
        Bytes pending;
        for (;;) {
            const platform::DeviceWait w = pty_.WaitReadable({&stop_}, kQuietGapMs);
            if (w == platform::DeviceWait::Event || w == platform::DeviceWait::Gone ||
                w == platform::DeviceWait::Failed)
                return;
            if (w == platform::DeviceWait::Ready) {
                std::uint8_t buffer[512];
                std::size_t got = 0;
                if (pty_.Read(buffer, sizeof buffer, got)) return;
                pending.insert(pending.end(), buffer, buffer + got);
                continue;
            }
            if (pending.empty()) continue;
            Answer(pending);
            pending.clear();
        }
    }

    void Answer(const Bytes& request) {
        std::optional<ScriptedReply> reply;
        {
            std::lock_guard guard(lock_);
            requests_.push_back(request);
            if (next_ < script_.size()) reply = script_[next_++];
        }
        if (!reply) return;
        std::size_t at = 0;
        while (at < request.size() && request[at] == 0xFF)
            ++at;
        if (at + 2 >= request.size()) return;
        const bool longFrame = request[at] == 0x82;
        const std::size_t addressLength = longFrame ? 5 : 1;
        if (at + 1 + addressLength >= request.size()) return;
        Bytes address(request.begin() + static_cast<std::ptrdiff_t>(at + 1),
                      request.begin() + static_cast<std::ptrdiff_t>(at + 1 + addressLength));
        address[0] |= 0x80;  // the reply carries the master bit of the request's master
        const std::uint8_t command = request[at + 1 + addressLength];
        const Bytes bytes =
            Concat({Preambles(reply->preambles),
                    Frame(longFrame ? 0x86 : 0x06, address, command, reply->responseCode,
                          reply->deviceStatus, reply->data, reply->badCheck)});
        pty_.WriteAll(bytes.data(), bytes.size(), 1000);
    }

    platform::PseudoTerminal& pty_;
    platform::ManualResetEvent stop_;
    mutable std::mutex lock_;
    std::vector<std::optional<ScriptedReply>> script_;
    std::size_t next_ = 0;
    std::vector<Bytes> requests_;
    platform::Thread thread_;
};

}  // namespace velmora::test
