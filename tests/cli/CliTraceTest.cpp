// velmora-cli --trace against velmora-board-sim: every request byte for byte,
// every reply as it arrives, with its decode.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "CliFixture.h"
#include "ModbusFrames.h"

using namespace velmora;
using namespace velmora::test;

namespace {

struct TraceLine {
    std::string device;
    std::string what;  // "start", "open", "TX", "RX", "RTS on", ...
    std::string hex;   // TX, RX: the bytes
    std::string decode;
};

// "   123.456 com1 TX 01 04 ... | decode"
std::vector<TraceLine> ParseTrace(const std::string& text) {
    static const std::regex kLine(
        R"(^ *\d+\.\d{3} (\S+) (TX|RX) ([0-9A-F]{2}(?: [0-9A-F]{2})*) \| (.*)$)");
    static const std::regex kEvent(
        R"(^ *\d+\.\d{3} (\S+) (open|close|RTS on|RTS off|DTR on|DTR off|gone|note)(?: (.*))?$)");
    // A run's first line in a trace file: the program and when it began.
    static const std::regex kStart(
        R"(^==== (\S+) trace started (\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z) \(times below: ms since this line\) ====$)");
    std::vector<TraceLine> lines;
    std::istringstream in(text);
    std::string line;
    std::smatch m;
    while (std::getline(in, line)) {
        if (std::regex_match(line, m, kLine))
            lines.push_back({m[1], m[2], m[3], m[4]});
        else if (std::regex_match(line, m, kEvent))
            lines.push_back({m[1], m[2], "", m[3]});
        else if (std::regex_match(line, m, kStart))
            lines.push_back({m[1], "start", "", m[2]});
        else
            lines.push_back({"", "unparsed", "", line});
    }
    return lines;
}

std::string Hex(const Bytes& bytes) {
    std::string text;
    char cell[4];
    for (std::uint8_t b : bytes) {
        std::snprintf(cell, sizeof cell, text.empty() ? "%02X" : " %02X", b);
        text += cell;
    }
    return text;
}

// The 768 bytes of the test logo as the board gets them: six pages of eight
// rows, one byte per column and page, bit 0 the top dot.
Bytes ExpectedLogoFrame() {
    Bytes frame(768, 0);
    for (int page = 0; page < 6; ++page)
        for (int x = 0; x < 128; ++x)
            for (int bit = 0; bit < 8; ++bit)
                if (LogoDot(x, page * 8 + bit))
                    frame[static_cast<std::size_t>(page * 128 + x)] |=
                        static_cast<std::uint8_t>(1 << bit);
    return frame;
}

std::vector<TraceLine> Only(const std::vector<TraceLine>& lines, const std::string& what) {
    std::vector<TraceLine> kept;
    for (const TraceLine& l : lines)
        if (l.what == what) kept.push_back(l);
    return kept;
}

class CliTraceTest : public CliFixture {};

}  // namespace

TEST_F(CliTraceTest, AModbusWriteShowsTheFourteenRequestsAndTheirReplies) {
    const std::string traceFile = dir / "trace.txt";
    StartSim("modbus");  // board type 970: logo at 0x0416, switch at 0x0141
    std::vector<std::string> args = WriteArgs("modbus", "on");
    args.push_back("--trace=" + traceFile);
    StartCli(args);
    ASSERT_EQ(cli.Exit(kModbusWriteMs), 0) << cli.Errors(1000);

    const std::vector<TraceLine> lines = ParseTrace(ReadFile(traceFile));
    for (const TraceLine& l : lines)
        EXPECT_NE(l.what, "unparsed") << l.decode;
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.front().what, "start");
    EXPECT_EQ(lines.front().device, "velmora-cli");
    EXPECT_EQ(lines[1].what, "open");
    EXPECT_EQ(lines[1].device, "com1");
    EXPECT_EQ(lines.back().what, "close");
    const auto notes = Only(lines, "note");
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].decode, "reply end: gap (a reply is complete after 60 ms of silence)");

    // The requests, byte for byte.
    std::vector<Bytes> expected = {WithCrc({0x01, 0x04, 0x80, 0x00, 0x00, 0x04})};
    const Bytes logo = ExpectedLogoFrame();
    for (int k = 0; k < 12; ++k) {
        const int offset = k * 64;
        Bytes block = {0x01,
                       0x10,
                       0x04,
                       0x16,
                       0x00,
                       33,
                       66,
                       static_cast<std::uint8_t>(offset >> 8),
                       static_cast<std::uint8_t>(offset)};
        block.insert(block.end(), logo.begin() + offset, logo.begin() + offset + 64);
        expected.push_back(WithCrc(block));
    }
    expected.push_back(WithCrc({0x01, 0x10, 0x01, 0x41, 0x00, 0x01, 0x02, 0x00, 0x01}));

    const std::vector<TraceLine> sent = Only(lines, "TX");
    ASSERT_EQ(sent.size(), 14u);
    for (std::size_t i = 0; i < sent.size(); ++i)
        EXPECT_EQ(sent[i].hex, Hex(expected[i])) << "request " << i;
    EXPECT_EQ(sent[0].decode, "MODBUS slave 1, read input registers 0x8000, count 4");
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ(sent[1 + k].decode,
                  "MODBUS slave 1, write registers 0x0416, count 33, block offset " +
                      std::to_string(k * 64));
    EXPECT_EQ(sent[13].decode, "MODBUS slave 1, write registers 0x0141, count 1, value 1");

    // Each request's reply, however many chunks it came in: the chunks of
    // one reply add up to it, the last carries the decode.
    std::vector<std::string> replies;
    std::string pending;
    for (const TraceLine& l : lines) {
        if (l.what == "TX") {
            EXPECT_EQ(pending, "") << "a reply left incomplete";
            pending.clear();
        } else if (l.what == "RX") {
            pending += (pending.empty() ? "" : " ") + l.hex;
            if (l.decode.rfind("MODBUS ", 0) == 0) {
                replies.push_back(l.decode);
                pending.clear();
            } else {
                EXPECT_EQ(l.decode.rfind("part of a reply", 0), 0u) << l.decode;
            }
        }
    }
    ASSERT_EQ(replies.size(), 14u);
    EXPECT_EQ(replies[0], "MODBUS slave 1, 8 data bytes");
    for (int k = 1; k <= 12; ++k)
        EXPECT_EQ(replies[k], "MODBUS slave 1, written 0x0416, count 33");
    EXPECT_EQ(replies[13], "MODBUS slave 1, written 0x0141, count 1");
}

// A trace file keeps the trace of a failed board when the tool runs again:
// each run adds its own lines under a dated start line.
TEST_F(CliTraceTest, ATraceFileKeepsEveryRunUnderItsDatedStartLine) {
    const std::string traceFile = dir / "trace.txt";
    StartSim("modbus");
    std::vector<std::string> args = WriteArgs("modbus", "off");
    args.push_back("--trace=" + traceFile);
    for (int run = 0; run < 2; ++run) {
        StartCli(args);
        ASSERT_EQ(cli.Exit(kModbusWriteMs), 0) << cli.Errors(1000);
    }
    const std::string first = ReadFile(traceFile);
    StartCli(args);
    ASSERT_EQ(cli.Exit(kModbusWriteMs), 0) << cli.Errors(1000);
    const std::string all = ReadFile(traceFile);
    EXPECT_EQ(all.rfind(first, 0), 0u) << "an earlier run's lines changed";

    const std::vector<TraceLine> lines = ParseTrace(all);
    std::vector<std::string> runs;  // each run's start time, then its first and last line
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_NE(lines[i].what, "unparsed") << lines[i].decode;
        if (lines[i].what != "start") continue;
        runs.push_back(lines[i].decode);
        ASSERT_LT(i + 1, lines.size());
        EXPECT_EQ(lines[i + 1].what, "open");
        EXPECT_EQ(lines[i - (i > 0 ? 1 : 0)].what, i > 0 ? "close" : "start");
    }
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_LE(runs[0], runs[1]);
    EXPECT_LE(runs[1], runs[2]);
    EXPECT_EQ(lines.back().what, "close");
    EXPECT_EQ(Only(lines, "TX").size(), 3u * 2u);
}

TEST_F(CliTraceTest, AHartWriteShowsCommandZeroAndTheDisplayCommands) {
    StartSim("hart");
    std::vector<std::string> args = WriteArgs("hart", "off");
    args.push_back("--trace");
    StartCli(args);
    ASSERT_EQ(cli.Exit(kHartWriteMs), 0);
    const std::vector<TraceLine> lines = ParseTrace(cli.Errors(1000));

    const std::vector<TraceLine> sent = Only(lines, "TX");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].hex, "FF FF FF FF FF 02 00 00 00 02");
    EXPECT_EQ(sent[0].decode,
              "HART 5 preambles, STX 0x02, polling address 0, command 0, byte count 0");
    // Command 199 to the unique address from the identity reply: the switch off.
    EXPECT_TRUE(std::regex_match(
        sent[1].hex,
        std::regex("FF FF FF FF FF 82( [0-9A-F]{2}){5} C7 04 01 44 00 00 [0-9A-F]{2}")))
        << sent[1].hex;
    EXPECT_TRUE(std::regex_match(
        sent[1].decode, std::regex("HART 5 preambles, STX 0x82, unique address( [0-9A-F]{2}){5}, "
                                   "command 199, byte count 4")))
        << sent[1].decode;

    std::vector<std::string> replies;
    for (const TraceLine& l : Only(lines, "RX"))
        if (l.decode.rfind("HART ", 0) == 0) replies.push_back(l.decode);
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_TRUE(std::regex_search(replies[0], std::regex("ACK 0x06, polling address 0, command 0, "
                                                         "byte count \\d+, response code 0")))
        << replies[0];
    EXPECT_TRUE(
        std::regex_search(replies[1], std::regex("ACK 0x86, unique address( [0-9A-F]{2}){5}, "
                                                 "command 199, byte count \\d+, response code 0")))
        << replies[1];
    // RTS keys the transmitter around each request.
    int rtsOn = 0;
    for (const TraceLine& l : lines)
        rtsOn += l.what == "RTS on";
    EXPECT_EQ(rtsOn, 2);
}

// Each reply is decoded as the tool reads it: behind noise it is taken (and
// the write goes on); split by a pause longer than the 60 ms completion time
// it is not, and the trace says so. A pulled adapter gets a line of its own.
TEST_F(CliTraceTest, TheTraceReadsRepliesAsTheToolDoesAndShowsADeviceLost) {
    struct Case {
        std::string fault;            // a command to the simulator, before the write
        std::optional<int> exitCode;  // none: whatever a failed write gives
        std::string decode;           // a received line's decode (or the device line) holds this
    };
    const std::vector<Case> cases = {
        {"noise 2A 84", 0, "MODBUS slave 1, 8 data bytes, after 2 bytes of noise"},
        {"pause 3 300", 9,
         "ms, over the 60 ms completion time: the 3 bytes before are not taken; "},
        {"lose-adapter", std::nullopt, "the device went away"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        StartSim("modbus");
        const bool lose = c.fault == "lose-adapter";
        if (!lose) {
            EXPECT_EQ(sim.Ask(c.fault).rfind("ok", 0), 0u);
        }
        std::vector<std::string> args = WriteArgs("modbus", lose ? "on" : "off");
        args.push_back("--trace");
        StartCli(args);
        if (lose) {
            ASSERT_EQ(cli.WaitForPrefix("progress: 1/13", kModbusWriteMs), "progress: 1/13")
                << Transcripts();
            EXPECT_EQ(sim.Ask("lose-adapter"), "ok adapter lost");
        }
        const int code = cli.Exit(kModbusWriteMs);
        EXPECT_EQ(code, c.exitCode.value_or(code));
        EXPECT_NE(code, -1) << "velmora-cli hangs";
        const std::vector<TraceLine> lines = ParseTrace(cli.Errors(1000));
        std::string all;
        bool found = false;
        for (const TraceLine& l : lines) {
            if (l.what != "RX" && l.what != "gone") continue;
            all += l.what + " " + l.hex + " | " + l.decode + "\n";
            found = found || l.decode.find(c.decode) != std::string::npos;
            // Nothing the tool took is shown as a refusal or a bad frame.
            if (c.exitCode == 0) {
                EXPECT_EQ(l.decode.find("exception"), std::string::npos) << l.decode;
                EXPECT_EQ(l.decode.find("CRC wrong"), std::string::npos) << l.decode;
            }
        }
        EXPECT_TRUE(found) << all;
        if (c.fault == "pause 3 300") {
            EXPECT_NE(all.find("| gap of "), std::string::npos) << all;
        }
        sim.Ask("quit");
        EXPECT_EQ(sim.Exit(kStartMs), 0);
    }
}
