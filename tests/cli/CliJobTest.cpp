// velmora-cli job new and job show: a job file made from the command line and
// shown again, the refusals of each, and that a file changed afterwards is
// named as changed.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "CliFixture.h"

namespace velmora::test {
namespace {

// Runs velmora-cli as a child process and checks three things about each run: its exit status, its
// output lines and its error text. The cases build on one another's files: a job file made by one
// run is read, edited or written to a board by the next. RunCli takes a command to its end and
// hands back all three results; a test that must act while the tool is still running, or give it
// longer, calls StartCli and reads cli itself. Where a board is involved the simulator starts
// before the tool, and its own output shows what reached it.
class CliJob : public CliFixture {
  protected:
    struct Run {
        int status;
        std::vector<std::string> lines;
        std::string errors;
    };
    Run RunCli(const std::vector<std::string>& args) {
        StartCli(args);
        Run run;
        run.lines = cli.Rest(kStartMs);
        run.errors = cli.Errors(1000);
        // Exit gives -1 for a run that has not ended in time. No case expects that status, so a
        // hung tool fails the comparison in the calling test.
        run.status = cli.Exit(kStartMs);
        return run;
    }
    // Compares whole lines, so the padding after a label counts too: "baud: 1200" does not match
    // "baud:      1200". An empty list gives false.
    static bool Has(const std::vector<std::string>& lines, const std::string& line) {
        for (const std::string& l : lines)
            if (l == line) return true;
        return false;
    }
    // The initialiser uses dir, which belongs to the base class and is therefore built first. This
    // is only a path: no file exists there until a test runs job new.
    std::string job = dir / "order-118.vjob";
};

TEST_F(CliJob, AJobMadeFromTheCommandLineShowsEveryFieldItsCodeAndItsLogo) {
    const Run made =
        RunCli({"job",        "new",         job,      "--name",     "Kunde 7", "--logo",
                logo,         "--protocol",  "modbus", "--baud",     "19200",   "--address",
                "17",         "--reply-end", "length", "--quantity", "250",     "--order",
                "A-2026-118", "--customer",  "客户七", "--note",     "line 2",  "--confirm"});
    ASSERT_EQ(made.status, 0) << made.errors;
    ASSERT_EQ(made.lines.size(), 2u);
    EXPECT_EQ(made.lines[0], "job: " + job);
    // Skips the six characters of "code: ". For a line "code: 1A2B-3C4D" this leaves "1A2B-3C4D",
    // nine characters with the dash at index 4, which is the shape checked next. The same code
    // must then come back from job show.
    const std::string code = made.lines[1].substr(6);
    EXPECT_TRUE(StartsWith(made.lines[1], "code: ") && code.size() == 9 && code[4] == '-')
        << made.lines[1];

    const Run shown = RunCli({"job", "show", job});
    ASSERT_EQ(shown.status, 0) << shown.errors;
    for (const std::string& line : std::vector<std::string>{
             "job:       Kunde 7", "code:      " + code, "order:     A-2026-118",
             "customer:  客户七", "note:      line 2", "protocol:  MODBUS", "baud:      19200",
             "address:   17", "switch:    on", "reply end: length", "quantity:  250",
             "confirm:   the short code, before the first board"})
        EXPECT_TRUE(Has(shown.lines, line)) << line << "\n" << cli.Transcript();
    // The logo as the board will show it: the same 24 lines as show of the BMP.
    ASSERT_GE(shown.lines.size(), 24u);
    // The logo is the tail of the output, after the fields. The size check above has to come
    // first, since stepping back 24 from the end of a shorter list would leave the vector.
    const std::vector<std::string> art(shown.lines.end() - 24, shown.lines.end());
    const Run bmp = RunCli({"show", logo});
    ASSERT_EQ(bmp.status, 0) << bmp.errors;
    EXPECT_EQ(art, bmp.lines);

    // A HART job takes the line's own baud and address.
    const std::string hart = dir / "hart.vjob";
    // Neither --baud nor --address is given, so the 1200 and 0 expected below can come only from
    // the choice of protocol. --quantity is left out too, which must read as no limit.
    ASSERT_EQ(RunCli({"job", "new", hart, "--name", "H", "--logo", logo, "--protocol", "hart",
                      "--switch", "off"})
                  .status,
              0);
    const Run hartShown = RunCli({"job", "show", hart});
    EXPECT_TRUE(Has(hartShown.lines, "baud:      1200")) << cli.Transcript();
    EXPECT_TRUE(Has(hartShown.lines, "address:   0"));
    EXPECT_TRUE(Has(hartShown.lines, "switch:    off"));
    EXPECT_TRUE(Has(hartShown.lines, "quantity:  no limit"));
}

TEST_F(CliJob, ABadCommandLineOrLogoMakesNoJobFile) {
    // A well-formed bitmap of the wrong size, so that its case is refused for its dimensions with
    // 10, and not with 66 as the absent none.bmp is.
    ASSERT_TRUE(WriteBytes(dir / "small.bmp",
                           BuildBmp(MonoRecipe([](int, int) { return false; }, 64, 48))));
    struct Case {
        std::vector<std::string> args;
        int status;
        // Text that must occur somewhere in the error output; it also names the case when a check
        // fails.
        const char* says;
    };
    const std::string small = dir / "small.bmp";
    // The cases share one job path and run in order. The last one expects "no such file" for that
    // path, which holds only while every case before it has left no file behind.
    const Case cases[] = {
        {{"job", "new", job, "--logo", logo}, 64, "needs --name"},
        {{"job", "new", job, "--name", "N"}, 64, "needs --logo"},
        {{"job", "new", job, "--name", "N", "--logo", logo, "--quantity", "-3"}, 64, "--quantity"},
        {{"job", "new", job, "--name", "N", "--logo", logo, "--protocol", "hart", "--baud", "9600"},
         64,
         "MODBUS's"},
        {{"job", "new", job, "--name", "N", "--logo", logo, "--auto"}, 64, "does not take --auto"},
        {{"job", "new", "--name", "N"}, 64, "needs the job file"},
        {{"job", "make", job}, 64, "new or show"},
        {{"job", "show", job, "--name", "N"}, 64, "does not take --name"},
        {{"--name", "N"}, 64, "belongs to \"velmora-cli job new\""},
        {{"job", "new", job, "--name", "N", "--logo", small}, 10, "128*48"},
        {{"job", "new", job, "--name", "N", "--logo", dir / "none.bmp"}, 66, "does not exist"},
        {{"job", "show", job}, 66, "no such file"},
    };
    for (const Case& c : cases) {
        const Run run = RunCli(c.args);
        EXPECT_EQ(run.status, c.status) << c.says << ": " << run.errors;
        EXPECT_NE(run.errors.find(c.says), std::string::npos) << run.errors;
        // Checked after each case and not once at the end, so that the failure names the command
        // line that made the file.
        EXPECT_FALSE(std::filesystem::exists(job)) << c.says;
    }
}

TEST_F(CliJob, AnExistingFileIsKeptWithoutForceAndAChangedJobIsRefused) {
    ASSERT_EQ(RunCli({"job", "new", job, "--name", "First", "--logo", logo}).status, 0);
    // The whole content is kept, so the comparison after the refused second run would show a
    // partial overwrite as well as a full one.
    const std::string first = ReadFile(job);
    const Run again = RunCli({"job", "new", job, "--name", "Second", "--logo", logo});
    EXPECT_EQ(again.status, 73);
    EXPECT_NE(again.errors.find("--force"), std::string::npos) << again.errors;
    EXPECT_EQ(ReadFile(job), first);
    ASSERT_EQ(RunCli({"job", "new", job, "--name", "Second", "--logo", logo, "--force"}).status, 0);
    EXPECT_NE(ReadFile(job).find("\"Second\""), std::string::npos);

    // Changed by hand: the quantity raised.
    std::string text = ReadFile(job);
    // 13 is the length of "quantity": 0 with its quotes, so just the digit changes. If the file
    // did not hold that text, find would give npos and replace would throw, so the test cannot go
    // on with an unedited file.
    text.replace(text.find("\"quantity\": 0"), 13, "\"quantity\": 9");
    ASSERT_TRUE(WriteBytes(job, std::vector<std::uint8_t>(text.begin(), text.end())));
    const Run shown = RunCli({"job", "show", job});
    EXPECT_EQ(shown.status, 65);
    EXPECT_NE(shown.errors.find("the file was changed"), std::string::npos) << shown.errors;
    // A refused job shows none of its fields, not even those that were left unchanged.
    EXPECT_TRUE(shown.lines.empty());
}

// A job made here and written with --job: the settings and the logo are the
// job's (the board runs at the job's baud), and the record names the job.
TEST_F(CliJob, AJobIsWrittenAsItsFileSaysAndTheRecordNamesIt) {
    ASSERT_EQ(
        RunCli({"job", "new", job, "--name", "Kunde 7", "--logo", logo, "--baud", "19200"}).status,
        0);
    const std::string pbm = dir / "board.pbm";
    // The simulator runs at 19200 while the command below carries no --baud. A job made without
    // one holds 9600, so 19200 can reach the tool only through the job file.
    StartSim("modbus", {"--baud", "19200", "--logo-out", pbm});
    const std::string record = dir / "records.sqlite";
    StartCli({"--job", job, "--port", "COM1", "--record", record});
    const int code = cli.Exit(kModbusWriteMs);
    EXPECT_EQ(cli.Rest(1000), LogoWriteLines());
    const std::string errors = cli.Errors(1000);
    EXPECT_EQ(code, 0) << errors;
    EXPECT_NE(errors.find("job Kunde 7 ("), std::string::npos) << errors;
    EXPECT_TRUE(sim.WaitForLine("logo complete", kStartMs));
    ExpectTheBoardShowsTheLogo(pbm);

    const Run summary = RunCli({"records", "--record", record, "--summary", "--by", "job"});
    ASSERT_EQ(summary.status, 0) << summary.errors;
    // A heading and one row, as the record is new and holds a single job.
    ASSERT_EQ(summary.lines.size(), 2u);
    // Labels in job show are padded to 11 columns: "code:" and six spaces come before the code
    // itself.
    const std::string code8 = RunCli({"job", "show", job}).lines.at(1).substr(11);
    EXPECT_NE(summary.lines[1].find("\tKunde 7\t" + code8 + "\t1\t0"), std::string::npos)
        << summary.lines[1];
}

TEST_F(CliJob, ASettingBesideTheJobOrABadJobFileWritesNothing) {
    ASSERT_EQ(RunCli({"job", "new", job, "--name", "N", "--logo", logo}).status, 0);
    std::string changed = ReadFile(job);
    const std::string baud = "\"baud\": 9600";
    changed.replace(changed.find(baud), baud.size(), "\"baud\": 2400");
    // The edited text goes to a second file, because the first two cases below need the job itself
    // intact.
    const std::string edited = dir / "edited.vjob";
    ASSERT_TRUE(WriteBytes(edited, std::vector<std::uint8_t>(changed.begin(), changed.end())));
    StartSim("modbus");
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    };
    // The first two cases repeat values the job already holds, 9600 and the same logo. A setting
    // beside --job is refused even when it agrees with the job.
    const Case cases[] = {
        {{"--job", job, "--port", "COM1", "--baud", "9600"}, 64, "--baud is not given beside it"},
        {{"--job", job, "--port", "COM1", "--logo", logo}, 64, "--logo is not given beside it"},
        {{"--job", edited, "--port", "COM1"}, 65, "the file was changed"},
        {{"--job", dir / "none.vjob", "--port", "COM1"}, 66, "no such file"},
    };
    for (const Case& c : cases) {
        const Run run = RunCli(c.args);
        EXPECT_EQ(run.status, c.status) << c.says << ": " << run.errors;
        EXPECT_NE(run.errors.find(c.says), std::string::npos) << run.errors;
    }
    // Not one request reached the board.
    EXPECT_EQ(sim.Ask("quit"), "ok quit");
    EXPECT_EQ(sim.Exit(kStartMs), 0);
    // Read after the simulator has ended, so a line printed late is not missed.
    for (const std::string& line : sim.Rest(1000))
        EXPECT_FALSE(StartsWith(line, "identified")) << line;
}

// A job made with --confirm writes only when the operator gives its short
// code: none and a wrong one are refused before anything is sent.
TEST_F(CliJob, AJobThatAsksForItsCodeWritesOnlyWithTheRightOne) {
    const Run made = RunCli({"job", "new", job, "--name", "Sealed", "--logo", logo, "--confirm"});
    ASSERT_EQ(made.status, 0) << made.errors;
    const std::string code = made.lines.at(1).substr(6);
    StartSim("modbus");
    const Run none = RunCli({"--job", job, "--port", "COM1"});
    EXPECT_EQ(none.status, 64);
    EXPECT_NE(none.errors.find("give --code"), std::string::npos) << none.errors;
    // This code has the right form, four characters, a dash and four more, so it is refused for
    // its value. A missing code is a command line error, 64, and a wrong one gives 65.
    const Run wrong = RunCli({"--job", job, "--port", "COM1", "--code", "0000-0000"});
    EXPECT_EQ(wrong.status, 65);
    EXPECT_NE(wrong.errors.find("is not the short code"), std::string::npos) << wrong.errors;
    // Drops the dash at index 4 and then lowers the letters: "1A2B-3C4D" becomes "1a2b3c4d". The
    // run below must accept the code typed this way.
    std::string lower = code.substr(0, 4) + code.substr(5);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The cast to unsigned char above is needed because tolower is undefined for negative char
    // values.
    const Run right = RunCli(
        {"--job", job, "--port", "COM1", "--code", lower, "--record", dir / "records.sqlite"});
    EXPECT_EQ(right.status, 0) << right.errors;
    EXPECT_EQ(right.lines, LogoWriteLines());
    EXPECT_EQ(sim.Ask("quit"), "ok quit");
}

// The quantity is counted in the record across runs: the run that writes the
// last board ends by itself, and the next one does not start.
TEST_F(CliJob, AnAutomaticRunStopsAtTheJobsQuantityAndAFinishedJobDoesNotStart) {
    ASSERT_EQ(
        RunCli({"job", "new", job, "--name", "Two", "--logo", logo, "--quantity", "2"}).status, 0);
    const std::string record = dir / "records.sqlite";
    const std::string waiting = std::string("status: ") + kTextInsertBoard;
    const std::string success = std::string("success: ") + kTextSucceeded;
    StartSim("modbus");
    ASSERT_EQ(sim.Ask("remove"), "ok board removed");
    // Returns once the tool asks for a board, so the simulator must have none in place beforehand.
    // The ASSERT macros return without a value, which is why both lambdas return void.
    const auto startRun = [&] {
        StartCli({"--job", job, "--port", "COM1", "--auto", "--record", record});
        ASSERT_EQ(cli.WaitForPrefix(waiting, kStartMs), waiting) << Transcripts();
    };
    const auto writeBoard = [&] {
        ASSERT_EQ(sim.Ask("insert"), "ok board inserted");
        ASSERT_EQ(cli.WaitForPrefix("success: ", kModbusWriteMs), success) << Transcripts();
    };

    // The first run writes one board and is stopped.
    startRun();
    writeBoard();
    // With one of two boards written the run would go on waiting for the next, so it has to be
    // stopped from outside. Its status is still 0.
    cli.Signal(platform::ChildSignal::Interrupt);
    EXPECT_EQ(cli.Exit(kModbusWriteMs), 0);
    EXPECT_NE(cli.Errors(1000).find("0 / 2 boards written"), std::string::npos);
    ASSERT_EQ(sim.Ask("remove"), "ok board removed");

    // The second starts at 1 / 2, writes the last board and ends by itself.
    startRun();
    writeBoard();
    EXPECT_EQ(cli.Exit(kModbusWriteMs), 0) << Transcripts();
    const std::vector<std::string> rest = cli.Rest(1000);
    ASSERT_FALSE(rest.empty());
    // This line counts the present run alone, hence 1, while the "1 / 2" and "2 / 2" in the error
    // output include the board of the earlier run, known through the shared record file.
    EXPECT_EQ(rest.back(), "boards written: 1, failed: 0");
    const std::string errors = cli.Errors(1000);
    EXPECT_NE(errors.find("1 / 2 boards written"), std::string::npos) << errors;
    EXPECT_NE(errors.find("2 / 2 boards written: the job is done"), std::string::npos) << errors;

    // The job is finished: the next run writes nothing, even with a board there.
    const Run finished = RunCli({"--job", job, "--port", "COM1", "--auto", "--record", record});
    EXPECT_EQ(finished.status, 65);
    EXPECT_NE(finished.errors.find("the job is finished"), std::string::npos) << finished.errors;
    EXPECT_EQ(sim.Ask("quit"), "ok quit");
}

// A bench the window locked to a job writes that job alone: a run without a
// job, or of another job, is refused before anything is sent.
TEST_F(CliJob, ABenchLockedToAJobWritesThatJobAlone) {
    const std::string other = dir / "other.vjob";
    ASSERT_EQ(RunCli({"job", "new", job, "--name", "Locked", "--logo", logo}).status, 0);
    // Same logo and default settings as the locked job; the two differ by name, and that must be
    // enough to tell them apart.
    ASSERT_EQ(RunCli({"job", "new", other, "--name", "Other", "--logo", logo}).status, 0);
    // A copy of velmora-cli of its own, with config.ini beside it.
    const std::filesystem::path bin = dir.Path() / "bin";
    std::filesystem::create_directory(bin);
    const std::filesystem::path exe = bin / std::filesystem::path(cliCommand.back()).filename();
    std::filesystem::copy_file(cliCommand.back(), exe);
    // Later StartCli calls run the copy, which finds the config.ini written below and leaves the
    // directory of the built program untouched.
    cliCommand.back() = exe.string();
    const std::string text = ReadFile(job);
    const std::string member = "\"sha256\": \"";
    const std::size_t at = text.find(member);
    // Needed before the offset is used: npos plus the 11 characters of member wraps round to 10,
    // and the lock would be filled with unrelated text from the file.
    ASSERT_NE(at, std::string::npos) << text;
    // A SHA-256 digest is 32 bytes, so 64 hexadecimal digits follow the opening quote.
    const std::string config = "[JOB]\nOPERATOR_LOCK=" + text.substr(at + member.size(), 64) + "\n";
    ASSERT_TRUE(WriteBytes((bin / "config.ini").string(),
                           std::vector<std::uint8_t>(config.begin(), config.end())));

    StartSim("modbus");
    // One run names no job and the other names a different job; both must end with 77 and print no
    // output lines.
    for (const std::vector<std::string>& args :
         {WriteArgs("modbus", "on"), std::vector<std::string>{"--job", other, "--port", "COM1"}}) {
        const Run refused = RunCli(args);
        EXPECT_EQ(refused.status, 77) << refused.errors;
        EXPECT_NE(refused.errors.find("locked for operator use"), std::string::npos)
            << refused.errors;
        EXPECT_TRUE(refused.lines.empty()) << cli.Transcript();
    }
    const Run locked = RunCli({"--job", job, "--port", "COM1"});
    EXPECT_EQ(locked.status, 0) << locked.errors;
    EXPECT_EQ(locked.lines, LogoWriteLines());
    EXPECT_EQ(sim.Ask("quit"), "ok quit");
    EXPECT_EQ(sim.Exit(kStartMs), 0);
    // One board identified: the refused runs sent nothing.
    int identified = 0;
    for (const std::string& line : sim.Rest(1000))
        identified += StartsWith(line, "identified") ? 1 : 0;
    EXPECT_EQ(identified, 1);
}

}  // namespace
}  // namespace velmora::test
