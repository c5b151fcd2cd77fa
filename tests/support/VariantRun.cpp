#include "support/VariantRun.h"

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>

#include "config/Win1252.h"
#include "run/entity/EntityEngine.h"
#include "support/SourceFixtures.h"

namespace orvane::test {

namespace {

std::filesystem::path freshFolder() {
    static std::atomic<int> counter{0};
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("orvane-variant-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace

VariantRun::VariantRun(const db::ConnectionParams& source, const db::ConnectionParams& client)
    : dir_(freshFolder()), log_(dir_ / "LogExecucao.log") {
    settings_.ano = "2024";
    settings_.mes = "1";
    dm.ZCnxOrigem.params() = source;
    dm.ZCnxOrigem.open();
    dm.ZCnxDestino.params() = client;
    dm.ZCnxDestino.open();
}

VariantRun::~VariantRun() {
    dm.ZCnxOrigem.close();
    dm.ZCnxDestino.close();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

bool VariantRun::run(const run::Variant& variant) {
    run::RunContext ctx{settings_, dm, log_, ui_, true, {}, nullptr};
    return run::runVariant(variant, ctx);
}

std::string VariantRun::logText() const {
    std::ifstream in(log_.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return config::cp1252ToUtf8(bytes.str());
}

}  // namespace orvane::test
