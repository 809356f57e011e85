/*
 * Turns a window's controls and a run's options into a text file and back. designText writes a
 * header line, the options that are set and one CONTROL=TEXT line per control; readDesign checks
 * the header, starts from the table's defaults and applies the lines in order through
 * assignControl. The two sides share one quoting convention: what needsQuotes and quotedText
 * produce, unquoted must undo, so a change to one needs the other. Problems while reading are
 * thrown as DesignError with the line they belong to, or 0 when they concern the whole file.
 */
#include "design/design_file.h"

#include <fstream>
#include <map>
#include <vector>

#include "common/platform.h"
#include "design/control_assignment.h"
#include "design/control_captions.h"
#include "design/program_version.h"

namespace simensayo {
namespace {

// First word of the header. Together with kDesignWord it is what tells a design from any other
// file, so changing either makes existing designs unreadable.
constexpr std::string_view kProgram = "SimEnsayo";
constexpr std::string_view kDesignWord = "diseño";
// The UTF-8 byte order mark that some editors put at the start of a file. Left in place it would
// stick to the first header word, which would then not match.
constexpr std::string_view kBom = "\xEF\xBB\xBF";
// A design is a few kilobytes; anything far larger is some other file.
constexpr std::streamsize kLargestDesign = 1 << 20;

bool isKeptByte(char16_t c) { return c >= 0xDC80 && c <= 0xDCFF; }
bool isSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Whether the text cannot stand on its line as it is.
bool needsQuotes(TextView text) {
  // "NAME=" with nothing after it already reads back as an empty text.
  if (text.empty()) return false;
  // A leading quote would make the reader take the value for a quoted one. A backslash alone needs
  // nothing, since escapes are only read between quotes: C:\datos is written as it is.
  if (text.front() == u'"' || text.front() == u' ' || text.back() == u' ') return true;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    // A line feed would end the line early and a final CR would be cut off with the line end.
    if (c < 0x20 || c == 0x7F) return true;
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      ++i;  // a pair: an ordinary character
      continue;
    }
    if (isSurrogate(c)) return true;
  }
  return false;
}

// Writes the lowest digits * 4 bits, highest digit first, padded with zeros: value 9 with two
// digits gives "09".
void appendHex(std::string& out, unsigned value, int digits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (int d = digits - 1; d >= 0; --d) out.push_back(kDigits[(value >> (4 * d)) & 0xF]);
}

// Text between escapes is converted in whole runs, not character by character, so surrogate pairs
// reach toUtf8 together. For a"b the run a is flushed, \" is added, and the closing flush adds b,
// giving "a\"b".
std::string quotedText(TextView text) {
  std::string out = "\"";
  // Start of the run not yet written; everything before it is already in out.
  size_t plainFrom = 0;
  auto flushPlain = [&](size_t to) {
    if (to > plainFrom) out += toUtf8(text.substr(plainFrom, to - plainFrom));
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // Steps over the second half, leaving the pair inside the current run.
      ++i;
      continue;
    }
    std::string escape;
    if (c == u'\\') escape = "\\\\";
    else if (c == u'"') escape = "\\\"";
    else if (c == u'\n') escape = "\\n";
    else if (c == u'\r') escape = "\\r";
    else if (c == u'\t') escape = "\\t";
    else if (c < 0x20 || c == 0x7F) escape = "\\x", appendHex(escape, c, 2);
    else if (isKeptByte(c)) escape = "\\x", appendHex(escape, c - 0xDC00, 2);
    else if (isSurrogate(c)) escape = "\\u", appendHex(escape, c, 4);
    else continue;
    flushPlain(i);
    out += escape;
    plainFrom = i + 1;
  }
  flushPlain(text.size());
  out += '"';
  return out;
}

// Accepts lower case too, for designs edited by hand; appendHex writes upper case.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The text of a quoted value; throws with the line's number.
Text unquoted(std::string_view value, int line) {
  // Builds the error and leaves the throw to the caller, so each failure path visibly ends at its
  // own throw.
  auto bad = [&](const std::string& why) -> DesignError {
    return DesignError(line, "texto entre comillas mal formado: " + why);
  };
  // The caller guarantees the opening quote. The length test refuses a lone quote, which would
  // otherwise serve as both opening and closing one. A blank after the closing quote is refused as
  // well, because the value arrives untrimmed.
  if (value.size() < 2 || value.back() != '"') throw bad("falta la comilla final");
  const std::string_view inner = value.substr(1, value.size() - 2);
  Text out;
  size_t plainFrom = 0;
  for (size_t i = 0; i < inner.size(); ++i) {
    // Scanning bytes is enough: in UTF-8 every byte of a multibyte character is 80 or above, so
    // none can be mistaken for a quote or a backslash.
    if (inner[i] == '"') throw bad("una comilla dentro del texto se escribe \\\"");
    if (inner[i] != '\\') continue;
    out += fromUtf8(inner.substr(plainFrom, i - plainFrom));
    if (i + 1 >= inner.size()) throw bad("'\\' al final");
    const char e = inner[++i];
    if (e == '\\') out += u'\\';
    else if (e == '"') out += u'"';
    else if (e == 'n') out += u'\n';
    else if (e == 'r') out += u'\r';
    else if (e == 't') out += u'\t';
    else if (e == 'x' || e == 'u') {
      const int digits = e == 'x' ? 2 : 4;
      unsigned v = 0;
      for (int d = 0; d < digits; ++d) {
        // The bound is tested before the index moves, so an escape cut short by the end of the
        // text gives -1 and not a read past it.
        const int h = i + 1 < inner.size() ? hexValue(inner[++i]) : -1;
        if (h < 0) throw bad(std::string("\\") + e + " necesita " + std::to_string(digits) + " cifras hexadecimales");
        v = v * 16 + static_cast<unsigned>(h);
      }
      // \xNN from 80 on is a byte that is not UTF-8, kept as fromUtf8 keeps it.
      out += static_cast<char16_t>(e == 'x' && v >= 0x80 ? 0xDC00 + v : v);
    } else {
      throw bad(std::string("secuencia desconocida '\\") + e + "'");
    }
    // i stands on the last character of the escape, whatever its length, so the next run starts
    // right after it.
    plainFrom = i + 1;
  }
  out += fromUtf8(inner.substr(plainFrom));
  return out;
}

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  // Still a view of the caller's bytes; nothing is copied.
  return s;
}

// The lines of the file without their ends (LF or CR LF).
std::vector<std::string_view> splitLines(std::string_view bytes) {
  // The views point into bytes, which must outlive them. Empty lines keep their place, because
  // readDesign derives line numbers from the position. A final line feed adds no extra line, and
  // empty input gives no lines at all.
  std::vector<std::string_view> lines;
  while (!bytes.empty()) {
    const size_t lf = bytes.find('\n');
    // On a last line without a line feed, lf is npos and substr takes all that remains.
    std::string_view line = bytes.substr(0, lf);
    // A file whose line ends were converted twice ends them in CR CR LF: a
    // text's own CR is always written as \r between quotes.
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (lf == std::string_view::npos) break;
    bytes.remove_prefix(lf + 1);
  }
  return lines;
}

// The words of a header line, blanks apart.
std::vector<std::string_view> headerWords(std::string_view line) {
  std::vector<std::string_view> words;
  while (!line.empty()) {
    const size_t blank = line.find(' ');
    // A blank at the front means a run of blanks or a leading one; it is skipped without producing
    // an empty word.
    if (blank != 0) words.push_back(line.substr(0, blank));
    if (blank == std::string_view::npos) break;
    line.remove_prefix(blank + 1);
  }
  return words;
}

// "SimEnsayo VERSION diseño WINDOW": the window, or empty.
std::string headerWindow(std::string_view line) {
  const std::vector<std::string_view> words = headerWords(line);
  // The design word is counted from the end, so a version of several words is still recognised.
  // The minimum of four also guarantees that word 1, the version, exists for whoever gets a
  // non-empty result.
  if (words.size() < 4 || words.front() != kProgram || words[words.size() - 2] != kDesignWord) return {};
  return std::string(words.back());
}

// Reads one "--name=value" word into options and throws DesignError for an unknown name or a value
// its parser refuses. Repetitions are caught earlier, by readDesign.
void readOption(std::string_view word, int line, RunOptions& options) {
  const size_t eq = word.find('=');
  const std::string_view name = word.substr(0, eq);
  const std::string_view value = eq == std::string_view::npos ? std::string_view() : word.substr(eq + 1);
  // The parsers return either a value or a string with the complaint. The value type is taken from
  // the optional being filled, so a parser paired with the wrong field does not compile.
  auto take = [&](auto parsed, auto& into) {
    using Value = std::decay_t<decltype(*into)>;
    if (auto* message = std::get_if<std::string>(&parsed)) throw DesignError(line, *message);
    into = std::get<Value>(parsed);
  };
  // This option has no value: "--sin-datos=1" matches no branch and ends in the error at the
  // bottom.
  if (name == "--sin-datos" && eq == std::string_view::npos) {
    options.withoutData = true;
  } else if (name == "--semilla") {
    take(parseSeed(value), options.seed);
  } else if (name == "--decimal") {
    take(parseDecimal(value), options.decimal);
  } else if (name == "--replicas") {
    take(parseReplicaRange(value), options.replicas);
  } else if (name == "--formato") {
    take(parseFormat(value), options.format);
  } else if (name == "--lectura") {
    const auto reading = parseNumberReading(value);
    if (auto* message = std::get_if<std::string>(&reading)) throw DesignError(line, *message);
    options.pointReading = true;
  } else {
    throw DesignError(line, "opción que un diseño no admite: '" + std::string(word) +
                                "' (admite --semilla, --decimal, --replicas, --formato, --lectura y --sin-datos)");
  }
}

// The right-hand side of a control's line, in the form readDesign accepts: a bare digit for boxes
// and options, otherwise the text, quoted only if it must be.
std::string stateOrText(const WindowState& w, const ControlSpec& c) {
  if (c.kind == ControlKind::CheckBox || c.kind == ControlKind::Option) return std::to_string(w.state(c.name));
  const Text& text = w.text(c.name);
  return needsQuotes(text) ? quotedText(text) : toUtf8(text);
}

}  // namespace

// Makes a message fit for display when it quotes bytes of the file: control bytes appear as \xNN
// (a tab as \x09), while bytes from 80 on pass through, so UTF-8 letters stay intact.
std::string DesignError::shown(const std::string& message) {
  std::string out;
  for (const char c : message) {
    // Where char is signed, the bytes of an accented letter would be negative and fail the
    // comparison with 0x20.
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b != 0x7F) {
      out += c;
      continue;
    }
    out += "\\x";
    appendHex(out, b, 2);
  }
  return out;
}

// Looks at the first line only and returns empty for anything that is not a design, without
// throwing. Neither the version nor the existence of the window is checked, so a caller can use it
// to choose the table for readDesign.
std::string designWindow(std::string_view bytes) {
  if (bytes.substr(0, kBom.size()) == kBom) bytes.remove_prefix(kBom.size());
  std::string_view first = bytes.substr(0, bytes.find('\n'));
  while (!first.empty() && first.back() == '\r') first.remove_suffix(1);
  return headerWindow(first);
}

Design readDesign(std::string_view bytes, const WindowTable& table) {
  // The views made below point into bytes, so the mark has to go before the lines are split.
  if (bytes.substr(0, kBom.size()) == kBom) bytes.remove_prefix(kBom.size());
  const std::vector<std::string_view> lines = splitLines(bytes);
  const std::string window = lines.empty() ? std::string() : headerWindow(lines.front());
  if (window.empty())
    throw DesignError(1,
                      "no es un diseño de SimEnsayo: la primera línea debe ser \"SimEnsayo VERSIÓN diseño VENTANA\"");
  const std::string expected = toUtf8(table.name);
  if (window != expected)
    throw DesignError(1, "es un diseño de " + toUtf8(windowDescription(fromUtf8(window))) + " (" + window +
                             "), no de " + toUtf8(windowDescription(table.name)) + " (" + expected + ")");
  // Indexing word 1 is valid only because headerWindow returned a window, which needs at least
  // four words; keep this after the check for an empty window.
  if (std::string problem = laterVersionProblem(headerWords(lines.front())[1]); !problem.empty())
    throw DesignError(1, "este diseño " + problem);

  // Controls the file does not mention keep their default. The design is local, so an error on a
  // later line discards everything applied so far.
  Design design{WindowState(table), {}};
  std::map<std::string, int, std::less<>> seen;  // control or option -> its line
  std::map<Text, int, std::less<>> chosen;       // option group -> the line that chose one of it
  std::map<Text, int, std::less<>> groupLine;    // option group -> its last line
  for (size_t i = 1; i < lines.size(); ++i) {
    // Index 1 is the second line of the file, as an editor counts it.
    const int line = static_cast<int>(i) + 1;
    const std::string_view trimmed = trimBlanks(lines[i]);
    if (trimmed.empty() || trimmed.front() == '#') continue;
    // The first "=" divides the line, so a text may contain more of them. Blanks around the name
    // are dropped, but those of the text are kept: "txtPath= a" sets " a".
    const size_t eq = lines[i].find('=');
    const std::string_view name = trimBlanks(lines[i].substr(0, eq));
    // Noted before the name is checked. Without an "=" the whole line is the name, so a repeated
    // --sin-datos is caught here too.
    if (auto [it, fresh] = seen.emplace(std::string(name), line); !fresh)
      throw DesignError(line, "'" + std::string(name) + "' ya tiene valor en la línea " + std::to_string(it->second));
    if (name.substr(0, 2) == "--") {
      readOption(trimmed, line, design.options);
      continue;
    }
    // Comes after the options, since --sin-datos is valid without an "=".
    if (eq == std::string_view::npos || name.empty())
      throw DesignError(line, "se espera CONTROL=TEXTO, no '" + std::string(trimmed) + "'");
    const std::string_view value = lines[i].substr(eq + 1);
    const Text text = !value.empty() && value.front() == '"' ? unquoted(value, line) : fromUtf8(value);
    if (std::string problem = assignControl(design.window, fromUtf8(name), text); !problem.empty())
      throw DesignError(line, problem);
    // Options of a group choose one at a time: a second chosen would leave
    // only the later, and a group left with none would run the first.
    if (const ControlSpec* c = design.window.find(fromUtf8(name)); c && c->kind == ControlKind::Option) {
      const Text group(optionGroup(c->name));
      // Overwritten by each later option of the group, so the check after the loop can point to
      // the last line that touched it.
      groupLine[group] = line;
      // A 0 chooses nothing. Only lines with 1 count as a choice, so the table's default and a
      // single chosen option do not clash.
      if (design.window.state(c->name) != 1) continue;
      if (auto [it, fresh] = chosen.emplace(group, line); !fresh)
        throw DesignError(line, "las opciones de " + toUtf8(group) + " eligen dos a la vez (también la línea " +
                                    std::to_string(it->second) + "): solo una de un grupo vale 1");
    }
  }
  // Can only be checked once all lines are applied, because a group may pass through a state with
  // nothing selected: a 0 for the default option may come before the 1 for another. Groups the
  // file does not mention are left out; they still have their defaults.
  for (const auto& [group, line] : groupLine) {
    bool any = false, anyByDefault = false;
    for (const ControlSpec& c : table.controls) {
      if (c.kind != ControlKind::Option || optionGroup(c.name) != group) continue;
      any = any || design.window.state(c.name) == 1;
      anyByDefault = anyByDefault || c.defaultState == 1;
    }
    // A group whose table selects nothing by default may stay that way.
    if (!any && anyByDefault)
      throw DesignError(line, "ninguna opción de " + toUtf8(group) + " vale 1: una de un grupo debe valer 1");
  }
  return design;
}

Design loadDesign(const std::string& path, const WindowTable& table) {
  // Binary mode, so that the bytes arrive unchanged on every platform and splitLines alone deals
  // with line ends.
  std::ifstream in(systemPath(path), std::ios::binary);
  if (!in) throw DesignError(0, "no se puede abrir el diseño '" + toUtf8(fromUtf8(path)) + "'");
  // One byte more than the limit: a file of exactly 1048576 bytes is accepted, and getting 1048577
  // proves there is more without reading the rest.
  std::string bytes(static_cast<size_t>(kLargestDesign) + 1, '\0');
  in.read(bytes.data(), kLargestDesign + 1);
  // A file shorter than the buffer sets eof and fail, which is the normal case here; only bad
  // means that reading itself failed.
  if (in.bad()) throw DesignError(0, "no se puede leer el diseño '" + toUtf8(fromUtf8(path)) + "'");
  bytes.resize(static_cast<size_t>(in.gcount()));
  if (static_cast<std::streamsize>(bytes.size()) > kLargestDesign) {
    // Say what the first line says, which tells a data file from a design.
    if (designWindow(bytes).empty()) readDesign(bytes.substr(0, bytes.find('\n')), table);
    // Reached only with a valid header: for any other first line the readDesign call above has
    // already thrown its own message.
    throw DesignError(0, "'" + toUtf8(fromUtf8(path)) + "' es demasiado grande para ser un diseño (más de 1 MiB)");
  }
  return readDesign(bytes, table);
}

// Composes the whole file in memory. Its output has to pass readDesign for the same window, so
// header, option names and quoting must change together with the reading side.
std::string designText(const WindowState& window, const RunOptions& options, std::string_view origin) {
  const TextView name = window.table().name;
  std::string out;
  auto line = [&](std::string_view text) {
    out += text;
    out += "\r\n";
  };
  // The four parts headerWindow looks for, in its order and parted by single blanks.
  line(std::string(kProgram) + " " + versionText() + " " + std::string(kDesignWord) + " " + toUtf8(name));
  line("# Diseño de " + toUtf8(windowDescription(name)) +
       (origin.empty() ? std::string(".") : ", escrito por " + std::string(origin) + "."));
  line("# Una línea CONTROL=TEXTO por control, con los nombres y los textos de simensayo-lote:");
  line("# el texto llega hasta el final de la línea tal como está. Las casillas valen 0, 1 o 2");
  line("# (solo 1 cuenta como marcada); de las opciones de un grupo, la elegida vale 1.");
  line("# Las líneas que empiezan por # son comentarios. Se usa con");
  line("#   simensayo-lote ORDEN --diseno FICHERO [CONTROL=TEXTO ...]");
  line("# y las asignaciones de la línea de órdenes se aplican después del diseño.");
  // Without a seed a comment takes the line's place, which the reader skips, so options.seed stays
  // unset on reading too.
  if (options.seed) line("--semilla=" + std::to_string(*options.seed));
  else line("# Sin --semilla: cada ejecución de este diseño da ficheros distintos.");
  if (options.decimal) line(std::string("--decimal=") + (*options.decimal == u',' ? "," : "."));
  if (options.replicas)
    line("--replicas=" + std::to_string(options.replicas->first) + "-" + std::to_string(options.replicas->second));
  if (options.format) line(std::string("--formato=") + dataFormatName(*options.format).word);
  if (options.withoutData) line("--sin-datos");
  if (options.pointReading) line("--lectura=punto");
  for (const ControlSpec& c : window.table().controls) {
    // These fields show what a command derived and are not input, so they are left out and keep
    // their default when the design is read.
    if (c.kind == ControlKind::Output) continue;
    const Text caption = controlCaption(name, c.name);
    // Goes on a line of its own above the control; after the text it would be read as part of the
    // text.
    if (!caption.empty()) line("# " + toUtf8(caption));
    // Written even when it equals the default, so the design does not depend on the table's
    // defaults at the time it is read. Options of a group appear with their zeros, and the chosen
    // one's 1 satisfies the group check.
    line(toUtf8(c.name) + "=" + stateOrText(window, c));
  }
  return out;
}

void saveDesign(FileSystem& files, TextView path, const WindowState& window, const RunOptions& options,
                std::string_view origin) {
  // The text is complete before the call begins, so a failure while composing it happens before
  // the file is touched.
  writeWholeFile(files, path, {}, designText(window, options, origin));
}

// Adds to the full name and keeps its extension: datos.txt gives datos.txt.diseno, so outputs that
// differ only in extension get separate designs.
Text designPathBeside(TextView output) { return Text(output) + u".diseno"; }

}  // namespace simensayo
