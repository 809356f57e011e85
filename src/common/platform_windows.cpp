#ifdef _WIN32

#include <windows.h>
// After windows.h:
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <algorithm>
#include <csignal>
#include <cstdio>

#include "common/interruption.h"
#include "common/output_file.h"
#include "common/platform.h"
#include "common/regional_settings.h"

namespace simensayo {
namespace {

std::wstring wide(TextView text) { return std::wstring(text.begin(), text.end()); }

std::string utf8(const wchar_t* text) {
  const std::u16string_view view(reinterpret_cast<const char16_t*>(text), std::wcslen(text));
  return toUtf8(Text(view));
}

// Ctrl-C and Ctrl-Break set the flag, as SIGINT does on Linux; a second one
// cuts the files being written back to their whole lines and records and
// leaves the rest to the system, which ends the program at once. Closing the
// console, logging off or shutting down asks as SIGTERM does, and the
// handler waits for the run to close its files (the system allows a few
// seconds).
BOOL WINAPI onConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      if (interruptionCause() != 0) {
        endOutputsAtOnce();
        return FALSE;
      }
      requestInterruption(SIGINT);
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      requestInterruption(SIGTERM);
      Sleep(4000);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

std::vector<std::string> programWords(int, char**) {
  int count = 0;
  wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> out;
  if (!words) return out;
  for (int i = 1; i < count; ++i) out.push_back(utf8(words[i]));
  LocalFree(words);
  return out;
}

void prepareProcess() {
  SetConsoleCtrlHandler(onConsoleEvent, TRUE);
  // The console shows the UTF-8 the program writes. stdout and stderr carry
  // the bytes as written, as on Linux: the lines a script reads end in LF,
  // the files' lines in CR LF whatever the system.
  SetConsoleOutputCP(CP_UTF8);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  // A closed pipe fails the write (EPIPE) without a signal on Windows.
}

std::filesystem::path systemPath(std::string_view bytes) { return systemPath(fromUtf8(bytes)); }

std::filesystem::path systemPath(TextView name) { return std::filesystem::path(wide(name)); }

bool mayWrite(const std::filesystem::path& file, bool exists) {
  // The folder's own rights are what a new file needs; _waccess cannot say
  // more of a folder than that it exists.
  return ::_waccess(file.c_str(), exists ? 2 : 0) == 0;
}

LocaleSeparators localeSeparators() {
  // The user's regional settings (Control Panel, Region); the comma of the
  // windows' own texts where they cannot be read.
  wchar_t decimal[8] = {}, group[8] = {};
  const int d = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, decimal, 8);
  const int g = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_STHOUSAND, group, 8);
  if (d <= 1) return {RegionalSettings::withDecimal(u','), {}};
  auto text = [](const wchar_t* w, int n) { return Text(w, w + std::max(n - 1, 0)); };
  return separatorsOfLocale(text(decimal, d), text(group, g));
}

}  // namespace simensayo

#endif
