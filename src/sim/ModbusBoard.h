// A simulated MODBUS RTU display board on the board end of a SimLine, built
// on libmodbus so that the tool's master is checked against an independent
// MODBUS implementation.
//
// Register map (slave address 1 by default):
//   input registers 0x8000-0x8003 (function 0x04): 0x0001, the board type,
//     0x0000, 0x0000; the board type is 970 by default;
//   holding register 0x0000 (function 0x03): the presence register, 0;
//   board type 970:        switch register 0x0141, logo register 0x0416;
//   any other board type:  switch register 0x105B, logo register 0x401B.
// A logo block is a Write Multiple Registers of 33 registers to the logo
// register: the block's byte offset (0, 64, ... 704), then 64 bytes. The
// twelve blocks make the 768-byte logo. The switch is one register, 0 or 1.
// A write anywhere else (the other board type's registers among them) is
// answered with exception 2, illegal data address; a block with another
// register count or an offset that is not a block boundary with exception 3.
//
// Events: Identified after answering the identification (0x8000 read),
// LogoComplete once the twelfth distinct block is in (the blocks are counted
// afresh from every identification), SwitchWritten with the value.
//
// Commands (Board::Command), one a line:
//   type N                  the board type in register 0x8001 (0-65535)
//   address N               the slave address (1-247)
//   exception identify N    answer the identification with exception code N
//   exception logo N        answer logo-block writes with exception code N
//   exception switch N      answer switch writes with exception code N
//   silent identify         do not answer the identification read
//   stop-after-blocks N     after N logo blocks (counted from the last
//                           identification), answer no further block or
//                           switch write; identification and presence
//                           reads are still answered
//   normal                  clear every fault above (type and address stay)
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/Board.h"

namespace velmora::sim {

std::unique_ptr<Board> MakeModbusBoard();

// The board without a line: a board set up with these commands takes the
// request bytes as one stream, answers every request in it on the calling
// thread, and returns all it wrote back. At most 2048 bytes of requests (the
// replies must fit the socket pair's buffer).
std::vector<std::uint8_t> ModbusBoardAnswers(const std::vector<std::string>& commands,
                                             const std::uint8_t* bytes, std::size_t count);

}  // namespace velmora::sim
