#include "sim/ModbusBoard.h"

#include <modbus/modbus.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <optional>
#include <sstream>

#include "platform/DescriptorWait.h"
#include "platform/ManualResetEvent.h"
#include "platform/SocketPair.h"
#include "platform/Thread.h"
#include "settings/WholeNumber.h"

namespace velmora::sim {

namespace {

constexpr std::uint16_t kIdentRegister = 0x8000;
constexpr int kIdentRegisters = 4;
constexpr std::uint16_t kPresenceRegister = 0x0000;
constexpr int kType970 = 970;
constexpr int kBlockRegisters = 33;

struct RegisterPair {
    std::uint16_t switchRegister;
    std::uint16_t logoRegister;
};

RegisterPair RegistersOf(int boardType) {
    if (boardType == kType970) return {0x0141, 0x0416};
    return {0x105B, 0x401B};
}

// What the board is set to do; the command thread writes it, the board's
// thread takes a copy for each request.
struct Behaviour {
    int boardType = kType970;
    int address = 1;
    std::optional<int> identifyException;
    std::optional<int> logoException;
    std::optional<int> switchException;
    bool silentIdentify = false;
    std::optional<int> stopAfterBlocks;
};

// The next word as a number within [min, max], and nothing after it.
bool ParseNumber(std::istringstream& words, int min, int max, int& value) {
    std::string word, extra;
    if (!(words >> word) || (words >> extra)) return false;
    const std::optional<std::int64_t> number = ParseWholeNumber(word, min, max);
    if (number) value = static_cast<int>(*number);
    return number.has_value();
}

// A libmodbus RTU context that talks over a descriptor it does not own.
class RtuContext {
  public:
    RtuContext(int fd, int address) { Reset(fd, address); }
    ~RtuContext() { Free(); }
    RtuContext(const RtuContext&) = delete;
    RtuContext& operator=(const RtuContext&) = delete;

    // A fresh context. libmodbus takes the message after a request for another
    // slave to be that slave's answer and drops it; a board on a line of its
    // own must not, so the context is renewed after such a request.
    bool Reset(int fd, int address) {
        Free();
        ctx_ = modbus_new_rtu("/dev/null", 9600, 'N', 8, 1);  // never connected
        if (ctx_ == nullptr) return false;
        modbus_set_socket(ctx_, fd);
        modbus_set_slave(ctx_, address);
        // A request comes whole: a gap this long inside one is not waited out.
        modbus_set_byte_timeout(ctx_, 0, 200'000);
        return true;
    }
    modbus_t* get() const { return ctx_; }

  private:
    void Free() {
        // modbus_free leaves the descriptor open: it belongs to the SimLine.
        if (ctx_ != nullptr) modbus_free(ctx_);
        ctx_ = nullptr;
    }
    modbus_t* ctx_ = nullptr;
};

// A register mapping for one request.
class Mapping {
  public:
    Mapping(std::uint16_t holdingStart, int holdingCount, std::uint16_t inputStart, int inputCount)
        : map_(modbus_mapping_new_start_address(0, 0, 0, 0, holdingStart, holdingCount, inputStart,
                                                inputCount)) {}
    ~Mapping() {
        if (map_ != nullptr) modbus_mapping_free(map_);
    }
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;
    modbus_mapping_t* get() const { return map_; }

  private:
    modbus_mapping_t* map_;
};

class ModbusBoard : public Board {
  public:
    ~ModbusBoard() override { Stop(); }

    bool Start(SimLine& line) override {
        if (thread_.Started()) return false;
        fd_ = line.BoardFd();
        if (fd_ < 0) return false;
        stop_.Reset();
        return thread_.Start([this] { Serve(); });
    }

    void Stop() override {
        stop_.Set();
        thread_.Join();
    }

    // Serves fd on the calling thread until its other end stops sending.
    void ServeHere(int fd) {
        fd_ = fd;
        stop_.Reset();
        Serve();
    }

    bool Command(const std::string& text, std::string& reply) override {
        std::istringstream words(text);
        std::string command;
        words >> command;
        std::lock_guard lock(mutex_);
        int n = 0;
        if (command == "type") {
            if (!ParseNumber(words, 0, 65535, n)) return Refuse(reply, "type needs 0-65535");
            behaviour_.boardType = n;
            reply = "type " + std::to_string(n);
            return true;
        }
        if (command == "address") {
            if (!ParseNumber(words, 1, 247, n)) return Refuse(reply, "address needs 1-247");
            behaviour_.address = n;
            reply = "address " + std::to_string(n);
            return true;
        }
        if (command == "exception") {
            std::string which;
            words >> which;
            if ((which != "identify" && which != "logo" && which != "switch") ||
                !ParseNumber(words, 0, 255, n))
                return Refuse(reply, "exception needs identify|logo|switch and a code 0-255");
            (which == "identify" ? behaviour_.identifyException
             : which == "logo"   ? behaviour_.logoException
                                 : behaviour_.switchException) = n;
            reply = "exception " + which + " " + std::to_string(n);
            return true;
        }
        if (command == "silent") {
            std::string what, extra;
            words >> what >> extra;
            if (what != "identify" || !extra.empty()) return Refuse(reply, "silent identify");
            behaviour_.silentIdentify = true;
            reply = "identification unanswered";
            return true;
        }
        if (command == "stop-after-blocks") {
            if (!ParseNumber(words, 0, 12, n)) return Refuse(reply, "stop-after-blocks needs 0-12");
            behaviour_.stopAfterBlocks = n;
            reply = "silent after " + std::to_string(n) + " blocks";
            return true;
        }
        if (command == "normal") {
            std::string extra;
            if (words >> extra) return Refuse(reply, "normal takes no argument");
            const Behaviour kept = behaviour_;
            behaviour_ = Behaviour{};
            behaviour_.boardType = kept.boardType;
            behaviour_.address = kept.address;
            reply = "faults cleared";
            return true;
        }
        return false;
    }

  private:
    static bool Refuse(std::string& reply, const char* usage) {
        reply = usage;
        return false;
    }

    // An exception reply with any code, also those libmodbus does not know
    // (the tool's own result codes among them, for tests of its judging).
    static void SendException(modbus_t* ctx, const std::uint8_t* req, int code) {
        const std::uint8_t reply[3] = {req[0], static_cast<std::uint8_t>(req[1] | 0x80),
                                       static_cast<std::uint8_t>(code)};
        modbus_send_raw_request(ctx, reply, sizeof reply);
    }

    Behaviour Current() const {
        std::lock_guard lock(mutex_);
        return behaviour_;
    }

    void Emit(BoardEvent event) const {
        if (onEvent) onEvent(event);
    }

    void Serve() {
        // A board answers in its own time whatever else the machine does:
        // ahead of ordinary threads where the system permits it.
        platform::RaiseCurrentThreadPriority();
        int address = Current().address;
        RtuContext context(fd_, address);
        if (context.get() == nullptr) return;
        std::array<std::uint8_t, MODBUS_RTU_MAX_ADU_LENGTH> request;
        for (;;) {
            // Wait for a request or the stop event: modbus_receive itself
            // would wait without end for a first byte.
            std::array<platform::DescriptorWatch, 2> watches;
            watches[0].fd = stop_.Fd();
            watches[1].fd = fd_;
            bool failed = false;
            platform::WaitReadableUntil(watches, -1, &failed);
            if (failed || watches[0].readable) return;
            if (watches[1].hungUp && !watches[1].readable) return;  // the line has gone
            if (!watches[1].readable) continue;

            const Behaviour now = Current();
            if (now.address != address) {
                address = now.address;
                modbus_set_slave(context.get(), address);
            }
            const int length = modbus_receive(context.get(), request.data());
            if (length == 0) {  // a request for another slave
                context.Reset(fd_, address);
                continue;
            }
            if (length < 0) {
                if (errno == EBADF || errno == ECONNRESET) return;
                continue;  // a bad CRC or a request cut short: a board stays silent
            }
            Answer(context.get(), request.data(), length, now);
        }
    }

    void Answer(modbus_t* ctx, const std::uint8_t* req, int length, const Behaviour& now) {
        const int function = req[1];
        // A function code with bit 7 set is no request (it marks exception
        // replies); libmodbus would answer it with function + 0x80 cut to a
        // byte, a frame no master can read. A board stays silent.
        if (function & 0x80) return;
        const int start = req[2] << 8 | req[3];
        const int count = req[4] << 8 | req[5];
        const RegisterPair registers = RegistersOf(now.boardType);

        if (function == MODBUS_FC_READ_INPUT_REGISTERS ||
            function == MODBUS_FC_READ_HOLDING_REGISTERS) {
            const bool identification =
                function == MODBUS_FC_READ_INPUT_REGISTERS && start == kIdentRegister;
            if (identification && now.silentIdentify) return;
            if (identification && now.identifyException) {
                SendException(ctx, req, *now.identifyException);
                return;
            }
            Mapping map(kPresenceRegister, 1, kIdentRegister, kIdentRegisters);
            map.get()->tab_input_registers[0] = 0x0001;
            map.get()->tab_input_registers[1] = static_cast<std::uint16_t>(now.boardType);
            if (modbus_reply(ctx, req, length, map.get()) < 0) return;
            if (identification && count == kIdentRegisters) {
                blocks_ = 0;
                logo_.Clear();
                Emit(BoardEvent{BoardEvent::Kind::Identified});
            }
            return;
        }
        if (function != MODBUS_FC_WRITE_MULTIPLE_REGISTERS) {
            Mapping none(0, 0, 0, 0);
            modbus_reply(ctx, req, length, none.get());  // illegal function
            return;
        }

        if (start == registers.logoRegister) {
            if (now.stopAfterBlocks && blocks_ >= *now.stopAfterBlocks) return;
            if (now.logoException) {
                SendException(ctx, req, *now.logoException);
                return;
            }
            const int offset = req[7] << 8 | req[8];
            if (count != kBlockRegisters || req[6] != 2 * kBlockRegisters ||
                offset % LogoAssembler::kBlockSize != 0 || offset >= LogoAssembler::kFrameSize) {
                modbus_reply_exception(ctx, req, MODBUS_EXCEPTION_ILLEGAL_DATA_VALUE);
                return;
            }
            Mapping map(registers.logoRegister, kBlockRegisters, 0, 0);
            if (modbus_reply(ctx, req, length, map.get()) < 0) return;
            ++blocks_;
            logo_.PutBlock(offset, req + 9);
            if (logo_.Complete()) {
                BoardEvent event{BoardEvent::Kind::LogoComplete};
                std::copy(logo_.Frame(), logo_.Frame() + LogoAssembler::kFrameSize,
                          event.logo.begin());
                logo_.Clear();
                Emit(event);
            }
            return;
        }
        if (start == registers.switchRegister) {
            if (now.stopAfterBlocks && blocks_ >= *now.stopAfterBlocks) return;
            if (now.switchException) {
                SendException(ctx, req, *now.switchException);
                return;
            }
            Mapping map(registers.switchRegister, 1, 0, 0);
            if (modbus_reply(ctx, req, length, map.get()) < 0) return;
            BoardEvent event{BoardEvent::Kind::SwitchWritten};
            event.value = map.get()->tab_registers[0];
            Emit(event);
            return;
        }
        modbus_reply_exception(ctx, req, MODBUS_EXCEPTION_ILLEGAL_DATA_ADDRESS);
    }

    mutable std::mutex mutex_;
    Behaviour behaviour_;
    int fd_ = -1;
    platform::ManualResetEvent stop_;
    platform::Thread thread_;
    // The board's thread only.
    LogoAssembler logo_;
    int blocks_ = 0;
};

}  // namespace

std::unique_ptr<Board> MakeModbusBoard() {
    return std::make_unique<ModbusBoard>();
}

std::vector<std::uint8_t> ModbusBoardAnswers(const std::vector<std::string>& commands,
                                             const std::uint8_t* bytes, std::size_t count) {
    constexpr std::size_t kMaxRequestBytes = 2048;
    std::vector<std::uint8_t> answers;
    platform::SocketPair line;
    if (line.Create()) return answers;
    ModbusBoard board;
    std::string reply;
    for (const std::string& command : commands)
        board.Command(command, reply);
    std::size_t written = 0;
    if (platform::WriteSocket(line.NearFd(), bytes, std::min(count, kMaxRequestBytes), written) ||
        platform::ShutdownWriting(line.NearFd()))
        return answers;
    board.ServeHere(line.FarFd());
    std::uint8_t buffer[512];
    for (;;) {
        std::size_t got = 0;
        if (platform::ReadSocket(line.NearFd(), buffer, sizeof buffer, got) || got == 0) break;
        answers.insert(answers.end(), buffer, buffer + got);
    }
    return answers;
}

}  // namespace velmora::sim
