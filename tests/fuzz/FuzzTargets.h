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

}  // namespace velmora::fuzz
