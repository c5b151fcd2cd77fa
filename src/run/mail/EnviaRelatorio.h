#pragma once

#include <chrono>
#include <string>

namespace orvane::config {
class IniFile;
class DeployDefaults;
}  // namespace orvane::config

namespace orvane::run {

class ExecutionLog;

// Mails today's lines of the execution log with the account of section EMAIL (deciphered).
// Trust anchors and the loopback exception come from the deployment defaults only. Returns an
// error text, empty when the message was accepted.
std::string EnviaRelatorio(const config::IniFile& ini, const config::DeployDefaults& deploy,
                           const ExecutionLog& log, std::chrono::system_clock::time_point now);

}  // namespace orvane::run
