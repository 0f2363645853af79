// The simulated line between the tool and a simulated display board.
//
// It owns the pseudo-terminal whose slave the tool opens as its serial port
// (linked at a path such as $VELMORA_PORTS/com1), and a stream socket pair
// whose far end the board logic reads and writes as "its side of the line".
// A pump thread carries bytes between the two and plays the physical world:
//   - the board on the fixture or not (taken off: requests go nowhere);
//   - the adapter present or lost (the pseudo-terminal closed and its link
//     removed; restored: a new pseudo-terminal linked at the same path);
//   - replies paced at the line's character time, so that a reply takes as
//     long as it would on the wire;
//   - faults on the next reply: noise bytes before it, or a pause in it.
// A reply is what the board writes after the tool's last request bytes; it is
// sent subject to those rules. Requests from the tool reach the board as they
// arrive, in chunks of whatever size the pseudo-terminal hands over.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ManualResetEvent.h"
#include "platform/PseudoTerminal.h"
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
    // as its descriptor). Read requests from it, write replies to it.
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

    // Every byte that reached the board from the tool, in order (for tests).
    std::vector<std::uint8_t> ReceivedBytes() const;
    const std::string& LinkPath() const;
    std::string SlavePath() const;
};

// The 768-byte logo as a board assembles it from its twelve blocks.
class LogoAssembler {
public:
    // Stores 64 bytes at the given byte offset (0, 64, ... 704). False for an
    // offset that is not a block boundary inside the logo.
    bool PutBlock(int offset, const std::uint8_t* data64);
    // True once all twelve blocks have been received since the last Clear().
    bool Complete() const;
    void Clear();
    const std::uint8_t* Frame() const;  // 768 bytes in the board's order

    // The picture as a 128 x 48 plain PBM (P1) or binary PBM (P4) file; a
    // 1-bit is a black dot.
    bool WritePbm(const std::string& path) const;
    // The picture as text art, 48 lines of 128 characters ('#' black, '.' white).
    std::string TextArt() const;
};

}  // namespace velmora::sim
