// Every exit status of our programs: velmora-cli (a write, a gang, records,
// convert and show), velmora-picture and velmora. A failed board ends
// velmora-cli with its result code, so those statuses are the result codes'
// values; the others follow sysexits.h where one fits. velmora-cli --help and
// the manual pages say what each means.
#pragma once

namespace velmora {

enum class ExitStatus : int {
    // Written (with --auto, or a gang: stopped by a signal); convert or show
    // done; velmora: closed.
    kDone = 0,
    // velmora-cli: a board that did not answer (HART) or a HART revision
    // error; an automatic run that could not start.
    kNotWritten = 1,
    // velmora: another instance runs.
    kAlreadyRunning = 1,
    // A board's result code (WriteResultCode): request failed, communication
    // error, not supported, write-protected, no identification.
    kRequestFailed = 2,
    kCommOverflow = 4,
    kNotSupported = 5,
    kWriteProtected = 6,
    kNoIdentification = 9,
    // The port cannot be opened; a gang none of whose stations started.
    kPortNotOpened = 3,
    // The bitmap is not 128 x 48, or not 1 bit per pixel (result codes too).
    kWrongSize = 10,
    kNotMonochrome = 11,
    // A usage error; a gang refused before anything was written (EX_USAGE);
    // velmora: --job without a file.
    kUsage = 64,
    // The bitmap (or, for convert and show, the picture) cannot be read, or
    // is not the one --logo-sha256 names (EX_DATAERR).
    kUnreadable = 65,
    // Nothing to read (EX_NOINPUT), two cases: the logo file named does not
    // exist, and (records) there is no record file to list.
    kNoLogoFile = 66,
    kNoRecord = 66,
    // Something this build or this machine lacks (EX_UNAVAILABLE): velmora
    // without a display; convert or show of a picture other than a 1-bit BMP
    // where velmora-picture is missing (or on Windows).
    kNoDisplay = 69,
    kPictureUnavailable = 69,
    // A gang one of whose stations stopped unexpectedly or was ended for not
    // answering its stop (EX_SOFTWARE).
    kStationLost = 70,
    // convert: OUT exists (without --force) or cannot be written (EX_CANTCREAT).
    kOutputNotWritten = 73,
    // The bench is locked for operator use, and the run is not of its job
    // (EX_NOPERM).
    kLocked = 77,
};

// The status as main() returns it.
constexpr int ExitCode(ExitStatus status) {
    return static_cast<int>(status);
}

// Every status velmora-cli ends with (velmora-picture's included), and every
// status velmora ends with: what --help and the manual pages must explain.
inline constexpr ExitStatus kCliExitStatuses[] = {
    ExitStatus::kDone,
    ExitStatus::kNotWritten,
    ExitStatus::kRequestFailed,
    ExitStatus::kCommOverflow,
    ExitStatus::kNotSupported,
    ExitStatus::kWriteProtected,
    ExitStatus::kNoIdentification,
    ExitStatus::kPortNotOpened,
    ExitStatus::kWrongSize,
    ExitStatus::kNotMonochrome,
    ExitStatus::kUsage,
    ExitStatus::kUnreadable,
    ExitStatus::kNoLogoFile,
    ExitStatus::kPictureUnavailable,
    ExitStatus::kStationLost,
    ExitStatus::kOutputNotWritten,
    ExitStatus::kLocked,
};
inline constexpr ExitStatus kDesktopExitStatuses[] = {
    ExitStatus::kDone,
    ExitStatus::kAlreadyRunning,
    ExitStatus::kUsage,
    ExitStatus::kNoDisplay,
};

}  // namespace velmora
