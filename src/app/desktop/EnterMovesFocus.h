#pragma once

#include <QObject>

namespace orvane::desktop {

// Installed on the application: Enter and Return move the focus to the next control, as
// Tab does (the focus frame shown), in every window. On a push button Enter presses it; check
// boxes are passed over like fields; multi-line editors keep Enter for their line breaks.
class EnterMovesFocus : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace orvane::desktop
