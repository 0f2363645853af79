// velmora-cli records what it writes and lists the record: boards written to
// velmora-board-sim with --record naming a SQLite file, then "velmora-cli
// records" with its filters, the CSV export read back as a spreadsheet would
// read it, and the summary per day and station; a board recorded to a shared
// PostgreSQL database while the bench's own file cannot be written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "CliFixture.h"
#include "PostgresServer.h"
#include "records/RecordColumns.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// RFC 4180: fields split at commas, quotes doubled inside quoted fields,
// records ended by CRLF (a line break inside quotes belongs to the field).
std::vector<std::vector<std::string>> ParseCsv(const std::string& text) {
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> fields;
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.push_back(field);
            field.clear();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            fields.push_back(field);
            field.clear();
            records.push_back(fields);
            fields.clear();
            ++i;
        } else {
            field += c;
        }
    }
    return records;
}

class CliRecordsTest : public CliFixture {
  protected:
    // One write through the simulator with a fault (or none), recorded in file.
    void Write(const std::string& fault, int expectedExit) {
        StartSim("modbus", fault.empty() ? std::vector<std::string>{}
                                         : std::vector<std::string>{"--board", fault});
        std::vector<std::string> args = WriteArgs("modbus", "on");
        args.insert(args.end(), {"--record", file});
        StartCli(args);
        EXPECT_EQ(cli.Exit(kModbusWriteMs), expectedExit) << cli.Errors(1000);
        cli.Rest(1000);
        sim.Ask("quit");
        EXPECT_EQ(sim.Exit(kStartMs), 0);
    }

    // velmora-cli records with the options; its output and exit status.
    std::string Records(std::vector<std::string> options, int expectedExit = 0) {
        options.insert(options.begin(), "records");
        EXPECT_TRUE(cli.Start(VELMORA_CLI, options));
        std::string output;
        for (const std::string& line : cli.Rest(kStartMs))
            output += line + "\n";
        EXPECT_EQ(cli.Exit(kStartMs), expectedExit) << cli.Errors(1000);
        return output;
    }

    using Row = std::map<std::string, std::string>;

    // The CSV export of file, as a spreadsheet reads it: every column, a row
    // per board. It is taken whole from a file, line breaks and all.
    std::vector<Row> CsvRows() {
        const std::string out = dir / "export.csv";
        EXPECT_EQ(
            std::system((std::string(VELMORA_CLI) + " records --csv --record " + file + " > " + out)
                            .c_str()),
            0);
        const std::string bytes = ReadFile(out);
        EXPECT_EQ(bytes.rfind("\xEF\xBB\xBF", 0), 0u) << "a byte-order mark for the spreadsheet";
        const auto records = ParseCsv(bytes.substr(std::min<std::size_t>(3, bytes.size())));
        std::vector<std::string> heading;
        for (const auto& column : records::RecordColumns())
            heading.emplace_back(column.name);
        std::vector<Row> rows;
        if (records.empty()) return rows;
        EXPECT_EQ(records[0], heading);
        for (std::size_t r = 1; r < records.size(); ++r) {
            EXPECT_EQ(records[r].size(), heading.size());
            Row row;
            for (std::size_t i = 0; i < heading.size() && i < records[r].size(); ++i)
                row[heading[i]] = records[r][i];
            rows.push_back(row);
        }
        return rows;
    }

    std::string file = dir / "line.sqlite";
};

// The working directory of this process for the length of a scope.
class ScopedWorkingDirectory {
  public:
    explicit ScopedWorkingDirectory(const std::filesystem::path& path)
        : before_(std::filesystem::current_path()) {
        std::filesystem::current_path(path);
    }
    ~ScopedWorkingDirectory() { std::filesystem::current_path(before_); }

  private:
    std::filesystem::path before_;
};

}  // namespace

TEST_F(CliRecordsTest, WritesAreListedFilteredExportedAndSummed) {
    Write("", 0);
    Write("exception logo 2", 5);

    const std::string table = Records({"--record", file});
    EXPECT_EQ(table.substr(0, table.find('\n')),
              "time\tstation\tprotocol\tcom\tboard\tresult\toutcome\tcounted\tms\tbanner");
    EXPECT_NE(table.find("\tMODBUS\tCOM1\t970\t0\twritten\tyes\t"), std::string::npos) << table;
    EXPECT_NE(table.find("\t5\tfailed\tno\t"), std::string::npos) << table;

    const std::vector<Row> rows = CsvRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].at("program"), "velmora-cli");
    EXPECT_EQ(rows[0].at("logo_path"), logo);
    EXPECT_EQ(rows[0].at("logo_sha256").size(), 64u);
    EXPECT_EQ(rows[0].at("device_path"), dir / "com1");
    EXPECT_EQ(rows[0].at("banner"), kTextSucceeded);
    EXPECT_EQ(rows[1].at("result"), "5");
    EXPECT_EQ(rows[1].at("banner"), "板卡不支持");
    EXPECT_NE(rows[0].at("uid"), rows[1].at("uid"));

    const std::string station = rows[0].at("station");
    const std::string day = rows[0].at("written_at").substr(0, 10);
    EXPECT_EQ(Records({"--record", file, "--summary"}),
              "day\tstation\twritten\tfailed\n" + day + "\t" + station + "\t1\t1\n");
    const std::string failed =
        Records({"--record", file, "--result", "failed", "--since", day, "--station", station});
    EXPECT_EQ(std::count(failed.begin(), failed.end(), '\n'), 2) << failed;
    const std::string none = Records({"--record", file, "--station", "no-such-bench"});
    EXPECT_EQ(std::count(none.begin(), none.end(), '\n'), 1) << "the heading alone";
    // The newest board alone: the failed one, written second.
    const std::string newest = Records({"--record", file, "--last", "1"});
    EXPECT_EQ(std::count(newest.begin(), newest.end(), '\n'), 2) << newest;
    EXPECT_NE(newest.find("\t5\tfailed\tno\t"), std::string::npos) << newest;
}

// A logo named relative to where velmora-cli was started is recorded by its
// absolute path, which names the file wherever the record is read.
TEST_F(CliRecordsTest, ALogoGivenRelativeIsRecordedByItsAbsolutePath) {
    std::filesystem::create_directory(dir / "logos");
    std::filesystem::copy_file(logo, dir / "logos/good.bmp");
    {
        const ScopedWorkingDirectory here(dir.Path());
        StartSim("modbus");
        std::vector<std::string> args = WriteArgs("modbus", "on");
        args.back() = "logos/./good.bmp";
        args.insert(args.end(), {"--record", file});
        StartCli(args);
        EXPECT_EQ(cli.Exit(kModbusWriteMs), 0) << cli.Errors(1000);
        cli.Rest(1000);
    }
    const std::vector<Row> rows = CsvRows();
    ASSERT_EQ(rows.size(), 1u);
    // The working directory as the system names it (no link in it).
    EXPECT_EQ(rows[0].at("logo_path"),
              (std::filesystem::canonical(dir.Path()) / "logos/good.bmp").string());
}

TEST_F(CliRecordsTest, RecordsOptionsAreChecked) {
    Records({"--since", "yesterday"}, 64);
    Records({"--result", "1 OR 1=1"}, 64);
    Records({"--logo", logo}, 64);
    Records({"--csv", "--summary"}, 64);
    Records({"--last", "0"}, 64);
    Records({"--last", "5", "--summary"}, 64);
    StartCli({"--summary", "--port", "COM1"});
    EXPECT_EQ(cli.Exit(kStartMs), 64);
    Records({"--record", dir / "missing.sqlite"}, 66);
    // The whole line's record is read from a PostgreSQL database alone.
    Records({"--line", "--record", dir / "records.sqlite"}, 64);
    EXPECT_NE(cli.Errors(1000).find("--line reads the shared PostgreSQL database"),
              std::string::npos);
}

// A bench whose own record file cannot be written (its disk full, the file
// held by another program) when velmora-cli ends: the rows that waited for it
// go to the shared database directly rather than being lost.
TEST_F(CliRecordsTest, ABoardReachesTheSharedDatabaseWhenTheBenchFileCannotBeWritten) {
    if (PostgresServer::BinDir().empty()) GTEST_SKIP() << "no PostgreSQL server installed";
    PostgresServer server;
    ASSERT_TRUE(server.Create());
    // velmora-cli keeps records.sqlite beside itself: a copy of it whose
    // records.sqlite is a directory, which SQLite cannot open.
    const std::string bin = dir / "bin";
    std::filesystem::create_directories(bin + "/records.sqlite");
    std::filesystem::copy_file(VELMORA_CLI, bin + "/velmora-cli");
    const std::string pbm = dir / "received.pbm";
    StartSim("modbus", {"--logo-out", pbm});
    std::vector<std::string> args = WriteArgs("modbus", "on");
    args.insert(args.end(), {"--record", server.Url()});
    ASSERT_TRUE(cli.Start(bin + "/velmora-cli", args));
    EXPECT_EQ(cli.Exit(kModbusWriteMs), 0) << cli.Transcript();
    const std::string errors = cli.Errors(1000);
    ExpectTheBoardShowsTheLogo(pbm);

    const auto rows = server.Query("SELECT com_name, result, written FROM board_writes");
    ASSERT_EQ(rows.size(), 1u) << errors;
    EXPECT_EQ(rows[0], (std::vector<std::string>{"COM1", "0", "t"}));
    EXPECT_NE(errors.find("sent to postgresql:"), std::string::npos) << errors;
}
