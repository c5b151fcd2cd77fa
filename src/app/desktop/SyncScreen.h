#pragma once

#include <QWidget>
#include <array>

#include "run/driver/ItemCatalogue.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace orvane::desktop {

struct Installation;

// TTelManSincro: header of the configured installation, the 36 item boxes, "Selecionar Tudo",
// "Inverter Seleção", the progress box and "Iniciar Sincronização".
class SyncScreen : public QWidget {
    Q_OBJECT
  public:
    explicit SyncScreen(Installation& inst, QWidget* parent = nullptr);

    // The header texts from Config.ini.
    void fillHeader();
    // The item catalogue, each time the screen is shown.
    void applyCatalogue();

    run::ItemSelection& selection() { return selection_; }
    void selectAll();
    void invert();
    // Item panel, selection links and start button.
    void setControlsEnabled(bool enabled);

    void setItemCaption(const QString& text);
    void setRowCaption(const QString& text);
    void setPartialGauge(long long minimum, long long maximum, long long progress);
    void setTotalGauge(long long maximum, long long progress);

    QCheckBox* box(std::size_t index) const { return boxes_.at(index); }
    QPushButton* startButton() const { return start_; }
    QLabel* itemCaption() const { return itemCaption_; }
    QLabel* rowCaption() const { return rowCaption_; }
    QProgressBar* partialGauge() const { return partial_; }
    QProgressBar* totalGauge() const { return total_; }

  signals:
    void startRequested();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void showSelection();
    void fitItemCaptions();

    Installation& inst_;
    run::ItemSelection selection_;
    std::array<QCheckBox*, run::kItemCount> boxes_{};
    QWidget* itemPanel_;
    QPushButton* selectAll_;
    QPushButton* invert_;
    QPushButton* start_;
    QLabel *cliente_, *empresa_, *periodo_, *origem_, *origemHost_, *origemDatabase_;
    QLabel *destinoHost_, *destinoDatabase_;
    QLabel* itemCaption_;
    QLabel* rowCaption_;
    QProgressBar* partial_;
    QProgressBar* total_;
};

}  // namespace orvane::desktop
