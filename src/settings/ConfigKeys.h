// The sections and keys of config.ini: the three choices the tool keeps.
#pragma once

namespace velmora {

inline constexpr const char* kSectionComm = "COMM_PARAM";
inline constexpr const char* kKeyProtocol = "PROTOCOL";  // ProtocolKind as a decimal number
inline constexpr const char* kKeyPort = "COMSTR1";       // the COM number as a decimal number

inline constexpr const char* kSectionBitmap = "BMP_FILE";
inline constexpr const char* kKeyBitmapPath = "PATH";  // the logo bitmap's path

}  // namespace velmora
