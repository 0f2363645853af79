// The sections and keys of config.ini: the three choices the tool keeps, how
// it runs the MODBUS line, and where it records the boards it writes.
#pragma once

namespace velmora {

inline constexpr const char* kSectionComm = "COMM_PARAM";
inline constexpr const char* kKeyProtocol = "PROTOCOL";  // ProtocolKind as a decimal number
inline constexpr const char* kKeyPort = "COMSTR1";       // the COM number as a decimal number

inline constexpr const char* kSectionBitmap = "BMP_FILE";
inline constexpr const char* kKeyBitmapPath = "PATH";  // the logo bitmap's path

// How the MODBUS line is run. Read by both programs; the window writes
// REPLY_END when the operator changes it.
inline constexpr const char* kSectionModbus = "MODBUS";
inline constexpr const char* kKeyReplyEnd = "REPLY_END";    // "gap" (default) or "length"
inline constexpr const char* kKeyRtsKeying = "RTS_KEYING";  // "hold" (default) or "driver"

// The gang window's stations: PORT1 .. PORT8 hold each station's COM number
// as a decimal number, empty (or missing) for a tile without a station.
inline constexpr const char* kSectionGang = "GANG";
inline constexpr const char* kKeyGangPortPrefix = "PORT";

// The options "转换图片" was last closed with by 确定, each spelt as
// velmora-cli convert takes it; a missing or unknown value means its default.
inline constexpr const char* kSectionPictureImport = "PICTURE_IMPORT";
inline constexpr const char* kKeyImportScaling = "SCALING";  // auto, fit, fill, stretch, original
inline constexpr const char* kKeyImportBackground = "BACKGROUND";  // white, black
inline constexpr const char* kKeyImportThreshold = "THRESHOLD";    // 0..255 or auto
inline constexpr const char* kKeyImportDither = "DITHER";  // none, floyd-steinberg, atkinson, bayer
inline constexpr const char* kKeyImportInvert = "INVERT";  // 1 or 0
inline constexpr const char* kKeyImportRotate = "ROTATE";  // 0, 90, 180, 270 clockwise
inline constexpr const char* kKeyImportMirrorH = "MIRROR_H";  // 1 or 0: left and right swapped
inline constexpr const char* kKeyImportMirrorV = "MIRROR_V";  // 1 or 0: top and bottom swapped

// The record of boards written. Read only, never written by the tool.
inline constexpr const char* kSectionRecords = "RECORDS";
inline constexpr const char* kKeyStation = "STATION";    // the bench's name; the host name if empty
inline constexpr const char* kKeyDatabase = "DATABASE";  // postgresql://... or a SQLite file path

}  // namespace velmora
