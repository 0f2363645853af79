// velmora-cli: the write procedures of the desktop tool without a window.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/CliOptions.h"
#include "cli/ConsoleFormSeam.h"
#include "cli/EventFormSeam.h"
#include "cli/PictureCommand.h"
#include "gang/GangSupervisor.h"
#include "hart/tagHartComm.h"
#include "modbus/CAsyncSerialPort.h"
#include "platform/ComPorts.h"
#include "platform/ExecutableDir.h"
#include "platform/ManualResetEvent.h"
#include "platform/OutputFile.h"
#include "platform/TerminationSignals.h"
#include "procedures/BoardWriteRecord.h"
#include "procedures/CommParams.h"
#include "procedures/ModbusLineSettings.h"
#include "procedures/RecordSetup.h"
#include "procedures/WriteCommands.h"
#include "records/RecordListing.h"
#include "records/RecordSupport.h"
#include "records/RecordTarget.h"
#include "records/Recorder.h"
#include "records/SqliteRecordStore.h"
#include "settings/ConfigFile.h"
#include "settings/ConfigKeys.h"
#include "settings/ConfigPath.h"
#include "settings/LeadingInt.h"
#include "trace/LineTrace.h"
#include "write/LogoBitmap.h"
#include "write/StatusPanel.h"
#include "write/WriteControl.h"

using namespace velmora;

namespace {

constexpr int kExitUsage = 64;
constexpr int kExitPortNotOpened = 3;
constexpr int kExitUnreadableBitmap = 65;
constexpr int kExitNoRecord = 66;

int Usage(const std::string& error) {
    std::fprintf(stderr, "velmora-cli: %s\n(see velmora-cli --help)\n", error.c_str());
    return kExitUsage;
}

int ListPorts() {
    for (int n : platform::ListComPorts())
        std::printf("COM%d\t%s\n", n, platform::ComDevicePath(n).c_str());
    return 0;
}

// velmora-cli records: the bench's own file, filtered, as a table, CSV or summary.
int ListRecords(const CliOptions& options, const std::string& configPath) {
    if (const std::string missing = records::RecordsMissingCause(); !missing.empty()) {
        std::fprintf(stderr, "velmora-cli: no record to list: %s\n", missing.c_str());
        return kExitNoRecord;
    }
    const records::RecorderSettings settings =
        RecorderSettingsFor(configPath, options.record, "velmora-cli");
    records::SqliteRecordStore store(settings.localPath);
    if (records::RecordError error = store.Open(false)) {
        std::fprintf(stderr, "velmora-cli: no record to list: %s\n", error.text.c_str());
        return kExitNoRecord;
    }
    std::string text;
    records::RecordError error;
    if (options.summary) {
        std::vector<records::DaySummary> days;
        error = store.Summarise(options.filter, days, options.summaryGroups);
        text = records::SummaryTable(days, options.summaryGroups);
    } else {
        std::vector<records::StoredRow> rows;
        error = store.Select(options.filter, rows);
        text = options.csv ? records::RecordCsv(rows) : records::RecordTable(rows);
    }
    if (error) {
        std::fprintf(stderr, "velmora-cli: %s\n", error.text.c_str());
        return kExitNoRecord;
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}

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

// Sets the form up as an operator would have it before pressing a button.
void PrepareForm(FormState& form, const CliOptions& options) {
    FillProtocolList(form);
    FillBaudList(form);
    FillDisplaySwitchList(form);
    form.job.protocol = *options.protocol;
    form.previousProtocol = form.job.protocol;
    form.ui.ComboSelectByData(kProtocolBox, form.job.protocol);
    const bool hart = form.job.protocol == kProtocolHart;
    form.ui.ComboSelectByData(kBaudBox, hart ? 1200 : options.baud.value_or(9600));
    form.job.address = static_cast<std::uint8_t>(hart ? 0 : options.address.value_or(1));
    form.ui.SetText(kAddressEdit, std::to_string(form.job.address));
    form.job.displaySwitch = *options.displaySwitch;
    form.ui.ComboSelectByData(kDisplaySwitchBox, form.job.displaySwitch);
    form.ui.ComboAdd(kComBox, "COM" + std::to_string(*options.port), *options.port);
    form.ui.ComboSelectByData(kComBox, *options.port);
}

int SingleWrite(FormState& form, CliFormSeam& ui) {
    SingleWriteCommand(form);
    StopWritersForDestroy(form);  // waits for the single write to end
    if (ui.Banner() == BannerState::Succeeded) {
        ui.SingleResult(true, kResultNone);
        return 0;
    }
    const int code = WriteResult.load();
    ui.SingleResult(false, code);
    return code != kResultNone ? code : 1;
}

int AutomaticWrite(FormState& form, CliFormSeam& ui) {
    // SIGINT and SIGTERM end the run after the board in hand.
    const platform::ManualResetEvent& stopRequest = platform::WatchTerminationSignals();

    AutoWriteCommand(form);
    int status = 0;
    if (WriteThreadHandle.load() == nullptr && !StopEvent(kSlot).IsSet()) {
        status = 1;  // refused; the message has been printed
    } else if (platform::WaitForAny({&StopEvent(kSlot), &stopRequest}, platform::kWaitForever) ==
               1) {
        ui.Stopping();
        // Only RunFlag here: the one wait for the loop's end is the one below.
        // A second wait (StopCommand, then StopWritersForDestroy) could find
        // StopEvent already reset while the loop has not yet cleared
        // WriteThreadHandle, and would then wait for ever.
        RunFlag.store(0);
    } else {
        // The loop ended by itself: on a failed board, or a HART revision error.
        const int code = WriteResult.load();
        status = code != kResultNone ? code : 1;
    }
    StopWritersForDestroy(form);
    ui.RunEnd(form.successCount, ui.FailedBanners());
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (IsPictureCommand(args)) {
        return RunPictureCommand(args,
                                 [&args](const std::string& path, const logo::ConvertOptions&) {
                                     return ReadPictureOrHandOver(path, args);
                                 });
    }
    std::string error;
    const auto parsed = ParseCliOptions(args, error);
    if (!parsed) return Usage(error);
    CliOptions options = *parsed;
    const ConfigLocation location = InitConfigPath();
    if (options.help) {
        std::fputs(kCliUsage, stdout);
        std::fputs(kPictureUsage, stdout);
        std::fputs(
            SettingsUsage(location.configPath, location.configDir == location.moduleDir).c_str(),
            stdout);
        return 0;
    }
    if (options.listPorts) return ListPorts();

    if (options.listRecords) return ListRecords(options, location.configPath);
    if (!CompleteFromSettings(options, location.configPath, error)) return Usage(error);
    if (options.record) {
        if (const std::string missing = records::RecordTargetMissingCause(*options.record);
            !missing.empty())
            return Usage("cannot record to " + records::MaskedTarget(*options.record) + ": " +
                         missing);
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
        } else if (const platform::SysError failed = traceOutput.Create(*options.trace)) {
            return Usage("cannot write the trace to " + *options.trace + ": " + failed.Text());
        }
        lineTrace.emplace([&traceOutput](std::string_view line) { traceOutput.Write(line); });
    }

    if (options.ports.size() > 1) {
        gang::GangPlan plan;
        plan.program = platform::ExecutableDir() + "velmora-cli";
        plan.args.assign(argv + 1, argv + argc);
        plan.ports = options.ports;
        plan.events = options.events;
        return gang::RunGang(plan);
    }

    std::unique_ptr<CliFormSeam> seam;
    const std::string portName = "COM" + std::to_string(*options.port);
    if (options.events)
        seam = std::make_unique<EventFormSeam>(portName);
    else
        seam = std::make_unique<ConsoleFormSeam>();
    // A station's stream has one reader, the process that started it: with
    // that gone, the run ends as on SIGTERM.
    if (options.events && options.automatic) platform::EndWithParent();
    CliFormSeam& ui = *seam;
    modbus::CAsyncSerialPort modbusPort;
    hart::tagHartComm hartPort;
    FormState form(ui, modbusPort, hartPort);
    form.moduleDir = location.moduleDir;
    form.configPath = location.configPath;
    PrepareForm(form, options);
    form.keepGoing = options.keepGoing;

    if (form.job.WritesPicture()) {
        ui.SetText(kPathEdit, *options.logo);
        if (!LoadLogo(ui, form.job)) {
            ui.CannotStart();
            const int code = WriteResult.load();
            return code == kResultWrongSize || code == kResultNotMonochrome ? code
                                                                            : kExitUnreadableBitmap;
        }
    }
    modbus::ModbusLineModes lineModes = ReadModbusLineModes(location.configPath);
    if (options.replyEnd) lineModes.replyEnd = *options.replyEnd;
    if (options.rtsKeying) lineModes.rtsKeying = *options.rtsKeying;
    ApplyModbusLineModes(modbusPort, lineModes);
    if (!OpenPortInForce(form)) {
        ui.CannotStart();
        return kExitPortNotOpened;
    }

    // Every board written or failed is recorded off the write's thread (where
    // this build keeps records); the rows in hand are stored before the
    // program ends.
    std::optional<records::Recorder> recorder;
    if (records::RecordsMissingCause().empty()) {
        recorder.emplace(RecorderSettingsFor(location.configPath, options.record, "velmora-cli"));
        AttachRecorder(&*recorder);
    }
    if (options.events) AttachBoardEndListener(static_cast<EventFormSeam*>(seam.get()));
    const int status = options.automatic ? AutomaticWrite(form, ui) : SingleWrite(form, ui);
    AttachBoardEndListener(nullptr);
    AttachRecorder(nullptr);
    if (recorder) recorder->Finish();
    modbusPort.Close();
    hartPort.Close();
    return status;
}
