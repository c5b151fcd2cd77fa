#pragma once

#include <QWidget>
#include <vector>

#include "run/log/RunSummary.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace orvane::desktop {

struct Installation;

// Bars of rows read per item of the last run, largest first in screen order.
class SummaryChart : public QWidget {
    Q_OBJECT
  public:
    explicit SummaryChart(QWidget* parent = nullptr);
    void setItems(std::vector<run::ItemSummary> items);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::vector<run::ItemSummary> items_;
};

// TTelManLogExe: the execution log read-only, "Limpar Arquivo de Log", and beside it the last
// run's per-item summary.
class LogViewer : public QWidget {
    Q_OBJECT
  public:
    explicit LogViewer(Installation& inst, QWidget* parent = nullptr);

    // On show: the log file again (a missing file shows empty) and the summary.
    void reload();
    // The button: confirmation, then the log emptied and shown again.
    void clearLog();

    QPlainTextEdit* view() const { return view_; }
    QPushButton* clearButton() const { return clear_; }
    QTableWidget* summaryTable() const { return table_; }

  private:
    Installation& inst_;
    QPlainTextEdit* view_;
    QPushButton* clear_;
    QLabel* summaryTitle_;
    QTableWidget* table_;
    SummaryChart* chart_;
};

}  // namespace orvane::desktop
