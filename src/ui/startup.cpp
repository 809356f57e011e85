/*
 * Covers the program's start around the opening of the window system: options answered on the
 * console, Qt's messages held back, and Qt's own texts put into Spanish. Between
 * expectWindowSystem and windowSystemReady a fatal message ends the process with a plain
 * explanation, and the others wait to be replayed in their order. The two must be called in that
 * order, once each, since they share the saved handler and the list of held messages.
 */
#include "ui/startup.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/regional_settings.h"
#include "design/program_version.h"

namespace simensayo::ui {
namespace {

// Owns copies of the context's strings, because the pointers Qt hands to a handler need not
// outlive the call.
struct HeldMessage {
  QtMsgType type;
  QString text;
  int line;
  std::string file, function, category;  // what the message's context pointed into
};

QtMessageHandler previousHandler = nullptr;
std::vector<HeldMessage>& held() {
  static std::vector<HeldMessage> messages;
  return messages;
}

void holdOrEnd(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) {
    std::fputs(
        "simensayo: las ventanas necesitan una pantalla y no se puede abrir ninguna (DISPLAY, WAYLAND_DISPLAY); "
        "simensayo-lote hace lo mismo sin ventanas (simensayo-lote --help)\n",
        stderr);
    std::fflush(stderr);
    // Leaves without running destructors or exit handlers, with the half-started application still
    // in place; this also skips the flushing of streams, hence the explicit fflush. Messages held
    // so far are not printed.
    std::_Exit(1);
  }
  held().push_back({type, text, context.line, context.file ? context.file : "",
                    context.function ? context.function : "", context.category ? context.category : ""});
}

}  // namespace

// Returns the exit code when an option was answered, or -1 when the program should go on to its
// window. The first known option wins: "--version --help" prints only the version. Other arguments
// are passed over.
int answerCommandLine(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("simensayo %s\n", versionLine().c_str());
      // Output is buffered, so a failed write, to a full disk for instance, may show only at the
      // flush; the exit code then becomes 1.
      return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    }
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::printf(
          "Uso: simensayo [--version]\n\n"
          "Abre la ventana principal de SimEnsayo, que simula ensayos clínicos longitudinales.\n"
          "Necesita una pantalla; simensayo-lote hace lo mismo sin ventanas\n"
          "(simensayo-lote --help, man simensayo-lote).\n");
      return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    }
  }
  return -1;
}

void expectWindowSystem() { previousHandler = qInstallMessageHandler(holdOrEnd); }

void windowSystemReady() {
  // The former handler must be back before the replay: with holdOrEnd still installed, each
  // message would be appended to the very list being walked.
  qInstallMessageHandler(previousHandler);
  for (HeldMessage& m : held()) {
    // Empty strings become null again, as holdOrEnd turned null into empty. The context only
    // points into m, which outlives its use here.
    QMessageLogContext context(m.file.empty() ? nullptr : m.file.c_str(), m.line,
                               m.function.empty() ? nullptr : m.function.c_str(),
                               m.category.empty() ? nullptr : m.category.c_str());
    qt_message_output(m.type, context, m.text);
  }
  held().clear();
  // A locale whose decimal separator the files cannot carry is not taken.
  if (const LocaleSeparators locale = localeSeparators(); !locale.note.empty())
    std::fprintf(stderr, "simensayo: aviso: %s\n", toUtf8(locale.note).c_str());
}

bool loadQtSpanish(QCoreApplication& app) {
  auto* catalogue = new QTranslator(&app);
  // Tries the country's catalogue first, qtbase_es_ES, and then more general names such as
  // qtbase_es.
  if (!catalogue->load(QLocale(QLocale::Spanish, QLocale::Spain), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete catalogue;
    return false;
  }
  // The application owns the catalogue as its parent, so it stays alive while installed; Qt keeps
  // only a pointer to it.
  return QCoreApplication::installTranslator(catalogue);
}

}  // namespace simensayo::ui
