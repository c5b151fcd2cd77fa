#pragma once

#include <QStringList>

class QWidget;

namespace orvane::test {

// Gives `start` the focus in its active window, then presses Enter `presses` times on whatever
// holds the focus and records, after each press, the object name of the focused control (its
// nearest named ancestor's for a control's inner part, as a time field's editor).
QStringList enterWalk(QWidget* start, int presses);

// Whether the window of the focused control shows the focus frame (keyboard focus change).
bool focusFrameShown();

}  // namespace orvane::test
