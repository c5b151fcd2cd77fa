// A guided tour of the desktop for scripts/screenshots.sh: builds a complete installation on
// the test servers, walks through every screen on a real display and saves a PNG of each.
// Usage: desktop_tour OUTPUT_DIR  (needs DISPLAY and the test servers' environment).
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTimer>
#include <cstdio>
#include <fstream>

#include "app/desktop/AccessDialog.h"
#include "app/desktop/Application.h"
#include "app/desktop/EnterMovesFocus.h"
#include "app/desktop/Installation.h"
#include "app/desktop/LogViewer.h"
#include "app/desktop/MainWindow.h"
#include "app/desktop/Prompter.h"
#include "app/desktop/SettingsScreen.h"
#include "app/desktop/SyncScreen.h"
#include "app/desktop/TrayIcon.h"
#include "app/desktop/WaitWindow.h"
#include "config/Cipher.h"
#include "config/DeployDefaults.h"
#include "support/SyncFixture.h"

using namespace orvane;
using namespace orvane::desktop;

namespace {

const char* const kCode = "tour-1234";

QString outDir;

// Boxes are printed, never waited on: nobody is at this screen.
class PrintingPrompter : public Prompter {
  public:
    void warning(QWidget*, const QString& t) override { print("aviso", t); }
    void information(QWidget*, const QString& t) override { print("informação", t); }
    void error(QWidget*, const QString& t) override { print("erro", t); }
    bool confirm(QWidget*, const QString& t) override {
        print("confirmação", t);
        return true;
    }

  private:
    static void print(const char* kind, const QString& t) {
        std::fprintf(stderr, "tour: %s: %s\n", kind, qPrintable(boxLines(t)));
    }
};

void settle(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void shoot(const char* name) {
    QCoreApplication::processEvents();
    QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
    const QString path = outDir + "/" + name + ".png";
    if (!screen.save(path))
        std::fprintf(stderr, "tour: could not save %s\n", qPrintable(path));
    else
        std::fprintf(stderr, "tour: %s\n", qPrintable(path));
}

// Runs `step` inside the next modal dialog's event loop.
void inModal(int ms, std::function<void()> step) {
    QTimer::singleShot(ms, std::move(step));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: desktop_tour OUTPUT_DIR\n");
        return 2;
    }
    outDir = argv[1];
    QApplication app(argc, argv);
    setUpApplication(app);
    EnterMovesFocus enter;
    app.installEventFilter(&enter);
    PrintingPrompter boxes;
    setPrompter(&boxes);

    test::SyncFixture fx;
    {
        std::ofstream deploy(fx.dir / "Deploy.ini");
        deploy << "[DEPLOY]\r\nACCESS_CODE_HASH=" << config::hashAccessCode(kCode, 1000)
               << "\r\nDATACENTER_HOST=127.0.0.1\r\n";
    }
    fx.ini->write("CONFIGURACOES", "FL_ITEM_SINCRONIZACAO", "M");
    fx.ini->write("CONFIGURACOES", "FL_ESTADO", "SC");
    fx.ini->write("CONFIGURACOES", "STATUS_AGENDAMENTO", "H");
    fx.ini->write("CONFIGURACOES", "PERIOCIDADE_AGENDAMENTO", "D");
    fx.ini->write("CONFIGURACOES", "HORA_AGENDAMENTO", "02:00:00");
    fx.ini->write("CONFIGURACOES", "DATA_ULTIMA_SINCRONIZACAO", "14/03/2025");
    fx.ini->write("RESTAURACAO BKP", "FL_SITUACAO", "I");

    Installation inst(fx.dir);
    MainWindow w(inst);
    w.listenForQuit();
    w.show();
    w.startup();
    settle(1500);
    shoot("01-sincronizacao");
    // No window manager draws a title here: the title the display holds is printed instead.
    QProcess::execute("xprop", {"-id", QString::number(w.winId()), "_NET_WM_NAME"});

    // The wait window as the connection phase shows it.
    w.waitWindow()->setText("Aguarde, verificando conexões...");
    w.waitWindow()->move(w.geometry().center() - w.waitWindow()->rect().center());
    w.waitWindow()->show();
    settle(600);
    shoot("02-aguarde");
    w.waitWindow()->hide();

    // A run of the managing units, photographed while the item runs.
    SyncScreen* sync = w.syncScreen();
    sync->selectAll();
    sync->invert();
    for (std::size_t i : {0u, 6u, 7u, 8u, 9u})
        sync->selection().setChecked(i, true);
    sync->applyCatalogue();  // "M" mode: only redraws the boxes
    bool shotDuring = false;
    QTimer during;
    QObject::connect(&during, &QTimer::timeout, [&] {
        if (w.runActive() && !shotDuring && !sync->itemCaption()->text().isEmpty()) {
            shotDuring = true;
            settle(300);
            shoot("03-sincronizacao-durante");
        }
    });
    during.start(0);
    sync->startButton()->click();
    during.stop();
    if (!shotDuring)
        std::fprintf(stderr, "tour: the run ended before it could be photographed\n");
    settle(800);
    shoot("04-sincronizacao-apos");

    w.showLog();
    settle(800);
    shoot("05-log-execucao");

    // The same items again without the source's table of organs: the run fails on that item.
    fx.source->exec("alter table wun.tborgao rename to tborgao_ausente");
    w.showSync();
    for (std::size_t i : {0u, 6u, 7u, 8u, 9u})
        sync->selection().setChecked(i, true);
    sync->applyCatalogue();
    sync->startButton()->click();
    fx.source->exec("alter table wun.tborgao_ausente rename to tborgao");
    w.showLog();
    settle(800);
    shoot("05b-log-execucao-falha");

    // A real confirmation box, for its buttons: Qt's own texts must read Portuguese.
    setPrompter(nullptr);
    inModal(800, [&] {
        shoot("05c-confirmacao");
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->button(QMessageBox::No)->click();
    });
    w.requestQuit();
    setPrompter(&boxes);

    inModal(800, [&] {
        shoot("06-senha-acesso");
        w.accessDialog()->codeField()->setText(kCode);
        w.accessDialog()->verify();
    });
    w.showSettings();
    SettingsScreen* settings = w.settingsScreen();
    const char* tabs[] = {"07-config-gerais", "08-conexoes-de-dados", "09-agendamento",
                          "10-console-sql"};
    for (int i = 0; i < 4; ++i) {
        settings->tabs()->setCurrentIndex(i);
        if (i == 3) {
            settings->editor()->setPlainText(
                "select clicodigo, uninomerazao\n  from wun.tbcliente cl\n  join wun.tbunico un "
                "on un.unicodigo = cl.unicodigo\n order by 1");
            settings->runConsole();
        }
        settle(700);
        shoot(tabs[i]);
    }

    settings->tabs()->setCurrentIndex(0);
    inModal(1500, [&] {
        shoot("11-consulta-clientes");
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    settings->lookupClient();

    QMenu* menu = w.tray()->menu();
    QRect trayArea = w.tray()->icon()->geometry();
    menu->popup(trayArea.isValid() ? trayArea.bottomLeft() : w.geometry().topRight());
    settle(700);
    shoot("12-menu-bandeja");
    menu->hide();

    setPrompter(nullptr);
    return 0;
}
