// Writes the parts of the manual page and the shell completion that come
// from the program's own tables (orders, options, each window's controls with
// their captions and defaults), so that they say what the program does.
//
//   simensayo_reference man TEMPLATE OUTPUT   fills @VERSION@, @ORDENES@,
//                                             @OPCIONES@, @CONTROLES@,
//                                             @FORMATOS@ and the dropout
//                                             mechanisms' @MECANISMOS@ and
//                                             @MECANISMOS_DEL_VALOR@
//   simensayo_reference bash OUTPUT           the bash completion

#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "batch/designs.h"
#include "batch/option_docs.h"
#include "batch/orders.h"
#include "common/data_format.h"
#include "design/control_captions.h"
#include "design/program_version.h"
#include "general_model/dropout_rule.h"

namespace simensayo {
namespace {

// Text as roff prints it: a backslash and a minus as themselves, no line
// taken for a request.
std::string roff(const std::string& text) {
  std::string out;
  // Each call starts as if at the head of a line, so a leading period or quote gets the zero-width
  // \& even where the caller has already written ".B " before it; there it prints nothing.
  bool lineStart = true;
  for (char c : text) {
    if (lineStart && (c == '.' || c == '\'')) out += "\\&";
    // One pass over the input, so the backslashes added here are not escaped again. Callers must
    // keep their own font switches such as \fI outside the call, since they would be printed as
    // text.
    if (c == '\\') out += "\\e";
    else if (c == '-') out += "\\-";
    else out += c;
    lineStart = c == '\n';
  }
  return out;
}

// Turns a text of several lines into one, so that optionsSection can add its list of orders and
// its full stop to the same sentence.
std::string joined(std::string s) {
  for (char& c : s)
    if (c == '\n') c = ' ';
  return s;
}

// The text printed after "NAME=" in the controls' section: the state as a number for check boxes
// and options, the default text for every other kind.
std::string defaultOf(const ControlSpec& c) {
  if (c.kind == ControlKind::CheckBox || c.kind == ControlKind::Option) return std::to_string(c.defaultState);
  return toUtf8(c.defaultText);
}

// The windows, each with every control it has, in the order of the orders.
std::vector<const WindowTable*> windows() {
  std::vector<const WindowTable*> out;
  for (const Order& o : orders()) {
    const WindowTable* t = &designTable(o.table());
    bool seen = false;
    // Several orders may share a window. Tables are compared by name, and the first order that
    // uses one fixes its place in the list.
    for (const WindowTable* w : out) seen = seen || TextView(w->name) == TextView(t->name);
    if (!seen) out.push_back(t);
  }
  return out;
}

std::string ordersOf(const WindowTable& window) {
  std::string s;
  for (const Order& o : orders())
    if (TextView(o.table().name) == TextView(window.name)) s += (s.empty() ? "" : ", ") + std::string(o.name);
  // The marginal orders come after the plain ones and carry the option that selects them, so an
  // order whose name is in both lists shows as "X, X --modelo marginal" when both use this window.
  for (const Order& o : marginalOrders())
    if (TextView(o.table().name) == TextView(window.name))
      s += (s.empty() ? "" : ", ") + std::string(o.name) + " --modelo marginal";
  return s;
}

// One .TP entry per order: the line after .TP is the tag, the next the description. The text
// passes through roff(), while the requests and the italic FICHERO are written raw so that they
// act as markup.
std::string ordersSection() {
  std::ostringstream out;
  for (const Order& o : orders()) {
    out << ".TP\n.B " << roff(o.name) << (o.runOnFiles ? " \\fIFICHERO\\fR ..." : "") << "\n"
        << roff(std::string(o.summary) + ". Parte de " + toUtf8(windowDescription(o.table().name)) + ".") << "\n";
  }
  return out.str();
}

std::string optionsSection() {
  std::ostringstream out;
  // The assignment of a control is no entry of optionDocs(), so its paragraph is written here,
  // ahead of the options.
  out << ".TP\n.I CONTROL\\fB=\\fITEXTO\n"
      << roff(
             "Pone TEXTO en el control de la ventana antes de ejecutar, después del diseño de "
             "--diseno; los elementos de una matriz se nombran NOMBRE(i), y la palabra se "
             "entrecomilla en la shell: 'txtVisita(1)=2'. Las casillas admiten 0, 1 o 2 (solo 1 "
             "cuenta como marcada); las opciones 0 o 1.")
      << "\n";
  for (const OptionDoc& o : optionDocs()) {
    out << ".TP\n.B " << roff(o.name);
    // An empty argument string, not a null pointer, marks an option that takes no value;
    // bashCompletion makes the same test.
    if (*o.argument) out << " \\fI" << roff(optionArgument(o)) << "\\fR";
    out << "\n" << roff(joined(optionText(o)));
    // Only an option with a takenBy lists its orders; one without it is printed with no list. The
    // full stop is added after the list, so "text (A, B)." stays one sentence.
    std::string only;
    for (const Order& order : orders())
      if (o.takenBy && takesOption(order, o)) only += (only.empty() ? "" : ", ") + std::string(order.name);
    if (!only.empty()) out << roff(" (" + only + ")");
    out << ".\n";
  }
  return out.str();
}

std::string controlsSection() {
  std::ostringstream out;
  // One .SS subsection per window, holding first the orders that use it and then one .TP entry per
  // control, tagged NAME=DEFAULT as it would be typed.
  for (const WindowTable* w : windows()) {
    out << ".SS " << roff(toUtf8(w->name) + ": " + toUtf8(windowDescription(w->name))) << "\n"
        << roff("Órdenes: " + ordersOf(*w) + ".") << "\n";
    for (const ControlSpec& c : w->controls) {
      std::string caption = toUtf8(controlCaption(w->name, c.name));
      if (c.kind == ControlKind::CheckBox) caption += " (casilla)";
      else if (c.kind == ControlKind::Option) caption += " (opción)";
      else if (c.kind == ControlKind::Output) caption += " (campo de salida: lo escribe la orden)";
      // Hidden controls are listed too, with a note, because an assignment can name a control that
      // the window does not show.
      if (!c.visible) caption += "; la ventana no lo muestra";
      out << ".TP\n.B " << roff(toUtf8(c.name) + "=" + defaultOf(c)) << "\n" << roff(caption) << "\n";
    }
  }
  return out.str();
}

// The data file's kinds as a sentence says them, the default first: "en
// texto o en CSV" (a kind's name is written small unless it is an acronym).
std::string dataFormatsText() {
  std::string out;
  const size_t n = std::size(kDataFormats);
  for (size_t i = 0; i < n; ++i) {
    std::string kind = kDataFormats[i].kind;
    // A lower-case second letter tells a word from an acronym: "Texto" becomes "texto", while
    // "CSV" stays, its second letter being a capital. Only ASCII letters are considered.
    if (kind.size() > 1 && kind[1] >= 'a' && kind[1] <= 'z' && kind[0] >= 'A' && kind[0] <= 'Z') kind[0] += 'a' - 'A';
    // The first test wins, so a single kind gives "en A"; three give "en A, en B o en C".
    out += (i == 0 ? "en " : i + 1 == n ? " o en " : ", en ") + kind;
  }
  return out;
}

// The dropout mechanisms, each with what it is called and what it depends on,
// the first the default: ".B optMecanismo(1)\n(MCAR, por omisión) no depende
// del valor;\n.B optMecanismo(2)\n(MAR) ... y\n...".
std::string mechanismsText() {
  std::string out;
  const size_t n = std::size(kDropoutMechanisms);
  for (size_t i = 0; i < n; ++i) {
    const DropoutMechanismName& m = kDropoutMechanisms[i];
    // The separator goes before each item but the first and ends in a newline, since the .B that
    // follows is a request only at the start of a line.
    if (i > 0) out += i + 1 == n ? " y\n" : ";\n";
    out += ".B " + roff(toUtf8(m.option)) + "\n" +
           roff(std::string("(") + m.abbreviation + (i == 0 ? ", por omisión) " : ") ") + m.dependsOn);
  }
  return out;
}

// Those that depend on a value (all but the first): "MAR y MNAR".
std::string valueMechanismsText() {
  std::string out;
  const size_t n = std::size(kDropoutMechanisms);
  // Starts at 1 to leave out the default. With four mechanisms the separators are none, ", " and "
  // y ", giving "B, C y D".
  for (size_t i = 1; i < n; ++i) {
    if (i > 1) out += i + 1 == n ? " y " : ", ";
    out += kDropoutMechanisms[i].abbreviation;
  }
  return roff(out);
}

// Every mark replaced; the template must have at least one.
std::string replaced(std::string text, const std::string& mark, const std::string& by) {
  size_t at = text.find(mark);
  if (at == std::string::npos) throw std::runtime_error("the template has no " + mark);
  // The search resumes after the inserted text, so a replacement that contains the mark is not
  // expanded again and the loop ends. REQUIRES: a mark that is not empty, as an empty one matches
  // everywhere.
  for (; at != std::string::npos; at = text.find(mark, at + by.size())) text.replace(at, mark.size(), by);
  return text;
}

// Bash words, single-quoted.
std::string quotedWords(const std::vector<std::string>& words) {
  std::string s;
  // REQUIRES: words without a single quote, because nothing is escaped and a quote would end the
  // bash word early.
  for (const std::string& w : words) s += (s.empty() ? "'" : " '") + w + "'";
  return s;
}

std::string bashCompletion() {
  std::ostringstream out;
  std::vector<std::string> orderNames, options, valued;
  std::string listed;  // the options whose argument is one of a list, with its words
  // Each option with a list of values becomes an arm of the script's "case $prev", which offers
  // those words and returns before orders or controls are considered.
  for (const OptionDoc& o : optionDocs()) {
    if (!o.values) continue;
    std::string words;
    for (const std::string& w : o.values()) words += (words.empty() ? "" : " ") + w;
    listed += "    " + std::string(o.name) + ") COMPREPLY=($(compgen -W '" + words + "' -- \"$cur\")); return ;;\n";
  }
  for (const Order& o : orders()) orderNames.push_back(o.name);
  for (const OptionDoc& o : optionDocs()) {
    options.push_back(o.name);
    // Options followed by a value. The script must step over that value when it looks for the
    // order, or it would take the value for the order's name.
    if (*o.argument) valued.push_back(o.name);
  }
  out << "# bash completion for simensayo-lote: its orders, options and each window's\n"
         "# controls, made by the build from the program's own tables.\n\n";
  // The first bash function prints the control names of the order in $1, one per line; the second
  // reads them back in its "while read" loop. The labels written here must therefore match the key
  // built there.
  out << "_simensayo_lote_controls() {\n  case $1 in\n";
  // An order's controls; the trial by visits' studies (--modelo marginal)
  // as "marginal:ORDER".
  auto controls = [&](const Order& o, const std::string& label) {
    std::vector<std::string> names;
    // The "=" is part of each candidate, and the script asks for no space after it, so the user
    // goes straight on to type the value.
    for (const ControlSpec& c : o.table().controls) names.push_back(toUtf8(c.name) + "=");
    out << "    " << label << ") printf '%s\\n' " << quotedWords(names) << " ;;\n";
  };
  for (const Order& o : orders()) controls(o, o.name);
  for (const Order& o : marginalOrders()) controls(o, std::string("marginal:") + o.name);
  out << "  esac\n}\n\n";
  // The script first looks for --modelo, keeping its value only if it is "marginal", then takes as
  // the order the first word that is neither an option, an option's value nor an assignment. With
  // order X the key is "marginal:X" or plain "X". Until an order is found, it offers orders and
  // options.
  out << "_simensayo_lote() {\n"
         "  local cur prev words cword\n"
         "  if declare -F _get_comp_words_by_ref >/dev/null; then\n"
         "    _get_comp_words_by_ref -n '=:(' cur prev words cword\n"
         "  else\n"
         "    words=(\"${COMP_WORDS[@]}\") cword=$COMP_CWORD\n"
         "    cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
         "  fi\n"
         "  local orders=("
      << quotedWords(orderNames)
      << ")\n"
         "  local options=("
      << quotedWords(options)
      << ")\n"
         "  local order= model= i\n"
         "  for ((i = 1; i < cword; i++)); do\n"
         "    [[ ${words[i]} == --modelo ]] && model=${words[i+1]}\n"
         "  done\n"
         "  [[ $model == marginal ]] || model=\n"
         "  for ((i = 1; i < cword; i++)); do\n"
         "    case ${words[i]} in\n"
         "      "
      <<
      [&] {
        // Joined as a case pattern, "--a|--b", whose arm advances i once more to skip the value.
        std::string s;
        for (const std::string& v : valued) s += (s.empty() ? "" : "|") + v;
        return s;
      }()
      << ") ((i++)) ;;\n"
         "      -*|*=*) ;;\n"
         "      *) order=${words[i]}; break ;;\n"
         "    esac\n"
         "  done\n"
         "  case $prev in\n"
      << listed
      << "    --diseno|--guardar-diseno) COMPREPLY=($(compgen -f -- \"$cur\")); compopt -o filenames 2>/dev/null; "
         "return ;;\n"
         "    --semilla|--replicas) return ;;\n"
         "  esac\n"
         "  if [[ -z $order ]]; then\n"
         "    COMPREPLY=($(compgen -W \"${orders[*]} ${options[*]}\" -- \"$cur\"))\n"
         "    return\n"
         "  fi\n"
         "  if [[ $cur == -* ]]; then\n"
         "    COMPREPLY=($(compgen -W \"${options[*]}\" -- \"$cur\"))\n"
         "    return\n"
         "  fi\n"
         "  # Control names; those of an array element carry brackets, which the\n"
         "  # shell wants escaped or quoted.\n"
         "  local typed=${cur#[\\'\\\"]} name\n"
         "  typed=${typed//\\\\/}\n"
         "  COMPREPLY=()\n"
         "  while IFS= read -r name; do\n"
         "    [[ $name == \"$typed\"* ]] || continue\n"
         "    if [[ $cur == [\\'\\\"]* ]]; then COMPREPLY+=(\"$name\")\n"
         "    else name=${name//(/\\\\(}; COMPREPLY+=(\"${name//)/\\\\)}\"); fi\n"
         "  done < <(_simensayo_lote_controls \"${model:+$model:}$order\")\n"
         "  if ((${#COMPREPLY[@]})); then\n"
         "    compopt -o nospace 2>/dev/null\n"
         "  elif [[ $order == resumen-potencia ]]; then\n"
         "    COMPREPLY=($(compgen -f -- \"$cur\")); compopt -o filenames 2>/dev/null\n"
         "  fi\n"
         "}\n"
         "complete -F _simensayo_lote simensayo-lote\n";
  return out.str();
}

}  // namespace
}  // namespace simensayo

// Exit status: 0 when the output is written, 1 when reading, filling or writing fails, 2 for a
// wrong command line. The whole text is built before the output is opened, so a template that
// lacks a mark leaves an existing output untouched.
int main(int argc, char** argv) {
  using namespace simensayo;
  const std::string what = argc > 1 ? argv[1] : "";
  try {
    std::string text;
    const char* output = nullptr;
    if (what == "man" && argc == 4) {
      // Read in binary, so line ends arrive as they are; the marks that include "\n" match only
      // where a bare line feed follows them.
      std::ifstream in(argv[2], std::ios::binary);
      if (!in) throw std::runtime_error(std::string("cannot read ") + argv[2]);
      std::stringstream s;
      s << in.rdbuf();
      text = replaced(s.str(), "@VERSION@", programVersion());
      // The section marks take their newline with them, because the sections end in one of their
      // own; otherwise a blank line would remain.
      text = replaced(text, "@ORDENES@\n", ordersSection());
      text = replaced(text, "@OPCIONES@\n", optionsSection());
      text = replaced(text, "@CONTROLES@\n", controlsSection());
      text = replaced(text, "@FORMATOS@", roff(dataFormatsText()));
      // Not a prefix match of @MECANISMOS_DEL_VALOR@: the closing @ differs, so the two
      // replacements could run in either order.
      text = replaced(text, "@MECANISMOS@", mechanismsText());
      text = replaced(text, "@MECANISMOS_DEL_VALOR@", valueMechanismsText());
      output = argv[3];
    } else if (what == "bash" && argc == 3) {
      text = bashCompletion();
      output = argv[2];
    } else {
      std::cerr << "usage: simensayo_reference man TEMPLATE OUTPUT | bash OUTPUT\n";
      return 2;
    }
    std::ofstream out(output, std::ios::binary);
    out << text;
    // Closed before the test because buffered text may reach the disk only now; a failure to open,
    // write or flush all shows in the stream's state.
    out.close();
    if (!out) throw std::runtime_error(std::string("cannot write ") + output);
  } catch (const std::exception& e) {
    std::cerr << "simensayo_reference: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
