/*
 * Holds the table of options and prints the general help and each order's help from it. Each entry
 * carries its own rules as function pointers: which orders take it, which words its argument
 * accepts and, for one built from a table, its text. The printing functions ask optionArgument,
 * optionText and takesOption rather than reading those pointers, so a null one falls back in a
 * single place. printWrapped then reflows the text into columns.
 */
#include "batch/option_docs.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "common/data_format.h"
#include "common/window_state.h"
#include "design/control_captions.h"
#include "general_model/dropout_rule.h"

namespace simensayo {
// Joins the accepted words with bars, so --modelo shows "general|marginal" and its placeholder
// "MODELO" is not used.
std::string optionArgument(const OptionDoc& option) {
  if (!option.values) return option.argument;
  std::string words;
  for (const std::string& w : option.values()) words += (words.empty() ? "" : "|") + w;
  return words;
}

namespace {

bool writesReplicates(const Order& o) { return o.writesReplicates; }
// Both conditions count: tamano-muestral runs with options but writes no replicates, so
// --sin-datos is not offered there.
bool takesOptions(const Order& o) { return o.runWithOptions != nullptr && o.writesReplicates; }
bool takesSummaryCsv(const Order& o) {
  // The string_view makes == compare characters; two const char pointers would compare addresses.
  const std::string_view name = o.name;
  return name == "potencia" || name == "resumen-potencia" || name == "tamano-muestral";
}

std::vector<std::string> formatWords() {
  std::vector<std::string> words;
  for (const DataFormatName& f : kDataFormats) words.emplace_back(f.word);
  return words;
}
// "texto (por omisión) o csv": every data format's word, the default marked.
std::string formatText() {
  // The first entry of kDataFormats is the one marked as default, so the order of that table
  // matters. Three words x, y and z would give "x (por omisión), y o z"; two give "x (por omisión)
  // o y".
  std::string text = "fichero de datos en ";
  const size_t n = std::size(kDataFormats);
  for (size_t i = 0; i < n; ++i) {
    if (i > 0) text += i + 1 == n ? " o " : ", ";
    text += kDataFormats[i].word;
    if (i == 0) text += " (por omisión)";
  }
  return text;
}
std::vector<std::string> decimalWords() { return {",", "."}; }
std::vector<std::string> modelWords() { return {"general", "marginal"}; }
std::vector<std::string> readingWords() { return {"punto"}; }

// The entries are filled by position: takenBy, values, describe after the text. An option that
// every order takes but that has fixed words, such as --decimal, needs the explicit nullptr to
// reach values. The text of --formato is empty because formatText replaces it. Help prints the
// options in this order, and the line breaks inside the texts are lost when printWrapped reflows
// them.
const OptionDoc kOptions[] = {
    {"--semilla", "N",
     "mismos N y textos, mismos ficheros byte a byte. Sin ella cada ejecución es\n"
     "distinta; potencia elige entonces una semilla al azar, la dice en stderr y la\n"
     "guarda en el diseño junto al fichero de resultados"},
    {"--replicas", "A-B",
     "solo las réplicas A a B (con --semilla y chkEfectosIndependientes=1): los\n"
     "trozos de un estudio",
     &writesReplicates},
    {"--formato", "FORMATO", "", &writesReplicates, &formatWords, &formatText},
    {"--decimal", ",|.",
     "separador decimal de los números que se escriben (el de miles es el otro);\n"
     "por omisión, el de la configuración regional del usuario (LC_NUMERIC). No\n"
     "es el de los textos que se leen: casi todos los campos se leen con coma\n"
     "decimal y los recuentos con punto decimal (solo los pocos de lectura\n"
     "regional siguen --decimal)",
     nullptr, &decimalWords},
    {"--lectura", "punto",
     "lee todos los números de los textos como los escribe un programa: punto\n"
     "decimal, sin separador de miles, con exponente si hace falta (8.34, -0.5,\n"
     "1e-3); los recuentos, enteros. Otro texto (8,34, 1.000,5, abc) es un error de\n"
     "uso (salida 2) que nombra el campo, antes de tocar ningún fichero. Los textos\n"
     "por omisión se muestran con punto, y el diseño guardado lo recuerda. Para\n"
     "guiones y programas que llaman a simensayo-lote",
     nullptr, &readingWords},
    {"--estricto", "",
     "un campo que se lee como otra cosa (véanse los avisos) es un error de uso\n"
     "(salida 2) y no se ejecuta nada"},
    {"--sin-datos", "", "ajusta las réplicas sin escribir el fichero de datos", &takesOptions},
    {"--resumen-csv", "FICHERO", "el resumen de la potencia también como CSV en FICHERO", &takesSummaryCsv},
    {"--modelo", "MODELO",
     "el diseño del estudio: general (la ventana del modelo general, Form2; por\n"
     "omisión) o marginal (el ensayo por visitas, FormVisitas: medias por visita,\n"
     "desviaciones, correlación y abandono, y txtVisitaPrincipal). Sin ella, el de\n"
     "la ventana que nombra la primera línea de --diseno",
     &takesSummaryCsv, &modelWords},
    {"--diseno", "FICHERO",
     "lee un diseño (controles, semilla y opciones) antes de las asignaciones\n"
     "CONTROL=TEXTO y de las demás opciones, que mandan sobre él"},
    {"--guardar-diseno", "FICHERO", "escribe el diseño que usa la ejecución (con --controles, sin ejecutar)"},
    {"--controles", "", "muestra los controles de la ventana con sus textos y no ejecuta"},
    {"--help", "", "esta ayuda; tras una orden, la de esa orden y sus controles"},
    {"--version", "", "la versión del programa"},
};

// The words of text in lines of at most 80 columns, the first after `head`
// and every one indented to `indent`; a head too long for the column gets
// a line of its own.
void printWrapped(std::string head, const std::string& text, size_t indent, std::ostream& out) {
  // Builds one line at a time and writes it when the next word would pass column 80. A line of 74
  // columns still takes a word of 5, since 74 + 1 + 5 is 80, but not one of 6. A single word too
  // long for the width is written whole, past the edge.
  constexpr size_t kWidth = 80;
  auto columns = [](const std::string& s) {
    size_t n = 0;
    // Counts characters, not bytes: UTF-8 continuation bytes have the form 10xxxxxx and are
    // skipped, so "ó" takes two bytes but one column.
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
  };
  // Equality also breaks the line, because a head that fills the indent would touch the first
  // word. Emptying the head keeps the unsigned subtraction below from wrapping round.
  if (!head.empty() && columns(head) >= indent) {
    out << head << "\n";
    head.clear();
  }
  std::string line = head + std::string(indent - columns(head), ' ');
  bool empty = true;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of(" \n", start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    // After the last word this is one past the size, which ends the loop.
    start = end + 1;
    // Two separators in a row give an empty word, which would otherwise add a stray space.
    if (word.empty()) continue;
    if (!empty && columns(line) + 1 + columns(word) > kWidth) {
      out << line << "\n";
      // The new line holds only its indent, so empty must be set again or the first word would get
      // an extra space before it.
      line = std::string(indent, ' ');
      empty = true;
    }
    line += (empty ? "" : " ") + word;
    empty = false;
  }
  out << line << "\n";
}

void printOption(const OptionDoc& o, std::ostream& out) {
  // "  --semilla N" has 13 columns and is padded to 22, so its text starts beside it. "
  // --resumen-csv FICHERO" has 23, so its text starts on the next line.
  printWrapped("  " + std::string(o.name) + (*o.argument ? " " + optionArgument(o) : ""), optionText(o), 22, out);
}

// The dropout mechanisms that depend on a value (all but the first), each
// with what it is called: "optMecanismo(2) (MAR) y optMecanismo(3) (MNAR)".
std::string valueMechanisms() {
  std::string out;
  const size_t n = std::size(kDropoutMechanisms);
  for (size_t i = 1; i < n; ++i) {
    if (i > 1) out += i + 1 == n ? " y " : ", ";
    out += toUtf8(kDropoutMechanisms[i].option) + " (" + kDropoutMechanisms[i].abbreviation + ")";
  }
  return out;
}

const char* kindWord(ControlKind k) {
  switch (k) {
    case ControlKind::CheckBox:
      return " (casilla)";
    case ControlKind::Option:
      return " (opción)";
    case ControlKind::Output:
      return " (campo de salida)";
    default:
      return "";
  }
}

}  // namespace

std::span<const OptionDoc> optionDocs() { return kOptions; }

std::string optionText(const OptionDoc& option) { return option.describe ? option.describe() : option.text; }

// An entry without a rule suits every order; the null test must come first because the pointer is
// called next.
bool takesOption(const Order& order, const OptionDoc& option) {
  return option.takenBy == nullptr || option.takenBy(order);
}

void printGeneralHelp(std::ostream& out) {
  out << "Uso: simensayo-lote ORDEN [OPCIONES] [CONTROL=TEXTO ...] [FICHERO ...]\n"
         "     simensayo-lote ORDEN --help\n\n"
         "Ejecuta sin ventanas lo que hace el botón de una ventana, partiendo de los textos\n"
         "iniciales de esa ventana.\n\n"
         "Órdenes:\n";
  for (const Order& o : orders()) out << "  " << o.name << "\t" << o.summary << "\n";
  out << "\nOpciones:\n"
         "  CONTROL=TEXTO       pone TEXTO en el control antes de ejecutar; elementos de\n"
         "                      matriz como NOMBRE(i): 'txtVisita(1)=2'. Casillas: 0, 1 o 2;\n"
         "                      'optTipusMatriu(1)=1' elige \""
      << toUtf8(controlCaption(u"Form2", u"optTipusMatriu(1)")) << "\".\n";
  // No order is known here, so every option is listed, including those only some orders take.
  for (const OptionDoc& o : kOptions) printOption(o, out);
  out << "\nSalida: 0 y los campos de salida escritos (CONTROL=TEXTO) si la ejecución termina\n"
         "bien; 1 y el mensaje de error si falla; 2 si las palabras no son válidas; 130 o 143\n"
         "si Ctrl-C o SIGTERM la interrumpen.\n\n"
         "Los controles de cada orden: simensayo-lote ORDEN --help. Manual: man simensayo-lote\n";
}

void printOrderHelp(const Order& order, std::ostream& out) {
  const WindowTable& table = order.table();
  out << "Uso: simensayo-lote " << order.name << " [OPCIONES] [CONTROL=TEXTO ...]"
      << (order.runOnFiles ? " FICHERO ..." : "") << "\n\n";
  printWrapped("",
               std::string(order.summary) + ". Parte de los textos iniciales de " +
                   toUtf8(windowDescription(table.name)) + ", ventana " + toUtf8(table.name) + ".",
               0, out);
  out << "\nOpciones:\n";
  for (const OptionDoc& o : kOptions)
    if (takesOption(order, o)) printOption(o, out);
  out << "\nControles (CONTROL=TEXTO por omisión, y lo que la ventana muestra junto a él):\n";
  for (const ControlSpec& c : table.controls) {
    // Boxes and options show their numeric state, other controls their text, in the same form that
    // CONTROL=TEXTO accepts.
    std::string word =
        toUtf8(c.name) + "=" +
        (c.kind == ControlKind::CheckBox || c.kind == ControlKind::Option ? std::to_string(c.defaultState)
                                                                          : toUtf8(c.defaultText));
    const std::string caption = toUtf8(controlCaption(table.name, c.name)) + kindWord(c.kind);
    // Captions line up after 32 bytes; a longer word keeps one space so that the caption does not
    // run into it.
    if (word.size() < 32) word.resize(32, ' ');
    else word += " ";
    out << "  " << word << caption << "\n";
  }
  // What the dropout's fields mean together, which no caption says.
  if (std::any_of(table.controls.begin(), table.controls.end(),
                  [](const ControlSpec& c) { return TextView(c.name) == u"txtAbanonosGenerales"; })) {
    // Only a window with dropout fields per visit gets the sentence on txtAbandonoVisita(k).
    const bool visits = std::any_of(table.controls.begin(), table.controls.end(),
                                    [](const ControlSpec& c) { return TextView(c.name) == u"txtAbandonoVisita(1)"; });
    out << "\nAbandono:\n";
    printWrapped("",
                 std::string("Cada porcentaje va de 0 a 100 (fuera de ese intervalo se rechaza nombrando el campo) y "
                             "se redondea al entero, al par en los medios. Un txtAbandonoGrupo(g) vacío toma "
                             "txtAbanonosGenerales") +
                     (visits ? "; un txtAbandonoVisita(k) vacío toma el de cada grupo, y uno escrito vale para todos "
                               "los grupos en esa visita, por encima del suyo"
                             : "") +
                     ". " + valueMechanisms() + " necesitan chkAbandonoDefinitivo=1 y un número en txtEfectoAbandono.",
                 0, out);
  }
}

}  // namespace simensayo
