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

// The gang window's stations: PORT1 .. PORT16 hold each station's COM number
// as a decimal number, empty (or missing) for a tile without a station.
inline constexpr const char* kSectionGang = "GANG";
inline constexpr const char* kKeyGangPortPrefix = "PORT";

// The options "转换图片" was last closed with by 确定, each spelt as
// velmora-cli convert takes it; a missing or unknown value means its default.
// The keys are those of logo/ConvertOptionsText.h's kConvertOptionTexts.
inline constexpr const char* kSectionPictureImport = "PICTURE_IMPORT";

// The production job the window has open, checked again at every start, and
// the operator lock: the checksum of the only job this bench may write while
// it is on (empty: off). Both programs obey the lock; the window alone sets it.
inline constexpr const char* kSectionJob = "JOB";
inline constexpr const char* kKeyJobPath = "PATH";
inline constexpr const char* kKeyOperatorLock = "OPERATOR_LOCK";

// The language of the texts: "zh_CN" (the default), "en", or "auto" (the
// system's: text/Language.h). velmora --lang and velmora-cli --lang win over
// it; the window's menu writes it.
inline constexpr const char* kSectionUi = "UI";
inline constexpr const char* kKeyLanguage = "LANGUAGE";

// The record of boards written. Read only, never written by the tool.
inline constexpr const char* kSectionRecords = "RECORDS";
inline constexpr const char* kKeyStation = "STATION";    // the bench's name; the host name if empty
inline constexpr const char* kKeyDatabase = "DATABASE";  // postgresql://... or a SQLite file path

}  // namespace velmora
