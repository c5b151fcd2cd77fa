#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "run/RunUi.h"

namespace orvane::run {
class ExecutionLog;
}

namespace orvane::app {

using run::ExecutionLog;

// The surroundings of a headless run: progress on the terminal, boxes never wait. On a
// terminal the row gauge redraws one line; otherwise plain lines, one per item.
class ConsoleUi : public run::RunUi {
  public:
    ConsoleUi(std::vector<std::string> items, ExecutionLog& log, std::FILE* out = stdout);

    bool attended() const override { return false; }
    void setControlsEnabled(bool) override {}
    void setTrayAnimation(bool) override {}
    void MostraAguarde(const std::string& text) override;
    void AtualizaAguarde(const std::string& text) override;
    void FechaAguarde() override {}
    void setItemCaption(const std::string& text) override;
    void setRowCaption(const std::string&) override {}
    void setPartialGauge(long long minimum, long long maximum, long long progress) override;
    void setTotalGauge(long long maximum, long long progress) override;
    bool extractionProgress(int overallPercent, int filePercent,
                            const std::string& fileName) override;
    void extractionFinished() override;
    void warning(const std::string& text) override;
    void information(const std::string& text) override;
    void processEvents() override {}
    void startUpdater() override { updaterRequested_ = true; }
    std::vector<std::string> checkedItems() override { return items_; }
    void redisplay() override {}

    bool updaterRequested() const { return updaterRequested_; }
    const std::vector<std::string>& warnings() const { return warnings_; }

  private:
    void endGaugeLine();

    std::vector<std::string> items_;
    ExecutionLog& log_;
    std::FILE* out_;
    bool tty_;
    bool gaugeShown_ = false;
    long long lastPercent_ = -1;
    bool updaterRequested_ = false;
    std::vector<std::string> warnings_;
};

// A box's text for a terminal or a log line: the Windows-style "\r" line breaks made real.
std::string boxText(const std::string& text);

}  // namespace orvane::app
