// A PostgreSQL server of the test's own: a cluster made with initdb in a
// temporary directory, listening on a Unix socket in that directory only (no
// TCP), stopped when the object goes, also after a failed assertion. When the
// test runs as root, initdb and pg_ctl (which refuse root) run as the
// postgres user that Debian's package creates.
#pragma once

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ScopedEnv.h"

namespace velmora::test {

class PostgresServer {
  public:
    PostgresServer() {
        if (::geteuid() == 0) {
            const passwd* user = ::getpwnam("postgres");
            if (user != nullptr && ::chown(dir_.Path().c_str(), user->pw_uid, user->pw_gid) == 0)
                runAs_ = "runuser -u postgres -- ";
        }
    }
    ~PostgresServer() { Stop(); }
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    // The newest server binaries Debian installed; empty when there are none.
    static std::string BinDir() {
        std::string best;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ec)) {
            const std::string bin = (entry.path() / "bin").string();
            if (std::filesystem::exists(bin + "/initdb") && bin > best) best = bin;
        }
        return best;
    }

    // initdb, then the server started; false (with the log) when either fails.
    ::testing::AssertionResult Create() {
        const std::string bin = BinDir();
        if (bin.empty()) return ::testing::AssertionFailure() << "no PostgreSQL server installed";
        if (!Run(bin + "/initdb -D " + Data() +
                 " -U postgres -A trust -E UTF8 --locale=C "
                 "--no-sync > " +
                 dir_ / "initdb.log" + " 2>&1"))
            return ::testing::AssertionFailure() << "initdb failed: " << Log("initdb.log");
        return Start();
    }

    ::testing::AssertionResult Start() {
        const std::string options =
            "-k " + dir_.Path().string() + " -c listen_addresses='' -c fsync=off";
        if (!Run(BinDir() + "/pg_ctl -D " + Data() + " -l " + dir_ / "server.log" + " -w -o \"" +
                 options + "\" start > /dev/null"))
            return ::testing::AssertionFailure() << "server did not start: " << Log("server.log");
        running_ = true;
        return ::testing::AssertionSuccess();
    }

    // Fast shutdown: open connections are cut, as when a server goes away.
    void Stop() {
        if (!running_) return;
        Run(BinDir() + "/pg_ctl -D " + Data() + " -w -m fast stop > /dev/null");
        running_ = false;
    }

    // The server's own directory (its data, socket and logs), and its main
    // process while it runs (0 otherwise).
    std::string Dir() const { return dir_.Path().string(); }
    int ServerPid() const {
        if (!running_) return 0;
        std::ifstream in(Data() + "/postmaster.pid");
        int pid = 0;
        in >> pid;
        return pid;
    }

    std::string Url() const {
        return "postgresql:///postgres?host=" + dir_.Path().string() + "&user=postgres";
    }

    // The rows of a query, each field as text ("" for NULL); nothing when it fails.
    std::vector<std::vector<std::string>> Query(const std::string& sql) const {
        std::vector<std::vector<std::string>> rows;
        PGconn* conn = PQconnectdb(Url().c_str());
        if (PQstatus(conn) == CONNECTION_OK) {
            PGresult* result = PQexec(conn, sql.c_str());
            if (PQresultStatus(result) == PGRES_TUPLES_OK) {
                for (int r = 0; r < PQntuples(result); ++r) {
                    std::vector<std::string> row;
                    for (int c = 0; c < PQnfields(result); ++c)
                        row.emplace_back(PQgetvalue(result, r, c));
                    rows.push_back(std::move(row));
                }
            }
            PQclear(result);
        }
        PQfinish(conn);
        return rows;
    }

  private:
    std::string Data() const { return dir_ / "data"; }
    bool Run(const std::string& command) const {
        return std::system((runAs_ + command).c_str()) == 0;
    }
    std::string Log(const std::string& name) const {
        std::ifstream in(dir_ / name);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    TempDir dir_;
    std::string runAs_;
    bool running_ = false;
};

}  // namespace velmora::test
