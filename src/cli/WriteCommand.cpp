#include "cli/WriteCommand.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/CliOptionTable.h"
#include "cli/ConsoleFormSeam.h"
#include "cli/EventFormSeam.h"
#include "cli/StationArgs.h"
#include "gang/GangSupervisor.h"
#include "hart/tagHartComm.h"
#include "job/JobFile.h"
#include "job/JobQuantity.h"
#include "job/KeptJobCount.h"
#include "job/OperatorLock.h"
#include "modbus/CAsyncSerialPort.h"
#include "platform/Clock.h"
#include "platform/ExecutableDir.h"
#include "platform/Files.h"
#include "platform/ManualResetEvent.h"
#include "platform/OutputFile.h"
#include "platform/TerminationSignals.h"
#include "procedures/BoardRecorder.h"
#include "procedures/CommParams.h"
#include "procedures/ModbusLineSettings.h"
#include "procedures/RecordSetup.h"
#include "procedures/WriteCommands.h"
#include "records/RecordSupport.h"
#include "records/RecordTarget.h"
#include "records/RecordTime.h"
#include "records/Recorder.h"
#include "records/Sha256.h"
#include "settings/ConfigFile.h"
#include "settings/ConfigKeys.h"
#include "settings/LeadingInt.h"
#include "trace/LineTrace.h"
#include "write/BoardOutcome.h"
#include "write/ExitStatus.h"
#include "write/LineDefaults.h"
#include "write/LogoBitmap.h"
#include "write/StatusPanel.h"
#include "write/WriteControl.h"

namespace velmora {

namespace {

// The saved choices of the desktop tool stand in for missing options.
bool CompleteFromSettings(CliOptions& options, const std::string& configPath, std::string& error) {
    if (!options.protocol) {
        const std::string saved = ReadConfigValue(kSectionComm, kKeyProtocol, configPath);
        const int kind = saved.empty() ? kProtocolModbus : LeadingInt(saved);
        if (kind == kProtocolProfibusPa) {
            error = "the saved protocol is PROFIBUS PA, which writes nothing; give --protocol";
            return false;
        }
        options.protocol = kind == kProtocolHart ? kProtocolHart : kProtocolModbus;
    }
    if (!options.port) {
        const int saved = LeadingInt(ReadConfigValue(kSectionComm, kKeyPort, configPath));
        if (saved < 1 || saved > 255) {
            error = "no serial port: give --port (no port is saved in " + configPath + ")";
            return false;
        }
        options.port = saved;
    }
    if (!options.displaySwitch) options.displaySwitch = 1;
    if (*options.displaySwitch == kDisplaySwitchOn && !options.logo) {
        const std::string saved = ReadConfigValue(kSectionBitmap, kKeyBitmapPath, configPath);
        if (saved.empty()) {
            error = "no logo: give --logo (no bitmap is saved in " + configPath + ")";
            return false;
        }
        options.logo = saved;
    }
    return true;
}

// What every station of a gang writes, for the record of a board that one of
// them loses: the options, and the logo's frame as the stations will take it
// (none when the file cannot be taken: the stations say why).
gang::StationSetup GangSetup(const CliOptions& options) {
    gang::StationSetup setup;
    setup.protocol = *options.protocol;
    setup.baud = options.baud.value_or(DefaultsOf(kProtocolModbus).baud);
    setup.address = options.address.value_or(DefaultsOf(kProtocolModbus).address);
    setup.displaySwitch = *options.displaySwitch;
    if (setup.displaySwitch == kDisplaySwitchOn) {
        setup.logoPath = platform::AbsolutePath(*options.logo);
        if (options.logoSha256) {
            setup.logoSha256 = *options.logoSha256;
        } else if (const LogoFile file = ReadLogoFile(*options.logo);
                   file.error == LogoError::kNone) {
            setup.logoSha256 = records::Sha256Hex(LogoFrameOf(file));
        }
    }
    return setup;
}

// Sets the form up as an operator would have it before pressing a button.
void PrepareForm(FormState& form, const CliOptions& options) {
    FillProtocolList(form);
    FillBaudList(form);
    FillDisplaySwitchList(form);
    form.job.protocol = *options.protocol;
    form.previousProtocol = form.job.protocol;
    form.ui.ComboSelectByData(kProtocolBox, form.job.protocol);
    const bool hart = form.job.protocol == kProtocolHart;
    const LineDefaults defaults = DefaultsOf(form.job.protocol);
    form.ui.ComboSelectByData(kBaudBox,
                              hart ? defaults.baud : options.baud.value_or(defaults.baud));
    form.job.address = static_cast<std::uint8_t>(hart ? defaults.address
                                                      : options.address.value_or(defaults.address));
    form.ui.SetText(kAddressEdit, std::to_string(form.job.address));
    form.job.displaySwitch = *options.displaySwitch;
    form.ui.ComboSelectByData(kDisplaySwitchBox, form.job.displaySwitch);
    form.ui.ComboAdd(kComBox, "COM" + std::to_string(*options.port), *options.port);
    form.ui.ComboSelectByData(kComBox, *options.port);
}

int SingleWrite(FormState& form, CliFormSeam& ui) {
    const std::string refusal = SingleWriteCommand(form);
    StopWritersForDestroy(form);  // waits for the single write to end
    if (!refusal.empty()) {
        ui.CannotStart(refusal, true);
        ui.SingleResult(std::nullopt);
        return ExitCode(ExitStatus::kNotWritten);
    }
    const std::optional<BoardOutcome> outcome = ui.LastOutcome();
    ui.SingleResult(outcome);
    return ExitCode(outcome ? FactsOf(*outcome).exitStatus : ExitStatus::kNotWritten);
}

// The job a run takes its settings from: the file as read, and its settings
// put in place of the options (which --job does not go beside).
std::optional<job::JobRead> TakeJob(CliOptions& options) {
    if (!options.jobPath) return std::nullopt;
    job::JobRead read = job::ReadJobFile(*options.jobPath);
    if (read.error != job::JobError::kNone) return read;
    const job::Job& j = read.job;
    options.protocol = j.protocol;
    options.baud = j.baud;
    options.address = j.address;
    options.displaySwitch = j.displaySwitch;
    options.replyEnd = j.replyEnd;
    // The path edit names the job file; the write takes the job's own BMP.
    options.logo = *options.jobPath;
    options.logoSha256 = records::Sha256Hex(j.logoFrame);
    return read;
}

// Whether a run may start on the job it read: a file that is not refused, the
// short code given where the job asks for it (and right wherever given), and
// boards still to write. The refusal's text and status, or nothing; count
// gets the job's boards that the record file at recordPath holds (where this
// build keeps no record, those kept in configDir's job count file).
struct JobRefusal {
    std::string text;
    ExitStatus status;
};
std::optional<JobRefusal> CheckJobStart(const job::JobRead& read, const CliOptions& options,
                                        const std::string& recordsMissing,
                                        const std::string& recordPath, const std::string& configDir,
                                        long long& count) {
    count = 0;
    if (read.error != job::JobError::kNone)
        return JobRefusal{*options.jobPath + ": " + job::JobErrorText(read),
                          read.error == job::JobError::kMissing ? ExitStatus::kNoLogoFile
                                                                : ExitStatus::kUnreadable};
    // Asked before the first board of every run: the operator has the work
    // order's job in hand, not merely a file of that name.
    if (read.job.confirm && !options.jobCode)
        return JobRefusal{
            "job " + read.job.name + " asks for its short code from the work order: give --code",
            ExitStatus::kUsage};
    if (options.jobCode && !job::CodeMatches(*options.jobCode, read.sha256))
        return JobRefusal{"the code " + *options.jobCode + " is not the short code of job " +
                              read.job.name + ": nothing is written",
                          ExitStatus::kUnreadable};
    if (recordsMissing.empty()) {
        if (const records::RecordError failed = job::CountJobBoards(recordPath, read.sha256, count))
            return JobRefusal{"job: its boards cannot be counted: " + failed.text,
                              ExitStatus::kUnreadable};
    } else {
        count = job::KeptJobCount(configDir, read.sha256);
    }
    if (read.job.quantity > 0 && count >= read.job.quantity)
        return JobRefusal{"job " + read.job.name + " (" + records::ShortCode(read.sha256) + "): " +
                              std::to_string(count) + " / " + std::to_string(read.job.quantity) +
                              " boards written: the job is finished",
                          ExitStatus::kUnreadable};
    return std::nullopt;
}

// A bench locked for operator use writes the job it is locked to and no
// other, nor any logo without a job.
std::optional<JobRefusal> CheckOperatorLock(const std::optional<job::JobRead>& read,
                                            const std::string& configPath) {
    const std::string locked = job::LockedJob(configPath);
    const std::string sha256 = read && read->error == job::JobError::kNone ? read->sha256 : "";
    if (job::LockAllows(locked, sha256)) return std::nullopt;
    return JobRefusal{std::string(job::kLockedForOperatorUse) + ": this bench writes job " +
                          records::ShortCode(locked) +
                          " alone until an engineer unlocks it in the window",
                      ExitStatus::kLocked};
}

// A gang refused before any station starts: told as the stations tell their
// own refusals, an error event with --events, else a line on standard error.
int RefuseGang(const JobRefusal& refused, bool events) {
    if (events) {
        gang::StationEvent error =
            gang::StampedEvent(gang::EventKind::kError, "", platform::MonotonicNs());
        error.text = refused.text;
        std::fputs(gang::WriteEvent(error).c_str(), stdout);
        std::fflush(stdout);
    } else {
        std::fprintf(stderr, "velmora-cli: %s\n", refused.text.c_str());
    }
    return ExitCode(refused.status);
}

// "job Kunde 7 (3FA2-91C0): 12 / 250 boards written".
std::string JobCountLine(const job::JobRead& read, const job::JobQuantity& quantity) {
    return "job " + read.job.name + " (" + records::ShortCode(read.sha256) +
           "): " + quantity.CountText() + " boards written";
}

// quantity: a job's count, whose reaching ends the run (told by reached).
int AutomaticWrite(FormState& form, CliFormSeam& ui, const job::JobQuantity* quantity,
                   const std::function<void()>& reached) {
    // SIGINT and SIGTERM end the run after the board in hand.
    const platform::ManualResetEvent& stopRequest = platform::WatchTerminationSignals();

    const std::string refusal = AutoWriteCommand(form);
    ExitStatus status = ExitStatus::kDone;
    if (!refusal.empty()) {
        ui.CannotStart(refusal, true);
        status = ExitStatus::kNotWritten;
    } else if (platform::WaitForAny({&StopEvent(kSlot), &stopRequest}, platform::kWaitForever) ==
                   1 &&
               !(quantity != nullptr && quantity->Reached())) {
        ui.Stopping();
        // Only RunFlag here: the one wait for the loop's end is the one below.
        // A second wait (StopCommand, then StopWritersForDestroy) could find
        // StopEvent already reset while the loop has not yet cleared
        // WriteThreadHandle, and would then wait for ever.
        RunFlag.store(0);
    } else if (quantity != nullptr && quantity->Reached()) {
        // The board that reached the job's quantity ended the run.
        RunFlag.store(0);
        reached();
    } else {
        // The loop ended by itself: on a failed board, or a HART revision error.
        const std::optional<BoardOutcome> last = ui.LastOutcome();
        status =
            last && FactsOf(*last).endsRun ? FactsOf(*last).exitStatus : ExitStatus::kNotWritten;
    }
    StopWritersForDestroy(form);
    ui.RunEnd();
    return ExitCode(status);
}

}  // namespace

int RunWriteCommand(CliOptions options, const std::vector<std::string>& args,
                    const ConfigLocation& location) {
    std::string error;
    const std::optional<job::JobRead> jobRead = TakeJob(options);
    // A refused job is told once the output is set up.
    if (jobRead && jobRead->error != job::JobError::kNone) options.logo = *options.jobPath;
    if (!CompleteFromSettings(options, location.configPath, error)) return UsageError(error);
    const std::string recordsMissing = records::RecordsMissingCause();
    const records::RecorderSettings recorderSettings =
        RecorderSettingsFor(location.configPath, options.record, "velmora-cli");
    if (options.record) {
        if (const std::string missing = records::RecordTargetMissingCause(*options.record);
            !missing.empty())
            return UsageError("cannot record to " + records::MaskedTarget(*options.record) + ": " +
                              missing);
    }

    if (options.ports.size() > 1) {
        gang::GangPlan plan;
        plan.program = platform::ExecutableDir() + "velmora-cli";
        plan.ports = options.ports;
        plan.events = options.events;
        plan.setup = GangSetup(options);
        if (const std::optional<JobRefusal> refused =
                CheckOperatorLock(jobRead, location.configPath))
            return RefuseGang(*refused, options.events);
        if (jobRead) {
            long long before = 0;
            if (const std::optional<JobRefusal> refused =
                    CheckJobStart(*jobRead, options, recordsMissing, recorderSettings.localPath,
                                  location.configDir, before))
                return RefuseGang(*refused, options.events);
            plan.quantity = jobRead->job.quantity;
            plan.writtenBefore = before;
            plan.setup.jobName = jobRead->job.name;
            plan.setup.jobSha256 = jobRead->sha256;
            if (!recordsMissing.empty())
                plan.keepCount = [dir = location.configDir,
                                  sha256 = jobRead->sha256](long long written) {
                    job::KeepJobCount(dir, sha256, written);
                };
        }
        // Every station writes the one logo the gang was started with.
        std::vector<std::string> gangArgs = args;
        if (!plan.setup.logoSha256.empty() && !options.logoSha256)
            gangArgs.insert(
                gangArgs.end(),
                {std::string(CliOptionOf(CliOptionId::kLogoSha256).name), plan.setup.logoSha256});
        plan.stationArgs = [gangArgs](int port) { return StationArgs(gangArgs, port); };
        if (recordsMissing.empty()) plan.record = recorderSettings;
        return ExitCode(gang::RunGang(plan));
    }

    // A station of a gang started with VELMORA_TRACE (by the gang window)
    // keeps a trace file of its own.
    if (const char* path = std::getenv(trace::kTraceVariable);
        options.events && !options.trace && path != nullptr && path[0] != '\0')
        options.trace = gang::StationFileName(path, "COM" + std::to_string(*options.port));
    platform::OutputFile traceOutput;
    std::optional<trace::LineTrace> lineTrace;
    if (options.trace) {
        if (options.trace->empty()) {
            traceOutput.UseStandardError();
        } else if (const platform::SysError failed = traceOutput.Append(*options.trace)) {
            return UsageError("cannot write the trace to " + *options.trace + ": " + failed.Text());
        } else {
            traceOutput.Write(
                trace::TraceStartLine("velmora-cli", records::UtcTimestamp(records::UtcNowMs())));
        }
        lineTrace.emplace([&traceOutput](std::string_view line) { traceOutput.Write(line); });
    }

    std::unique_ptr<CliFormSeam> seam;
    const std::string portName = "COM" + std::to_string(*options.port);
    if (options.events)
        seam = std::make_unique<EventFormSeam>(portName);
    else
        seam = std::make_unique<ConsoleFormSeam>(portName);
    // A station's stream has one reader, the process that started it: with
    // that gone, the run ends as on SIGTERM.
    if (options.events && options.automatic) platform::EndWithParent();
    CliFormSeam& ui = *seam;
    modbus::CAsyncSerialPort modbusPort;
    hart::tagHartComm hartPort;
    FormState form(ui, modbusPort, hartPort);
    form.observers.Add(&ui);
    form.moduleDir = location.moduleDir;
    form.configPath = location.configPath;
    PrepareForm(form, options);
    form.keepGoing = options.keepGoing;
    if (const std::optional<JobRefusal> refused = CheckOperatorLock(jobRead, location.configPath)) {
        ui.CannotStart(refused->text, false);
        return ExitCode(refused->status);
    }
    long long jobBoardsBefore = 0;
    if (jobRead) {
        if (const std::optional<JobRefusal> refused =
                CheckJobStart(*jobRead, options, recordsMissing, recorderSettings.localPath,
                              location.configDir, jobBoardsBefore)) {
            ui.CannotStart(refused->text, false);
            return ExitCode(refused->status);
        }
    }
    if (jobRead) {
        form.jobLogoBmp = jobRead->job.logoBmp;
        form.job.jobName = jobRead->job.name;
        form.job.jobSha256 = jobRead->sha256;
    }

    if (form.job.WritesPicture()) {
        // A name typed wrong is told as such, not as a bitmap that cannot be
        // read (a limit of 0 bytes: only whether the file is there is asked).
        if (const std::string logoPath = platform::AbsolutePath(*options.logo);
            platform::ReadSmallFile(logoPath, 0).status == platform::SmallFile::Status::kMissing) {
            ui.CannotStart("the logo file " + logoPath + " does not exist", false);
            return ExitCode(ExitStatus::kNoLogoFile);
        }
        ui.SetText(kPathEdit, *options.logo);
        const LogoFile file = form.jobLogoBmp.empty() ? ReadLogoFile(*options.logo)
                                                      : CheckLogo(ReadBmp(form.jobLogoBmp));
        NoteLogoCheck(file.error);
        if (file.error != LogoError::kNone) {
            ui.MessageBox(BoxKind::Form, LogoErrorText(file.error));
            ui.CannotStart(LogoErrorText(file.error), true);
            return ExitCode(LogoErrorExitStatus(file.error));
        }
        // The write commands take the file again; they refuse it too when it
        // has changed since.
        form.requiredLogoSha256 = options.logoSha256.value_or("");
        if (!IsRequiredLogo(form, LogoFrameOf(file))) {
            ui.MessageBox(BoxKind::Form, kTextNotTheRequiredLogo);
            ui.CannotStart(kTextNotTheRequiredLogo, true);
            return ExitCode(ExitStatus::kUnreadable);
        }
        TakeLogo(file, *options.logo, form.job);
    }
    modbus::ModbusLineModes lineModes = ReadModbusLineModes(location.configPath);
    if (options.replyEnd) lineModes.replyEnd = *options.replyEnd;
    if (options.rtsKeying) lineModes.rtsKeying = *options.rtsKeying;
    ApplyModbusLineModes(modbusPort, lineModes);
    if (!OpenPortInForce(form)) {
        ui.CannotStart(ui.PortFailure(), false);
        return ExitCode(ExitStatus::kPortNotOpened);
    }

    // Every board written or failed is recorded off the write's thread (where
    // this build keeps records); the rows in hand are stored before the
    // program ends.
    std::optional<records::Recorder> recorder;
    std::optional<BoardRecorder> boardRecorder;
    // A job's boards are counted from the record, every earlier run's and
    // station's: a finished job writes no more.
    std::optional<job::JobQuantity> quantity;
    if (jobRead) {
        quantity.emplace(jobRead->job.quantity, jobBoardsBefore);
        // A gang's station leaves keeping the count to its supervisor.
        const bool station = options.events && options.keepGoing;
        if (!recordsMissing.empty() && !station) {
            ui.Notice("job: this build keeps no record; the job's count is kept in " +
                      job::JobCountPath(location.configDir));
            quantity->KeepIn(location.configDir, jobRead->sha256);
        }
        ui.Notice(JobCountLine(*jobRead, *quantity));
    }
    if (recordsMissing.empty()) {
        recorder.emplace(recorderSettings);
        boardRecorder.emplace(*recorder);
        form.observers.Add(&*boardRecorder);
    }
    if (quantity) form.observers.Add(&*quantity);
    const auto reached = [&] {
        ui.Notice(JobCountLine(*jobRead, *quantity) + ": the job is done");
    };
    const int status = options.automatic
                           ? AutomaticWrite(form, ui, quantity ? &*quantity : nullptr, reached)
                           : SingleWrite(form, ui);
    if (recorder) recorder->Finish();
    modbusPort.Close();
    hartPort.Close();
    return status;
}

}  // namespace velmora
