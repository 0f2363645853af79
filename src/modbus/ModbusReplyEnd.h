// Where a reply ends under the length rule: whether the bytes received since
// a request already hold a frame that decides the transaction, so that the
// port need not wait for the line's silence.
//
// It asks the reply scan (ModbusReplyScan.h) position by position and says
// yes exactly when the scan of the bytes so far ends in a verdict that ends
// the transaction: an accepted reply, or an exception reply other than those
// that read as 21, 23 or 25. The scan stops at the first position that
// decides, and no byte after it can change what the positions before it are,
// so the chunk cut there gets the verdict it would get had the port waited
// for the silence. Noise, a cut or split reply, a wrong CRC or address decide
// nothing: those bytes wait for the silence as before.
//
// Fed the same chunk again and again as it grows, it goes on from the first
// position it could not rule out, so a chunk costs its length once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace velmora::modbus {

class ModbusReplyEnd {
  public:
    // Expects the reply to this request (a read or write request of at least
    // 6 bytes; anything shorter is no request to judge by, and nothing is
    // expected). The next look starts at the chunk's first byte.
    void Expect(const std::uint8_t* request, std::size_t length);
    // Expects nothing: Complete is false until the next Expect.
    void Forget();
    bool Expecting() const { return expecting_; }

    // A new chunk begins: the next look starts at its first byte.
    void Restart() { from_ = 0; }

    // True when chunk[0, count) holds the end of the expected reply. count
    // only grows between two calls unless Restart or Expect came between.
    bool Complete(const std::uint8_t* chunk, std::size_t count);

  private:
    std::array<std::uint8_t, 6> request_{};
    bool expecting_ = false;
    std::size_t from_ = 0;  // positions before it are ruled out
};

}  // namespace velmora::modbus
