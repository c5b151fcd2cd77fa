// Every wait of a run ends with a line: keepalives on the connections, a source that stops
// answering in the middle of a result, a table another session keeps locked, and a signal that
// stops the run half way through an item, each against the real servers.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "db/Backend.h"
#include "support/ItemInstallation.h"
#include "support/PgScratch.h"
#include "support/ProgramRun.h"
#include "support/StallProxy.h"

using namespace orvane;
using namespace orvane::test;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const char* const kChart = "flplanocontabil";
const char* const kBalances = "flsaldocontacontabil";
const char* const kBalancesSuccess = "Saldos das Contas Contábeis sincronizados com sucesso!";

// The installation's source reached through `proxy` instead of directly.
void behind(ItemInstallation& r, SourceConnection source, const StallProxy& proxy) {
    source.host = "127.0.0.1";
    source.port = proxy.port();
    useSource(r.fx, source);
}

// Undoes a stall or a lock after a while, so that a run without a limit of its own ends (and
// the test fails on what it finds) instead of hanging the suite.
class LateRelease {
  public:
    LateRelease(std::function<void()> release, std::chrono::seconds after)
        : thread_([this, release = std::move(release), after] {
              const auto until = std::chrono::steady_clock::now() + after;
              while (!done_ && std::chrono::steady_clock::now() < until)
                  std::this_thread::sleep_for(50ms);
              release();
          }) {}
    ~LateRelease() {
        done_ = true;
        thread_.join();
    }

  private:
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// IPM's chart and balances loaded once, as the runs below find them.
void loadIpmBalances(ItemInstallation& r) {
    r.set("ANO_SINCRONIZACAO_CONTABIL", "2024");
    r.fx.client->exec(
        "INSERT INTO shcontabil.tbunidadegestora VALUES (1, 1, 'PREFEITURA', 'P', 1)");
    ASSERT_EQ(r.go({kChart, kBalances}).outcome, run::RunResult::Success) << r.fx.logText();
}

std::string balances(const ItemInstallation& r) {
    return r.fx.client->query(
        "SELECT cdanoexercicio || '|' || cdmesreferencia || '|' || vlsaldo FROM "
        "shcontabil.tbsaldocontacontabil ORDER BY 1");
}

std::string chart(const ItemInstallation& r) {
    return r.fx.client->query(
        "SELECT cdcontacontabil || '|' || nmcontacontabil FROM shcontabil.tbplanocontabil "
        "ORDER BY 1");
}

// The keepalive idle time of each TCP socket of this process connected to `port` (0 where
// keepalives are off).
std::vector<int> keepaliveIdle(int port) {
    std::vector<int> idle;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        const int fd = std::stoi(entry.path().filename().string());
        sockaddr_storage peer{};
        socklen_t length = sizeof peer;
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0)
            continue;
        int peerPort = -1;
        if (peer.ss_family == AF_INET)
            peerPort = ntohs(reinterpret_cast<sockaddr_in*>(&peer)->sin_port);
        else if (peer.ss_family == AF_INET6)
            peerPort = ntohs(reinterpret_cast<sockaddr_in6*>(&peer)->sin6_port);
        if (peerPort != port)
            continue;
        int on = 0, seconds = 0;
        socklen_t size = sizeof on;
        ::getsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, &size);
        size = sizeof seconds;
        ::getsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &seconds, &size);
        idle.push_back(on ? seconds : 0);
    }
    return idle;
}

}  // namespace

// The run's connections probe an idle peer after the configured time, so a server that is gone
// is found in minutes, not after the system's two hours.
TEST(BoundedWaits, EveryConnectionOfARunProbesAnIdlePeerAfterTheConfiguredTime) {
    struct Case {
        const char* system;
        std::function<std::unique_ptr<SourceDatabase>()> make;
    };
    for (const Case& c :
         {Case{"IPM (PostgreSQL)", ipmSource}, Case{"e-Pública (MariaDB)", publicaSource}}) {
        SCOPED_TRACE(c.system);
        std::unique_ptr<SourceDatabase> source = c.make();
        ItemInstallation r(*source);
        r.set("TEMPO_KEEPALIVE", "77");
        r.dm.conectaZentro(*r.fx.ini);
        r.dm.conectaDestino(*r.fx.ini);
        r.dm.conectaOrigem(*r.fx.ini);

        const std::vector<int> datacenter = keepaliveIdle(postgresParams().port);
        const std::vector<int> origin = keepaliveIdle(source->connection().port);
        EXPECT_GE(datacenter.size(), 2u) << "the central and client connections";
        EXPECT_GE(origin.size(), 1u) << "the source connection";
        for (int idle : datacenter)
            EXPECT_EQ(idle, 77);
        for (int idle : origin)
            EXPECT_EQ(idle, 77);
    }
}

// The proxy forwards the chart's rows up to the planted name and then nothing, its sockets
// open. With the limit at 2 seconds the item ends with the source's silence as its line.
TEST(BoundedWaits, ASourceThatStopsAnsweringMidResultEndsTheItemWithTheTimeoutLine) {
    struct Case {
        const char* system;
        std::function<std::unique_ptr<SourceDatabase>()> make;
        const char* plant;  // puts the marker in the third account of the chart
    };
    const std::vector<Case> cases = {
        {"IPM (PostgreSQL)", ipmSource,
         "UPDATE wpl.tbplano SET plndescricao = 'Parada no meio' WHERE plndescricao = "
         "'Fornecedores'"},
        {"e-Pública (MariaDB)", publicaSource,
         "UPDATE conta_plano SET ds_titulo = 'Parada no meio' WHERE ds_titulo = 'Fornecedores'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system);
        std::unique_ptr<SourceDatabase> source = c.make();
        db::openBackend(connectionParams(source->connection()))->execute(c.plant, {});
        ItemInstallation r(*source, {kChart});
        r.set("ANO_SINCRONIZACAO_CONTABIL", "2024");
        r.set("TEMPO_LIMITE_LEITURA_ORIGEM", "2");
        StallProxy proxy(source->connection().host, source->connection().port, "Parada no meio");
        behind(r, source->connection(), proxy);

        run::RunReport report;
        {
            LateRelease late([&] { proxy.release(); }, 30s);
            report = r.go();
        }
        const std::string log = r.fx.logText();
        EXPECT_TRUE(proxy.stalled()) << "the source went silent in the middle of the result";
        EXPECT_EQ(report.outcome, run::RunResult::Failed) << log;
        ASSERT_EQ(report.items.size(), 1u);
        EXPECT_FALSE(report.items[0].ok);
        EXPECT_NE(log.find("Erro ao sincronizar o item Plano de Contas Contábil. A base de origem "
                           "parou de responder por 2 segundos."),
                  std::string::npos)
            << log;
        EXPECT_EQ(chart(r), "") << "nothing of a result cut short is written";
    }
}

// Another session holds a lock on a table the item writes; the datacenter's limit is 1 second.
// The item fails with a line naming the table, and what was there stays.
TEST(BoundedWaits, ALockAnotherSessionHoldsOnAReplacedTableFailsTheItemNamingTheTable) {
    struct Case {
        const char* what;
        const char* item;
        const char* lock;
        const char* table;
    };
    const std::vector<Case> cases = {
        {"a table lock before the balances' clearing", kBalances,
         "LOCK TABLE shcontabil.tbsaldocontacontabil IN ACCESS EXCLUSIVE MODE",
         "shcontabil.tbsaldocontacontabil"},
        {"row locks on the balances the clearing deletes", kBalances,
         "SELECT * FROM shcontabil.tbsaldocontacontabil FOR UPDATE",
         "shcontabil.tbsaldocontacontabil"},
        {"a lock that keeps the chart's rows out", kChart,
         "LOCK TABLE shcontabil.tbplanocontabil IN SHARE MODE", "shcontabil.tbplanocontabil"},
        // The row statement itself waits, for the outcome of another session's change to a key
        // it writes: the item ends there, the rows after it are not tried.
        {"another session's pending delete of an account the chart writes", kChart,
         "DELETE FROM shcontabil.tbplanocontabil WHERE cdcontacontabil = '4511201000000000000'",
         "shcontabil.tbplanocontabil"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<SourceDatabase> source = ipmSource();
        ItemInstallation r(*source);
        loadIpmBalances(r);
        const std::string before = balances(r) + chart(r);
        r.set("TEMPO_LIMITE_BLOQUEIO", "1");

        std::unique_ptr<db::Backend> holder = db::openBackend(postgresParams(r.fx.client->name()));
        holder->execute("BEGIN", {});
        holder->query(c.lock, {});
        run::RunReport report;
        {
            LateRelease late([&] { holder->execute("ROLLBACK", {}); }, 30s);
            report = r.go({c.item});
        }
        const std::string log = r.fx.logText();
        EXPECT_EQ(report.outcome, run::RunResult::Failed) << log;
        EXPECT_NE(log.find("A tabela " + std::string(c.table) +
                           " está bloqueada por outra sessão do servidor; a espera passou do "
                           "limite de 1 segundo (TEMPO_LIMITE_BLOQUEIO)."),
                  std::string::npos)
            << log;
        EXPECT_EQ(balances(r) + chart(r), before);
    }
}

// `OrvaneV2 --sync` is stopped by a signal while the balances' source query is out (the proxy
// passes the query on and holds every answer back) and the balances' clearing is already done in
// the item's transaction. The run ends with the stop line and its own exit code; the period is
// as it was; the item is not reported.
TEST(BoundedWaits, ASignalMidItemStopsTheRunRollsTheItemBackAndExitsWithItsOwnCode) {
    struct Case {
        int signal;
        const char* line;
    };
    for (const Case& c : {Case{SIGTERM, "Sincronização interrompida pelo sinal SIGTERM."},
                          Case{SIGINT, "Sincronização interrompida pelo sinal SIGINT."}}) {
        SCOPED_TRACE(c.line);
        std::unique_ptr<SourceDatabase> source = ipmSource();
        ItemInstallation r(*source);
        loadIpmBalances(r);
        const std::string before = balances(r);
        ASSERT_NE(before, "");
        StallProxy proxy(source->connection().host, source->connection().port, "wpm.tblancamento",
                         StallProxy::Watch::Client);
        behind(r, source->connection(), proxy);

        const fs::path outputs = r.fx.dir / "outputs";
        fs::create_directories(outputs);
        const pid_t pid = startProgram(
            {ORVANE_V2_BINARY, "--config-dir", r.fx.dir.string(), "--sync", "--items", kBalances},
            outputs);
        const auto until = std::chrono::steady_clock::now() + 120s;
        while (!proxy.stalled() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(50ms);
        EXPECT_TRUE(proxy.stalled()) << "the balances' source query went out";
        ::kill(pid, c.signal);
        const ProgramResult result = finishProgram(pid, outputs);

        const std::string log = r.fx.logText();
        EXPECT_EQ(result.code, 6) << result.err;
        EXPECT_NE(log.find(c.line), std::string::npos) << log;
        EXPECT_NE(result.err.find(c.line), std::string::npos) << result.err;
        EXPECT_EQ(log.find(kBalancesSuccess), std::string::npos) << "never reported done:\n" << log;
        EXPECT_EQ(balances(r), before) << "the cleared period is rolled back";
    }
}
