// The simulated line between the tool and a simulated display board.
//
// It owns the pseudo-terminal whose slave the tool opens as its serial port
// (linked at a path such as $VELMORA_PORTS/com1), and a stream socket pair
// whose far end the board logic reads and writes as "its side of the line".
// A pump thread carries bytes between the two and plays the physical world:
//   - the board on the fixture or not (taken off: requests go nowhere);
//   - the adapter present or lost (the pseudo-terminal closed and its link
//     removed; restored: a new pseudo-terminal linked at the same path);
//   - both directions paced at the line's character time: a request reaches
//     the board, and a reply the tool, byte by byte as on the wire;
//   - faults on the next reply: noise bytes before it, or a pause in it.
// A reply is what the board writes after the tool's last request bytes; it is
// sent subject to those rules. A request byte reaches the board one character
// time after the previous one has (or after the tool wrote it, if later).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ManualResetEvent.h"
#include "platform/PseudoTerminal.h"
#include "platform/SocketPair.h"
#include "platform/SysError.h"
#include "platform/Thread.h"

namespace velmora::sim {

class SimLine {
  public:
    SimLine();
    ~SimLine();  // Stop()
    SimLine(const SimLine&) = delete;
    SimLine& operator=(const SimLine&) = delete;

    // Creates the pseudo-terminal, links linkPath to its slave and starts the
    // pump. characterTimeUs paces each reply byte (0: no pacing).
    platform::SysError Start(const std::string& linkPath, int characterTimeUs);
    void Stop();

    // The board's end of the line: a SOCK_STREAM socket (libmodbus can use it
    // as its descriptor). Read requests from it, write replies to it. Stop and
    // Start close it: stop the board that reads it first.
    int BoardFd() const;

    // The board on the fixture (the default) or taken off it.
    void SetBoardPresent(bool present);
    bool BoardPresent() const;

    // The adapter lost: the tool's device goes away in the middle of whatever
    // it does. Restored: a new pseudo-terminal at the same link path.
    void LoseAdapter();
    platform::SysError RestoreAdapter();
    bool AdapterPresent() const;

    // Faults applied to the next reply only.
    void NoiseBeforeNextReply(std::vector<std::uint8_t> noise);
    void PauseInNextReply(std::size_t afterBytes, int pauseMs);
    // Every byte of the next reply gapMs after the one before it (a board
    // that drips its reply out; slower than the line's own pace only).
    void DripNextReply(int gapMs);

    // Every byte that reached the board from the tool, in order (for tests).
    std::vector<std::uint8_t> ReceivedBytes() const;
    const std::string& LinkPath() const;
    std::string SlavePath() const;

  private:
    // A reply byte waiting for the moment it leaves for the tool.
    struct PacedByte {
        std::uint8_t value;
        std::int64_t dueNs;
    };

    void Pump();
    // The pump's steps, each called with mutex_ held.
    void CarryRequestBytesLocked();
    void DeliverDueRequestBytesLocked();
    void TakeBoardBytesLocked();
    void SendDueBytesLocked();
    void DropLinkLocked();

    mutable std::mutex mutex_;
    platform::PseudoTerminal pty_;
    unsigned ptyGeneration_ = 0;  // changes whenever pty_ is closed or created
    platform::SocketPair sockets_;
    platform::Thread pump_;
    platform::ManualResetEvent stop_;
    platform::ManualResetEvent wake_;  // a control changed something the pump waits on
    std::string linkPath_;
    std::int64_t characterNs_ = 0;
    bool running_ = false;
    bool boardPresent_ = true;
    bool adapterPresent_ = false;
    bool boardEndOpen_ = false;

    // The reply in progress and the faults waiting for the next one.
    bool replyExpected_ = true;  // the next board byte starts a new reply
    std::int64_t replyStartNs_ = 0;
    std::size_t replyIndex_ = 0;         // position of the next byte in the reply (noise included)
    std::size_t pauseAt_ = 0;            // reply position where the pause begins
    std::int64_t pauseNs_ = 0;           // 0: no pause in this reply
    std::int64_t replyCharacterNs_ = 0;  // between two bytes of this reply
    std::deque<PacedByte> outgoing_;     // reply bytes on their way to the tool
    std::deque<PacedByte> incoming_;     // request bytes on their way to the board
    std::int64_t lastIncomingDueNs_ = 0;
    std::vector<std::uint8_t> nextNoise_;
    bool nextPause_ = false;
    std::size_t nextPauseAfter_ = 0;
    int nextPauseMs_ = 0;
    std::int64_t nextDripNs_ = 0;

    std::vector<std::uint8_t> received_;
};

}  // namespace velmora::sim
