// A simulated display board: the protocol logic behind a SimLine.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "sim/LogoAssembler.h"
#include "sim/SimLine.h"

namespace velmora::sim {

// What a board tells the simulator about its state, as it happens.
struct BoardEvent {
    enum class Kind {
        Identified,     // answered an identification request
        LogoComplete,   // all twelve blocks received; logo holds the picture
        SwitchWritten,  // the display switch was set; value holds 0 or 1
    };
    Kind kind;
    int value = 0;
    std::array<std::uint8_t, 768> logo{};
};

class Board {
  public:
    virtual ~Board() = default;

    // Starts answering on the line's board end (its own thread).
    virtual bool Start(SimLine& line) = 0;
    virtual void Stop() = 0;

    // A protocol-specific command from the simulator's standard input (the
    // faults and settings that SimLine does not cover). Returns false for a
    // command the board does not know; reply may carry a short answer.
    virtual bool Command(const std::string& line, std::string& reply) = 0;

    // Called on the board's thread for each event. Set before Start().
    std::function<void(const BoardEvent&)> onEvent;
};

}  // namespace velmora::sim
