// The fuzz entry points. The libFuzzer executables call them with generated
// inputs; a plain test replays the committed corpus through them in every
// build. Each checks properties that must hold for any input and aborts when
// one does not, so a fuzzer reports it as a crash.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velmora::fuzz {

// Reads the bytes as a BMP file; a logo-sized picture is also converted.
void FuzzBmpReader(const std::uint8_t* data, std::size_t size);

// "section\0key\0value\0text": looks the entry up in the text, sets it and
// checks that it reads back and that another entry kept its value.
void FuzzIniText(const std::uint8_t* data, std::size_t size);

// Four bytes choose a request (kind, slave, a parameter); the rest is the
// chunk the port received. A reply the scan accepts is a frame of the
// request's slave and function with a valid CRC.
void FuzzModbusReply(const std::uint8_t* data, std::size_t size);

// Chunks of received bytes fed to the HART receive state machine during an
// exchange; it stays inside its buffer, reports only well-formed frames, and
// is back to waiting for a preamble after the next reset.
void FuzzHartReceiver(const std::uint8_t* data, std::size_t size);

// The identity data of a command 0 reply, decoded into the reply store and
// the unique address.
void FuzzHartIdentity(const std::uint8_t* data, std::size_t size);

// Request bytes fed to the simulated boards' parsers: every answer is a
// well-formed frame, and the HART board finds the next request afterwards.
void FuzzHartBoard(const std::uint8_t* data, std::size_t size);
void FuzzModbusBoard(const std::uint8_t* data, std::size_t size);

}  // namespace velmora::fuzz
