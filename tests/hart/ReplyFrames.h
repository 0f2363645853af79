// Reply frames as a HART device sends them, spelled out byte by byte for the
// tests (independent of the codec under test).
#pragma once

#include <cstdint>
#include <vector>

namespace velmora::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes Preambles(int n) {
    return Bytes(static_cast<std::size_t>(n), 0xFF);
}

// delimiter, address, command, byte count (status bytes + data), status bytes,
// data, check byte (XOR delimiter .. last data byte, or its complement).
inline Bytes Frame(std::uint8_t delimiter, const Bytes& address, std::uint8_t command,
                   std::uint8_t responseCode, std::uint8_t deviceStatus, const Bytes& data,
                   bool badCheck = false) {
    Bytes f{delimiter};
    f.insert(f.end(), address.begin(), address.end());
    f.push_back(command);
    f.push_back(static_cast<std::uint8_t>(data.size() + 2));
    f.push_back(responseCode);
    f.push_back(deviceStatus);
    f.insert(f.end(), data.begin(), data.end());
    std::uint8_t check = 0;
    for (std::uint8_t b : f)
        check ^= b;
    f.push_back(badCheck ? static_cast<std::uint8_t>(~check) : check);
    return f;
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Identity data of a command 0 reply: d[0] 254, d[1] d[2] manufacturer and
// device type (expanded device type from revision 7 on), d[3] preambles,
// d[4] universal revision, d[5..8] revisions and flags, d[9..11] device ID;
// revisions 6 and 7 carry more.
inline Bytes IdentityData(std::uint8_t revision, std::uint8_t d1, std::uint8_t d2, std::uint8_t id0,
                          std::uint8_t id1, std::uint8_t id2) {
    Bytes d{254, d1, d2, 5, revision, 1, 2, 3, 0, id0, id1, id2};
    if (revision >= 6) d.insert(d.end(), {5, 4, 0x00, 0x01, 0x00});
    if (revision >= 7) d.insert(d.end(), {0x00, 0x60, 0x00, 0x00, 0xE1});
    return d;
}

}  // namespace velmora::test
