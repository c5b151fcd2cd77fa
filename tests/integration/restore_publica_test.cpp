// e-Pública backup restore against a real MariaDB and a real OpenSSH server on loopback with
// its own host key; the server's backup folder is a temporary folder of this machine.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "config/Cipher.h"
#include "config/DeployDefaults.h"
#include "config/IniFile.h"
#include "db/ProDatConexa.h"
#include "restore/ChildProcess.h"
#include "restore/PublicaRestore.h"
#include "run/log/LogExecucao.h"
#include "support/RecordingUi.h"
#include "support/TestEnv.h"

namespace fs = std::filesystem;
using namespace orvane;

namespace {

// Runs the e-Pública restore step against a MariaDB and an SSH server and checks whether the
// source database was rebuilt or left alone. SetUp gives each test its own database with one
// table, velha, a dump folder and settings pointing to both. A test usually writes a dump, calls
// runRestore with a known-hosts file and lists the tables: nova alone means a completed load,
// velha a refusal before the drop. The admin connection belongs to no database, so it can inspect
// and clean up after either result.
class PublicaRestoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        static int counter = 0;
        ssh = {test::requiredEnv("ORVANE_TEST_SSH_HOST"),
               std::stoi(test::requiredEnv("ORVANE_TEST_SSH_PORT")),
               test::requiredEnv("ORVANE_TEST_SSH_USER"),
               test::requiredEnv("ORVANE_TEST_SSH_PASSWORD")};
        knownHosts = test::requiredEnv("ORVANE_TEST_SSH_KNOWN_HOSTS");
        my = test::mariadb();
        // Process 4711 gets orvane_publica_4711_1, then orvane_publica_4711_2, so parallel runs do
        // not collide. With just letters, digits and underscores, the name can go into SQL
        // unquoted.
        database = "orvane_publica_" + std::to_string(::getpid()) + "_" + std::to_string(++counter);

        dir = fs::temp_directory_path() / ("orvane-publica-" + database);
        fs::remove_all(dir);
        mount = dir / "mnt";
        folder = mount / "dumps";
        fs::create_directories(folder);
        // The SSH login is another user: it must reach the dumps.
        fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);

        ini = std::make_unique<config::IniFile>(dir / "Config.ini");
        // The origin connection's settings are stored encoded, as is the SSH password below, while
        // the SSH host and user stay plain. A test that overrides one must keep its form.
        auto enc = [&](const char* key, const std::string& value) {
            ini->write("CONEXAO ORIGEM", key, config::CifraConfig(value));
        };
        enc("BANCO", "mysql");
        enc("HOST", my.host);
        enc("PORTA", std::to_string(my.port));
        enc("USUARIO", my.user);
        enc("SENHA", my.password);
        enc("DATABASE", database);
        ini->write("RESTAURACAO BKP", "DS_ENDERECO", folder.string() + "/");
        ini->write("RESTAURACAO BKP", "DS_EXIBICAO", "SW_HIDE");
        ini->write("RESTAURACAO BKP", "DS_HOST_SSH", ssh.host + ":" + std::to_string(ssh.port));
        ini->write("RESTAURACAO BKP", "DS_USUARIO_SSH", ssh.user);
        ini->write("RESTAURACAO BKP", "DS_SENHA_SSH", config::CifraConfig(ssh.password));

        // Opened without a database because the test's own does not exist yet; dm's connection,
        // which names it, has to wait until it is created.
        admin = db::openBackend(params(""));
        admin->execute("CREATE DATABASE " + database, {});
        admin->execute("CREATE TABLE " + database + ".velha (id int)", {});
        dm.ZCnxOrigem.params() = params(database);
        dm.ZCnxOrigem.open();
    }

    void TearDown() override {
        // IF EXISTS covers a restore that stopped after the drop. The error_code overloads below
        // keep a failed file removal from throwing.
        admin->execute("DROP DATABASE IF EXISTS " + database, {});
        std::error_code ec;
        fs::remove_all(dir, ec);
        fs::remove(log.path(), ec);
    }

    db::ConnectionParams params(const std::string& db) const {
        db::ConnectionParams p;
        p.kind = "mysql";
        p.host = my.host;
        p.port = my.port;
        p.user = my.user;
        p.password = my.password;
        p.database = db;
        return p;
    }

    // The known-hosts file is a parameter because it decides whether the server's key is accepted.
    // Both backup settings name the mnt folder, as the server runs on this machine.
    bool runRestore(const std::string& hostsFile) {
        auto deploy =
            config::DeployDefaults::fromValues({{"SSH_KNOWN_HOSTS", hostsFile},
                                                {"PUBLICA_BACKUP_MOUNT", mount.string()},
                                                {"PUBLICA_BACKUP_FOLDER", mount.string() + "/"}});
        restore::RestoreContext context{*ini, deploy, dm, log, ui, false, {}, {}};
        return restore::makePublicaRestore(context)();
    }

    void writeDump(const std::string& name, const std::string& sql) {
        // The temporary stream closes at the end of this statement, so the dump is flushed before
        // a restore reads it.
        std::ofstream(folder / name) << sql;
    }

    // Tables of the source database, one per line.
    std::string tables() {
        // A dropped database gives an empty string here, not an error, which keeps it distinct
        // from one still holding velha.
        auto rs = admin->query(
            "SELECT table_name FROM information_schema.tables WHERE table_schema = ? ORDER BY 1",
            {database});
        std::string out;
        for (std::size_t r = 0; r < rs.rowCount(); ++r)
            out += std::string(rs.value(r, 0)) + "\n";
        return out;
    }

    std::string logText() {
        std::ifstream in(log.path());
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    test::ServerAddress ssh, my;
    std::string knownHosts, database;
    fs::path dir, mount, folder;
    std::unique_ptr<config::IniFile> ini;
    std::unique_ptr<db::Backend> admin;
    db::TTelDatConexa dm;
    // Members are built before SetUp sets the database name, so the path uses the process id
    // alone. Tests in one process share it, and those that read the log clear it first.
    run::ExecutionLog log{fs::temp_directory_path() /
                          ("orvane-publica-log-" + std::to_string(::getpid()) + ".log")};
    test::RecordingUi ui;
};

// Contains no CREATE DATABASE, USE or DROP, so the restore must recreate the database itself.
// Loading into the old one would leave velha listed beside nova.
constexpr const char* kDump =
    "CREATE TABLE nova (id int, nome varchar(20));\n"
    "INSERT INTO nova VALUES (1, 'um'), (2, 'dois');\n";

TEST_F(PublicaRestoreTest, ADumpIsLoadedIntoTheRebuiltDatabase) {
    log.clear();
    writeDump("db.sql", kDump);

    ASSERT_TRUE(runRestore(knownHosts)) << logText();
    EXPECT_EQ(tables(), "nova\n") << "the database must be rebuilt from the dump alone";
    auto rs = admin->query("SELECT count(*) FROM " + database + ".nova", {});
    EXPECT_EQ(rs.value(0, 0), "2");
    EXPECT_EQ(logText().find(my.password), std::string::npos) << "the log holds a password";
    EXPECT_EQ(logText().find(ssh.password), std::string::npos) << "the log holds a password";
}

TEST_F(PublicaRestoreTest, AChangedHostKeyIsRefusedBeforeTheDatabaseIsDropped) {
    log.clear();
    writeDump("db.sql", kDump);
    fs::path otherKey = dir / "other";
    // Makes a genuine key that is not the server's, so the refusal comes from a mismatch and not
    // from a malformed entry.
    restore::ChildSpec keygen{restore::findExecutable("ssh-keygen"),
                              {"-q", "-t", "ed25519", "-N", "", "-f", otherKey.string()},
                              {},
                              {},
                              {},
                              true,
                              {}};
    ASSERT_EQ(restore::runChild(keygen).exitCode, 0);
    std::ifstream pub(otherKey.string() + ".pub");
    std::string type, key;
    pub >> type >> key;
    fs::path wrongHosts = dir / "known_hosts";
    // OpenSSH looks up [host]:port for a port other than 22. The .pub file's trailing comment is
    // not needed, so just type and key were read.
    std::ofstream(wrongHosts) << "[" << ssh.host << "]:" << ssh.port << " " << type << " " << key
                              << "\n";

    EXPECT_FALSE(runRestore(wrongHosts.string())) << "a changed host key must be refused";
    EXPECT_EQ(tables(), "velha\n") << "the database must be kept when the server is not trusted";
    EXPECT_NE(logText().find("Erro ao restaurar o backup"), std::string::npos) << logText();
}

TEST_F(PublicaRestoreTest, AFailingLoadEndsTheRun) {
    log.clear();
    // The first statement is valid and the second is not, so the load breaks part-way through.
    // TearDown drops whatever remains.
    writeDump("db.sql", "CREATE TABLE parcial (id int);\nISTO NAO E SQL;\n");

    EXPECT_FALSE(runRestore(knownHosts)) << "a failed load must end the run";
    EXPECT_NE(logText().find("ERROR"), std::string::npos)
        << "the MySQL client's own message must be logged: " << logText();
}

TEST_F(PublicaRestoreTest, AFileNameWithShellMetacharactersIsLoadedAsAFileName) {
    log.clear();
    // Expanded by a shell, the two echo parts would become x and y, and the resulting name would
    // match no file.
    writeDump("o'dump $(echo x) `echo y`; \"z\" & a.sql", kDump);

    ASSERT_TRUE(runRestore(knownHosts)) << logText();
    EXPECT_EQ(tables(), "nova\n") << "the dump must be found under its literal name";
}

TEST_F(PublicaRestoreTest, UnsafeSettingsAreRefusedWithoutTouchingTheDatabase) {
    writeDump("db.sql", kDump);
    struct Case {
        const char* what;
        const char* section;
        const char* key;
        std::string value;
    };
    // A leading dash would make ssh read the value as an option, and the backtick would close a
    // quoted SQL identifier. Each setting is put back afterwards, so one is wrong at a time.
    for (const Case& c :
         {Case{"host as an option", "RESTAURACAO BKP", "DS_HOST_SSH", "-oProxyCommand=touch x"},
          Case{"user as an option", "RESTAURACAO BKP", "DS_USUARIO_SSH", "-oProxyCommand=x"},
          Case{"database not an identifier", "CONEXAO ORIGEM", "DATABASE",
               config::CifraConfig(database + "`; DROP DATABASE mysql; -- ")}}) {
        SCOPED_TRACE(c.what);
        std::string old = ini->read(c.section, c.key);
        ini->write(c.section, c.key, c.value);
        EXPECT_FALSE(runRestore(knownHosts));
        EXPECT_EQ(tables(), "velha\n");
        ini->write(c.section, c.key, old);
    }
}

TEST_F(PublicaRestoreTest, AFolderWithoutDumpsLetsTheRunGoOn) {
    // Unlike the IPM step, which returns false when nothing is new, an empty folder here returns
    // true and leaves the database as it was.
    EXPECT_TRUE(runRestore(knownHosts));
    EXPECT_EQ(tables(), "velha\n");
}

}  // namespace
