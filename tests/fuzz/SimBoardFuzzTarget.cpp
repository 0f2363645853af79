#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "FuzzTargets.h"
#include "modbus/ModbusCrc16.h"
#include "sim/HartBoard.h"
#include "sim/ModbusBoard.h"

namespace velmora::fuzz {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Settings and faults that keep every reply a well-formed frame.
const char* const kHartSetups[] = {"revision 5", "revision 6",      "revision 7", "zero-address",
                                   "respond 7",  "respond 64",      "busy 3",     "comm-error",
                                   "normal",     "device-id 000000"};
const char* const kModbusSetups[] = {
    "type 970",           "type 1",          "address 17",          "exception logo 2",
    "exception switch 5", "silent identify", "stop-after-blocks 3", "normal"};

// One reply as the board writes it: five preambles, a slave delimiter, the
// address, the command, a byte count of at least the two status bytes, the
// data and a matching check byte.
void CheckHartReply(const Bytes& reply) {
    if (reply.empty()) return;  // no answer
    FUZZ_CHECK(reply.size() >= 5 + 1 + 1 + 3 + 1);
    for (int i = 0; i < sim::HartBoard::kReplyPreambles; ++i)
        FUZZ_CHECK(reply[i] == 0xFF);
    const std::uint8_t delimiter = reply[5];
    FUZZ_CHECK(delimiter == 0x06 || delimiter == 0x86);
    const std::size_t header = 5 + (delimiter == 0x86 ? 8 : 4);
    FUZZ_CHECK(reply.size() > header);
    const std::uint8_t count = reply[header - 1];
    FUZZ_CHECK(count >= 2);
    FUZZ_CHECK(reply.size() == header + count + 1);
    std::uint8_t check = 0;
    for (std::size_t i = 5; i + 1 < reply.size(); ++i)
        check ^= reply[i];
    FUZZ_CHECK(check == reply.back());
}

}  // namespace

// data[0] picks a setup; the rest are bytes from the master, in chunks of
// data[1] % 32 + 1 bytes.
void FuzzHartBoard(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return;
    sim::HartBoard board;
    std::string reply;
    board.Command(kHartSetups[data[0] % std::size(kHartSetups)], reply);
    const std::size_t chunk = data[1] % 32 + 1;
    data += 2;
    size -= 2;
    for (std::size_t at = 0; at < size; at += chunk) {
        for (const Bytes& answer : board.Receive(data + at, std::min(chunk, size - at)))
            CheckHartReply(answer);
    }
    // Whatever came before, the parser gets back to waiting for a preamble:
    // at most 256 more bytes end any frame in progress (its byte count is 8
    // bits), and a fresh identity request is then answered.
    const Bytes flush(300, 0xFF);
    board.Receive(flush.data(), flush.size());
    board.Command("normal", reply);
    const Bytes identify = {0xFF, 0xFF, 0x02, 0x80, 0x00, 0x00, 0x82};
    const std::vector<Bytes> answers = board.Receive(identify.data(), identify.size());
    FUZZ_CHECK(answers.size() == 1);
    CheckHartReply(answers[0]);
    FUZZ_CHECK(answers[0][5] == 0x06 && answers[0][7] == 0x00 && answers[0][9] == 0);
}

// data[0] picks a setup; the rest is the byte stream from the master.
void FuzzModbusBoard(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return;
    const std::vector<std::string> setup = {kModbusSetups[data[0] % std::size(kModbusSetups)]};
    const Bytes answers = sim::ModbusBoardAnswers(setup, data + 1, size - 1);
    // Every answer is a frame of its own with a valid CRC: split the stream
    // at the frame lengths a master would expect.
    std::size_t at = 0;
    while (at < answers.size()) {
        const Bytes rest(answers.begin() + static_cast<std::ptrdiff_t>(at), answers.end());
        FUZZ_CHECK(rest.size() >= 5);
        std::size_t length = 0;
        const std::uint8_t function = rest[1];
        if (function & 0x80)
            length = 5;
        else if (function <= 0x04 || function == 0x11 || function == 0x17)
            length = 5 + rest[2];  // a byte count follows the function
        else
            length = 8;
        FUZZ_CHECK(rest.size() >= length);
        FUZZ_CHECK(modbus::CheckCrc(rest.data(), length));
        at += length;
    }
}

}  // namespace velmora::fuzz
