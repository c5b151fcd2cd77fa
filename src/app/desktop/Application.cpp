#include "app/desktop/Application.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <cstdio>

#include "app/desktop/TrayIcon.h"

namespace orvane::desktop {

void setUpApplication(QApplication& app) {
    // No display name: Qt would append it to every window title.
    QApplication::setApplicationName("Orvane - Sincronização de Dados");
    QApplication::setWindowIcon(TrayIcon::programIcon());
    // The program lives in the tray: closing the window must not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    installQtTranslations(app);
}

bool installQtTranslations(QApplication& app) {
    auto* translator = new QTranslator(&app);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load("qtbase_pt_BR", folder)) {
        delete translator;
        std::fprintf(stderr, "Traduções do Qt (qtbase_pt_BR) não encontradas em %s.\n",
                     qPrintable(folder));
        return false;
    }
    QApplication::installTranslator(translator);
    return true;
}

}  // namespace orvane::desktop
