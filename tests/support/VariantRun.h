#pragma once

#include <filesystem>
#include <string>

#include "db/ProDatConexa.h"
#include "run/entity/Entity.h"
#include "run/log/LogExecucao.h"
#include "support/RecordingUi.h"
#include "support/SourceFixtures.h"

namespace orvane::test {

// One variant run through the frame's row loop (run::runVariant) from a source to a client
// database, year 2024 from January, with a log of its own that is removed with the object.
class VariantRun {
  public:
    VariantRun(const db::ConnectionParams& source, const db::ConnectionParams& client);
    ~VariantRun();
    VariantRun(const VariantRun&) = delete;
    VariantRun& operator=(const VariantRun&) = delete;

    // The variant's result (false: a row or step failed and was logged).
    bool run(const run::Variant& variant);

    const std::filesystem::path& logPath() const { return log_.path(); }
    std::string logText() const;  // as UTF-8, line ends as written (CR LF)

    db::TTelDatConexa dm;

  private:
    std::filesystem::path dir_;
    run::ExecutionLog log_;
    RecordingUi ui_;
    run::RunSettings settings_;
};

}  // namespace orvane::test
