// Opens the program's windows as a user would meet them, for looking at them
// and taking screenshots (tools/screenshots.sh): the main window, then one
// window over it, under a chosen palette. Not a test.
//
//   simensayo_window_preview [--ventana Form1|Form2|Form3|FormVisitas|potencia|curva|grafico]
//                            [--grupos N] [--replicas N] [--paleta clara|oscura|contraste]

#include <QApplication>
#include <QCommandLineParser>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QPushButton>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTimer>

#include "ui/appearance.h"
#include "ui/design_menu.h"
#include "ui/form1.h"
#include "ui/form2.h"
#include "ui/form3.h"
#include "ui/form_visitas.h"
#include "ui/program.h"
#include "ui/program_settings.h"
#include "ui/stored_settings.h"
#include "ui/window_status.h"

using namespace simensayo::ui;

namespace {

// Each two-argument setColor fills a role for the active, inactive and disabled groups at once, so
// a role needs no second call unless its disabled look differs.
QPalette darkPalette() {
  QPalette p;
  const QColor window(0x2b, 0x2b, 0x2b), base(0x1e, 0x1e, 0x1e), text(0xe6, 0xe6, 0xe6);
  p.setColor(QPalette::Window, window);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, base);
  p.setColor(QPalette::AlternateBase, window);
  p.setColor(QPalette::ToolTipBase, QColor(0x3a, 0x3a, 0x30));
  p.setColor(QPalette::ToolTipText, text);
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::Highlight, QColor(0x2a, 0x5d, 0xa8));
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::Mid, QColor(0x55, 0x55, 0x55));
  p.setColor(QPalette::Light, QColor(0x45, 0x45, 0x45));
  p.setColor(QPalette::Dark, QColor(0x18, 0x18, 0x18));
  // These must follow the calls above. Set earlier, the disabled greys would be overwritten when
  // Text, WindowText and ButtonText are given their colour for every group.
  p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
  p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
  p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
  return p;
}

// Backgrounds and texts are set in two loops, so a role added later belongs in the loop of its
// kind, or it may end as black on black or white on white.
QPalette highContrastPalette() {
  QPalette p;
  for (auto role : {QPalette::Window, QPalette::Base, QPalette::AlternateBase, QPalette::Button, QPalette::ToolTipBase})
    p.setColor(role, Qt::black);
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::ToolTipText})
    p.setColor(role, Qt::white);
  p.setColor(QPalette::Highlight, QColor(0x1a, 0xeb, 0xff));
  p.setColor(QPalette::HighlightedText, Qt::black);
  // The roles used for edges are all lighter than the black window, since a frame darker than it
  // could not be seen.
  p.setColor(QPalette::Mid, QColor(0x80, 0x80, 0x80));
  p.setColor(QPalette::Light, Qt::white);
  p.setColor(QPalette::Midlight, QColor(0xc0, 0xc0, 0xc0));
  p.setColor(QPalette::Dark, QColor(0xa0, 0xa0, 0xa0));
  p.setColor(QPalette::Shadow, Qt::white);
  return p;
}

// A name that is not found does nothing here. QPushButton::click() emits its signal at once, so
// whatever the button starts runs before this returns.
void click(QWidget* window, const char* name) {
  if (auto* b = window->findChild<QPushButton*>(QString::fromLatin1(name))) b->click();
}

}  // namespace

// Sets the look, a folder and the random seed first, then shows the main window and leaves the
// rest to timers that fire once exec() runs. They capture main's locals by reference, which holds
// because those live until exec() returns.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("SimEnsayo"));
  QCommandLineParser cli;
  const QCommandLineOption which("ventana", "ventana", "nombre", "Form1");
  // This number and the replicates reach the fields for potencia and curva only; the other windows
  // keep their own defaults.
  const QCommandLineOption groups("grupos", "grupos", "N", "5");
  const QCommandLineOption replicates("replicas", "replicas", "N", "200");
  const QCommandLineOption palette("paleta", "paleta", "nombre", "clara");
  const QCommandLineOption menu("archivo", "el menú Archivo abierto, con dos diseños recientes");
  cli.addOptions({which, groups, replicates, palette, menu});
  cli.process(app);
  // Fusion paints from the palette on every platform, whereas a native style may take its colours
  // from the system and ignore the ones chosen below.
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  // Any other name, "clara" included, leaves the palette as it is.
  if (cli.value(palette) == "oscura") QApplication::setPalette(darkPalette());
  if (cli.value(palette) == "contraste") QApplication::setPalette(highContrastPalette());
  QApplication::setWindowIcon(programIcon());

  // Declared before the main window, so it is destroyed after it: the folder is still there for
  // whatever the window writes on closing. Settings and designs go here, not to the user's own
  // files.
  QTemporaryDir dir;
  programSettings().setWorkingFolder(dir.path());
  useSettingsFile(dir.filePath("preview.ini"));
  // With a fixed seed, two starts with the same options draw the same data and give the same
  // picture.
  machine().reseed(7);
  Form1 main;
  main.show();
  const QString window = cli.value(which);
  QTimer::singleShot(300, [&] {
    if (window == "Form2" || window == "potencia" || window == "curva" || window == "grafico") {
      // Started before the window is opened below, so that it fires from the opened window's event
      // loop even though the opening call holds up this function until the window closes.
      QTimer::singleShot(300, [&] {
        Form2* f = main.form2();
        if (window == "potencia") {
          f->findChild<QLineEdit*>("txtNumGrupos")->setText(cli.value(groups));
          f->findChild<QLineEdit*>("txtNumReplicas")->setText(cli.value(replicates));
          f->mEstimarPotencia();
        } else if (window == "curva") {
          // The closed form's design: complete data, a slope sd of 0,821,
          // an error sd of 2,52 and a slope difference of 0,5.
          for (auto [name, text] : {std::pair{"txtNumGrupos", cli.value(groups)},
                                    {"txtNumReplicas", cli.value(replicates)},
                                    {"txtNumVisitas", QStringLiteral("6")},
                                    {"txtAbanonosGenerales", QStringLiteral("0")},
                                    {"txtSdv(2)", QStringLiteral("0,821")},
                                    {"txtSdvError", QStringLiteral("2,52")},
                                    {"txtEffectSize(1)", QStringLiteral("0,5")},
                                    {"txtEffectSize(2)", QStringLiteral("0,7")},
                                    {"txtEffectSize(3)", QStringLiteral("0,9")},
                                    {"txtEffectSize(4)", QStringLiteral("1,1")}})
            f->findChild<QLineEdit*>(name)->setText(text);
          f->mCurvaPotencia();
        } else if (window == "grafico") {
          // The run comes before the plot, so that there is data to show.
          f->mSimularModelGeneral();
          windowStatus(f)->showPlot();
        } else {
          // A misread field, to show its mark, and a seed typed.
          f->findChild<QLineEdit*>("Mu")->setText("8.34");
          f->findChild<QLineEdit*>("txtSemilla")->setText("2026");
        }
      });
      main.mMostrarModelGeneral();
    } else if (window == "Form3") {
      main.mMostrarSimulador();
    } else if (window == "FormVisitas") {
      // A run first, so that the plot shows the data file's means beside the typed ones.
      QTimer::singleShot(300, [&] {
        // The pointer is tested because the window may not have been made when the timer fires.
        if (FormVisitas* f = main.formVisitas()) {
          f->findChild<QLineEdit*>("txtNumCasos")->setText("200");
          f->findChild<QLineEdit*>("txtAbandonoFinal(2)")->setText("30");
          f->mSimularModeloMarginal();
        }
      });
      main.mMostrarEnsayoPorVisitas();
    } else {
      // Form1, and any name not listed above, ends here with a run of the main window itself.
      click(&main, "Command2");
    }
  });
  // 1500 ms falls after the two 300 ms steps above, so the active window is normally the one
  // chosen, not the main window beneath it.
  if (cli.isSet(menu)) {
    QTimer::singleShot(1500, [&] {
      QWidget* shown = QApplication::activeWindow();
      auto* bar = shown ? shown->findChild<QMenuBar*>() : nullptr;
      if (!bar) return;
      // Two designs of the window, saved from it, for the menu's recent list.
      for (const char* name : {"estudio-piloto.diseno", "modelo-general.diseno"}) {
        // At most one of the three casts matches. For another window, such as FormVisitas, no
        // design is saved and the menu just opens.
        if (auto* f = dynamic_cast<Form2*>(shown)) saveWindowDesign(f->controls(), dir.filePath(name));
        if (auto* f = dynamic_cast<Form1*>(shown)) saveWindowDesign(f->controls(), dir.filePath(name));
        if (auto* f = dynamic_cast<Form3*>(shown)) saveWindowDesign(f->controls(), dir.filePath(name));
      }
      auto* file = bar->findChild<QMenu*>("mnuArchivo");
      // popup() returns at once, unlike exec(), and the place is the lower left corner of the
      // menu's title, turned into screen coordinates.
      file->popup(bar->mapToGlobal(bar->actionGeometry(file->menuAction()).bottomLeft()));
    });
  }
  return QApplication::exec();
}
