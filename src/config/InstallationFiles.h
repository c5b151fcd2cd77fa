#pragma once

namespace orvane::config {

// Every file an installation keeps in its configuration folder. Both programs find each other
// and their shared state only through these names.
inline constexpr const char* kConfigFileName = "Config.ini";
inline constexpr const char* kDeployFileName = "Deploy.ini";
inline constexpr const char* kLogFileName = "LogExecucao.log";
inline constexpr const char* kSummaryFileName = "LogExecucao.resumo";
// Held by a run (desktop or headless) for its whole length; the updater waits for it.
inline constexpr const char* kInstallationLockName = "Orvane.lock";
// Held by an updater, so two never race over the same files.
inline constexpr const char* kUpdaterLockName = "OrvaneUpdate.lock";
// The running desktop's end of the quit protocol.
inline constexpr const char* kQuitSocketName = "Orvane.sock";

}  // namespace orvane::config
