/*
 * Carries out the two job commands. One fills a job from the command line, with defaults for what
 * was left out, and has it written together with its logo; the other reads a job file back and
 * prints its fields and logo. Both return the process exit code, with results on standard output
 * and failures on standard error.
 */
#include "cli/JobCommand.h"

#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "job/JobFile.h"
#include "job/NewJob.h"
#include "logo/HalfBlockArt.h"
#include "records/Sha256.h"
#include "write/BmpReader.h"
#include "write/ExitStatus.h"
#include "write/LineDefaults.h"
#include "write/LogoBitmap.h"
#include "write/OneLine.h"

namespace velmora {
namespace {

void Fail(const std::string& text) {
    std::fprintf(stderr, "velmora-cli: %s\n", text.c_str());
}

// Needs jobName and logo to be set before the call, as both optionals are dereferenced here.
int NewJob(const CliOptions& options) {
    job::Job draft;
    draft.name = *options.jobName;
    draft.order = options.order;
    draft.customer = options.customer;
    draft.note = options.note;
    draft.protocol = options.protocol.value_or(kProtocolModbus);
    // The protocol must be settled first, since the default baud and address depend on it. With
    // only --baud given, the address still comes from the protocol's defaults.
    const LineDefaults defaults = DefaultsOf(draft.protocol);
    draft.baud = options.baud.value_or(defaults.baud);
    draft.address = options.address.value_or(defaults.address);
    draft.displaySwitch = options.displaySwitch.value_or(kDisplaySwitchOn);
    draft.replyEnd = options.replyEnd.value_or(modbus::ReplyEndRule::Gap);
    draft.quantity = options.quantity;
    draft.confirm = options.confirm;
    const std::string& logoPath = *options.logo;
    const job::NewJobResult made =
        job::WriteNewJob(draft, logoPath, options.jobFile, options.force);
    // Every failure returns from its own case with its own message and status; only kNone goes on
    // to print the path and code.
    switch (made.error) {
        case job::NewJobError::kNone:
            break;
        case job::NewJobError::kExists:
            Fail(options.jobFile + " exists; give --force to replace it");
            return ExitCode(ExitStatus::kOutputNotWritten);
        case job::NewJobError::kNoLogo:
            Fail("the logo file " + made.detail + " does not exist");
            return ExitCode(ExitStatus::kNoLogoFile);
        case job::NewJobError::kBadLogo:
            Fail(logoPath + ": " + OneLine(LogoErrorText(made.logoError)));
            return ExitCode(LogoErrorExitStatus(made.logoError));
        case job::NewJobError::kBadSetting:
            Fail("job new: " + made.detail);
            return ExitCode(ExitStatus::kUsage);
        case job::NewJobError::kNotWritten:
            Fail("cannot write " + options.jobFile + ": " + made.detail);
            return ExitCode(ExitStatus::kOutputNotWritten);
    }
    std::printf("job: %s\ncode: %s\n", options.jobFile.c_str(),
                records::ShortCode(made.sha256).c_str());
    return ExitCode(ExitStatus::kDone);
}

int ShowJob(const CliOptions& options) {
    const job::JobRead read = job::ReadJobFile(options.jobFile);
    if (read.error != job::JobError::kNone) {
        Fail(options.jobFile + ": " + job::JobErrorText(read));
        // A missing job file shares its exit status with a missing logo file; every other read
        // error counts as unreadable.
        return ExitCode(read.error == job::JobError::kMissing ? ExitStatus::kNoLogoFile
                                                              : ExitStatus::kUnreadable);
    }
    const job::Job& j = read.job;
    const bool hart = j.protocol == kProtocolHart;
    std::string text;
    // Gathers the report in text, so nothing reaches standard output until the whole of it is
    // built.
    const auto line = [&text](const char* label, const std::string& value) {
        text += std::string(label) + value + "\n";
    };
    line("job:       ", OneLine(j.name));
    line("code:      ", records::ShortCode(read.sha256));
    line("sha256:    ", read.sha256);
    line("order:     ", OneLine(j.order));
    line("customer:  ", OneLine(j.customer));
    line("note:      ", OneLine(j.note));
    line("protocol:  ", ProtocolName(j.protocol));
    line("baud:      ", std::to_string(j.baud));
    line("address:   ", std::to_string(j.address));
    line("switch:    ", j.displaySwitch == kDisplaySwitchOn ? "on" : "off");
    // The reply-end rule applies to MODBUS only, so a HART job shows no such line.
    if (!hart) line("reply end: ", modbus::NameOf(j.replyEnd));
    // Zero stands for no limit, which is also what a job made without a quantity holds.
    line("quantity:  ", j.quantity == 0 ? "no limit" : std::to_string(j.quantity));
    line("confirm:   ", j.confirm ? "the short code, before the first board" : "no");
    line("made:      ", j.madeAt + " by " + OneLine(j.madeBy));
    text += logo::HalfBlockArt(j.logoFrame);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    return ExitCode(ExitStatus::kDone);
}

}  // namespace

// Any command but kNew, kNone included, goes to ShowJob, so call this only once a job command has
// been parsed.
int RunJobCommand(const CliOptions& options) {
    return options.jobCommand == CliOptions::JobCommand::kNew ? NewJob(options) : ShowJob(options);
}

}  // namespace velmora
