// Memory of query results.
//   result_set_memory legacy|compact [rows]
//     one result of rows x 4 short columns (default 1,000,000) built in memory, held the way
//     results used to be held (one std::string per value, one vector per row) and as
//     ResultSet holds them (past its threshold, in its temporary file).
//   result_set_memory postgres ROWS
//     ROWS source rows read through the real PostgreSQL backend (single-row mode) into a
//     ResultSet, then every value of every row read in order, as an item does. Server:
//     ORVANE_BENCH_PG_HOST/PORT/USER/PASSWORD (bench/run.sh sets them). Prints a line
//     "PEAK <kB>" for run.sh.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "db/Drivers.h"
#include "db/ResultSet.h"

namespace {

long statusKb(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(std::string(key).size()));
    }
    return -1;
}

std::string env(const char* name) {
    const char* v = std::getenv(name);
    if (v == nullptr || *v == '\0')
        throw std::runtime_error(std::string("set ") + name + " (bench/run.sh does)");
    return v;
}

// The row as a source delivers it: code, name, amount, date.
void makeRow(std::size_t i, std::string (&out)[4]) {
    out[0] = std::to_string(i);
    out[1] = "Unidade " + out[0];
    out[2] = out[0] + ".50";
    out[3] = "01/01/2024";
}

int inMemory(const std::string& mode, std::size_t rows) {
    const long before = statusKb("VmRSS:");
    std::string v[4];
    std::size_t check = 0;
    if (mode == "legacy") {
        std::vector<std::vector<std::string>> values;
        std::vector<std::vector<bool>> nulls;
        values.reserve(rows);
        nulls.reserve(rows);
        for (std::size_t i = 0; i < rows; ++i) {
            makeRow(i, v);
            values.push_back({v[0], v[1], v[2], v[3]});
            nulls.push_back(std::vector<bool>(4, false));
        }
        check = values[rows / 2][1].size();
        std::printf("legacy : %zu rows, RSS grew %.1f MiB, peak %.1f MiB (check %zu)\n", rows,
                    (statusKb("VmRSS:") - before) / 1024.0, statusKb("VmHWM:") / 1024.0, check);
    } else {
        orvane::db::ResultSet rs;
        rs.columns = {"cd", "nm", "vl", "dt"};
        rs.reserveRows(rows);
        for (std::size_t i = 0; i < rows; ++i) {
            makeRow(i, v);
            rs.beginRow();
            for (const std::string& s : v)
                rs.append(s);
            rs.endRow();
        }
        rs.finish();
        check = rs.value(rows / 2, 1).size();
        std::printf(
            "compact: %zu rows, RSS grew %.1f MiB, peak %.1f MiB, held %.1f MiB%s (check %zu)\n",
            rows, (statusKb("VmRSS:") - before) / 1024.0, statusKb("VmHWM:") / 1024.0,
            rs.heldBytes() / 1048576.0, rs.spilled() ? ", the rest in the temporary file" : "",
            check);
    }
    return 0;
}

int fromPostgres(std::size_t rows) {
    orvane::db::ConnectionParams p;
    p.kind = "postgresql";
    p.host = env("ORVANE_BENCH_PG_HOST");
    p.port = std::stoi(env("ORVANE_BENCH_PG_PORT"));
    p.database = "postgres";
    p.user = env("ORVANE_BENCH_PG_USER");
    p.password = env("ORVANE_BENCH_PG_PASSWORD");
    const auto db = orvane::db::openPostgres(p);
    const long connected = statusKb("VmHWM:");

    // The shape of a source's ledger row: a code, a name, an exact amount, a date.
    const auto start = std::chrono::steady_clock::now();
    const orvane::db::ResultSet rs = db->query(
        "SELECT g AS cd, 'Unidade ' || g AS nm, (g + 0.5)::numeric(15,2) AS vl, "
        "DATE '2024-01-01' + g % 365 AS dt FROM generate_series(1, $1::int) g",
        {std::to_string(rows)});
    const long afterQuery = statusKb("VmHWM:");
    std::size_t bytes = 0;
    for (std::size_t r = 0; r < rs.rowCount(); ++r) {
        for (std::size_t c = 0; c < rs.columnCount(); ++c)
            bytes += rs.value(r, c).size();
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long peak = statusKb("VmHWM:");
    std::printf(
        "postgres: %9zu rows (%.1f MiB of text) in %.2f s: peak %.1f MiB (%.1f once connected, "
        "%.1f once the query returned); held %.1f MiB%s\n",
        rs.rowCount(), bytes / 1048576.0, seconds, peak / 1024.0, connected / 1024.0,
        afterQuery / 1024.0, rs.heldBytes() / 1048576.0,
        rs.spilled() ? ", the rest in the temporary file" : "");
    std::printf("PEAK %ld\n", peak);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "compact";
    const std::size_t rows = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 1000000;
    try {
        if (mode == "postgres")
            return fromPostgres(rows);
        return inMemory(mode, rows);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "result_set_memory: %s\n", e.what());
        return 1;
    }
}
