#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace orvane::config {

// Keys of section [DEPLOY] of Deploy.ini (docs/configuration.md describes each).
namespace deploy {
inline constexpr const char* kSection = "DEPLOY";
inline constexpr const char* kMailServer = "MAIL_SERVER";
inline constexpr const char* kMailSender = "MAIL_SENDER";
inline constexpr const char* kMailPassword = "MAIL_PASSWORD";
inline constexpr const char* kMailRecipients = "MAIL_RECIPIENTS";
inline constexpr const char* kDatacenterHost = "DATACENTER_HOST";
inline constexpr const char* kDatacenterPassword = "DATACENTER_PASSWORD";
inline constexpr const char* kDatacenterUser = "DATACENTER_USER";
inline constexpr const char* kAccessCodeHash = "ACCESS_CODE_HASH";
inline constexpr const char* kUpdateServer = "UPDATE_SERVER";
inline constexpr const char* kUpdatePublicKey = "UPDATE_PUBLIC_KEY";
inline constexpr const char* kSshKnownHosts = "SSH_KNOWN_HOSTS";
inline constexpr const char* kPublicaBackupMount = "PUBLICA_BACKUP_MOUNT";
inline constexpr const char* kPublicaBackupFolder = "PUBLICA_BACKUP_FOLDER";
inline constexpr const char* kOdbcDriverMssql = "ODBC_DRIVER_MSSQL";
inline constexpr const char* kOdbcDriverOracle = "ODBC_DRIVER_ORACLE";
inline constexpr const char* kOdbcDriverAsa9 = "ODBC_DRIVER_ASA9";
// Test-only switches; an installation leaves them out.
inline constexpr const char* kTestCaFile = "TEST_CA_FILE";
inline constexpr const char* kTestSmtpPlainLoopback = "TEST_SMTP_PLAIN_LOOPBACK";

// Used when PUBLICA_BACKUP_FOLDER is absent.
inline constexpr const char* kDefaultPublicaBackupFolder = "/bkpmysql/";
// Used when DATACENTER_USER is absent.
inline constexpr const char* kDefaultDatacenterUser = "uszentro";
inline constexpr int kDefaultAccessCodeIterations = 200000;
}  // namespace deploy

// The installation's own values (mail account, datacenter, access code, trust anchors), read
// from Deploy.ini beside Config.ini. The installer writes that file; the programs never do,
// carry none of its values built in, and never log a value: a missing file or key is reported
// by its name only. Trust anchors (CA file, update key, SSH known hosts) come only from here.
class DeployDefaults {
  public:
    // Reads <folder>/Deploy.ini once. A missing file loads as empty (every key missing);
    // a file that exists but cannot be read throws std::runtime_error.
    static DeployDefaults load(const std::filesystem::path& folder);
    // Values given directly, for tests and tools.
    static DeployDefaults fromValues(std::map<std::string, std::string> values);

    bool fileFound() const { return fileFound_; }
    const std::filesystem::path& path() const { return path_; }

    // The value of a key (names case-insensitive); std::nullopt when absent or blank, except
    // that PUBLICA_BACKUP_FOLDER and DATACENTER_USER fall back to their defaults above.
    std::optional<std::string> get(const std::string& key) const;

    // Whether the code matches ACCESS_CODE_HASH. False when the hash is missing or malformed.
    // The comparison of the derived bytes takes the same time wherever they differ.
    bool verifyAccessCode(const std::string& code) const;

  private:
    std::filesystem::path path_;
    bool fileFound_ = false;
    std::map<std::string, std::string> values_;  // upper-case keys
};

// "salt$iterations$hex" of PBKDF2-HMAC-SHA256 over the code (as UTF-8) with 16 random salt
// bytes and a 32-byte result, for ACCESS_CODE_HASH. Throws std::runtime_error when the
// system's random source fails.
std::string hashAccessCode(const std::string& code,
                           int iterations = deploy::kDefaultAccessCodeIterations);

}  // namespace orvane::config
