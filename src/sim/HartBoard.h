// A simulated HART display board: a field device that answers a master's
// requests on its side of a SimLine.
//
// Frames as HART defines them: preambles (0xFF), a delimiter (0x02 short
// address, 0x82 long address from a master; 0x06 and 0x86 in replies), the
// address (1 byte: master bit, burst bit, polling address; or 5 bytes: the
// unique address, master and burst bits in the first byte), the command, the
// byte count, the data (in replies: response code and field device status,
// then the reply data) and the check byte, the XOR of every byte from the
// delimiter through the last data byte. The board answers at polling address
// 0 and at its own unique address: the low 6 bits of the manufacturer ID (or
// expanded device type) byte, the device type byte and the 3-byte device ID.
//
// Commands:
//   0    identity. Revision 5: 12 data bytes; 6: 17; 7: 22 (d[0] 254, d[1]
//        d[2] manufacturer ID and device type (expanded device type from 7 on),
//        d[3] preambles, d[4] universal revision, d[5..8] device, software and
//        hardware revisions and flags, d[9..11] device ID, then the longer
//        identity of revisions 6 and 7).
//   199  display board command. Data 0x04 0x17 offset-hi offset-lo and 64 logo
//        bytes: one block of the 768-byte logo at that offset (0, 64, ... 704);
//        0x01 0x44 0x00 value: the display switch (start-up picture off or on).
//        The reply carries the first four request bytes. Too short: response
//        code 5; anything else: 2.
//   any other: response code 64 (not implemented).
// A request with a wrong check byte, or for another address, gets no answer.
//
// The SimLine carries request and reply bytes at the line's pace, so the board
// answers a complete request at once. A silence of 100 ms inside a request
// abandons it. Replies have 5 preambles.
//
// Settings and faults (Command), answered with a short reply:
//   revision 5|6|7     universal revision of the identity (default 5)
//   device-id HEX6     device ID, 6 hex digits (default 0x3A5C71)
//   zero-address       identity whose d[1], d[2] and d[9..11] are all 0
//   respond 7|64       answer every command 199 with that response code
//   comm-error [HEX]   answer every command 199 with a communication-error
//                      status byte (default 0x82, buffer overflow)
//   busy N             answer the next N commands 199 with 32 (busy), then go on
//   bad-check          every reply with a wrong check byte
//   noise              every reply with noise bytes before its preamble
//   single-preamble    every reply with only one 0xFF
//   silent             no answer at all
//   stop-after-blocks N  answer N logo blocks, then nothing more
//   normal             every fault above cleared (revision and device ID stay)
// The faults last until "normal".
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ManualResetEvent.h"
#include "platform/Thread.h"
#include "sim/Board.h"
#include "sim/SimLine.h"

namespace velmora::sim {

class HartBoard : public Board {
  public:
    static constexpr int kReplyPreambles = 5;

    HartBoard();
    ~HartBoard() override;

    bool Start(SimLine& line) override;
    void Stop() override;
    bool Command(const std::string& line, std::string& reply) override;

    // The board without a line: takes request bytes as they arrive and
    // returns the replies to every request they complete, in order (an empty
    // reply for a request that gets no answer). Events are raised as on the
    // line.
    std::vector<std::vector<std::uint8_t>> Receive(const std::uint8_t* bytes, std::size_t count);

    // The unique address the board answers to, as a master sends it.
    std::array<std::uint8_t, 5> UniqueAddress() const;

  private:
    struct Request {
        bool longAddress = false;
        std::array<std::uint8_t, 5> address{};
        std::uint8_t command = 0;
        std::vector<std::uint8_t> data;
        std::size_t frameBytes = 0;  // preambles included
    };
    enum class ParseState { Preamble, Address, Command, ByteCount, Data, Check };

    // The parser, byte by byte: true when a request with a correct check
    // byte is complete in pending_.
    bool ParseByte(std::uint8_t byte);
    std::vector<std::uint8_t> Answer(const Request& request);
    std::vector<std::uint8_t> ReplyFrame(const Request& request, std::uint8_t responseCode,
                                         const std::vector<std::uint8_t>& data) const;
    std::vector<std::uint8_t> IdentityData() const;
    bool AddressedToMe(const Request& request) const;
    void Emit(const BoardEvent& event);
    void Run(SimLine* line);

    // Settings and faults, changed by Command from another thread.
    mutable std::mutex lock_;
    int revision_ = 5;
    std::uint32_t deviceId_ = 0x3A5C71;
    bool zeroAddress_ = false;
    int respondCode_ = -1;  // -1: answer normally
    int busyLeft_ = 0;
    bool badCheck_ = false;
    bool noise_ = false;
    bool singlePreamble_ = false;
    bool silent_ = false;
    int blocksLeft_ = -1;  // -1: no limit

    // The request being parsed (the board's thread only).
    ParseState state_ = ParseState::Preamble;
    std::int64_t lastByteNs_ = 0;  // when the last request byte arrived
    int preambles_ = 0;
    std::size_t addressIndex_ = 0;
    std::size_t byteCount_ = 0;
    std::uint8_t check_ = 0;
    Request pending_;
    LogoAssembler logo_;

    platform::ManualResetEvent stop_;
    platform::Thread thread_;
};

std::unique_ptr<Board> MakeHartBoard();

}  // namespace velmora::sim
