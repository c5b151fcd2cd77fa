#pragma once

class QApplication;

namespace orvane::desktop {

// What the desktop's QApplication needs before its first window: the program's names and icon,
// life in the tray, and Qt's own texts (standard buttons, dialogs) in Brazilian Portuguese.
void setUpApplication(QApplication& app);

// Loads Qt's qtbase catalogue for pt_BR into the application; false (with a warning on the
// terminal) when the installation lacks it, and Qt's texts stay in English.
bool installQtTranslations(QApplication& app);

}  // namespace orvane::desktop
