// The trial by visits' controls and their defaults, in the order a user meets
// them: groups and visits, the means, the SDs and the correlation, the sizes,
// the dropout by the last visit, the data file.

#include "marginal_model/window_controls.h"

#include "common/data_format.h"
#include "general_model/dropout_rule.h"

namespace simensayo {
namespace {

using K = ControlKind;

// Each entry is a control's name, its kind, its default text (null for options and check boxes)
// and, for those, its starting state. The defaults have to agree with each other: 2 groups and 4
// visits go with four means in each of txtMedias(1) and txtMedias(2), while the texts of groups 3
// to 5 start empty or at a value that waits for more groups. Lists are separated by semicolons
// because the comma is the decimal sign, as in 0,6. Visit times are indexed from 0 and group texts
// from 1. In each option group written out here exactly one entry starts at 1, and its index is
// the value of the matching enum in inputs.h.
constexpr auto kControls = joinedControls(std::to_array<ControlSpec>({
                                              {u"txtNumGrupos", K::Text, u"2"},
                                              {u"txtNumVisitas", K::Text, u"4"},
                                              {u"txtVisita(0)", K::Text, u"0"},
                                              {u"txtVisita(1)", K::Text, u"4"},
                                              {u"txtVisita(2)", K::Text, u"8"},
                                              {u"txtVisita(3)", K::Text, u"12"},
                                              {u"txtVisita(4)", K::Text, u"16"},
                                              {u"txtVisita(5)", K::Text, u"20"},
                                              {u"txtVisita(6)", K::Text, u"24"},
                                              {u"txtVisita(7)", K::Text, u"28"},
                                              {u"txtVisita(8)", K::Text, u"32"},
                                              {u"txtVisita(9)", K::Text, u"36"},
                                              {u"txtMedias(1)", K::Text, u"50; 48; 46; 44"},
                                              {u"txtMedias(2)", K::Text, u"50; 47; 44; 41"},
                                              {u"txtMedias(3)", K::Text, u""},
                                              {u"txtMedias(4)", K::Text, u""},
                                              {u"txtMedias(5)", K::Text, u""},
                                              {u"txtDesviaciones", K::Text, u"10"},
                                              {u"optCorrelacion(1)", K::Option, nullptr, 1},
                                              {u"optCorrelacion(2)", K::Option, nullptr, 0},
                                              {u"optCorrelacion(3)", K::Option, nullptr, 0},
                                              {u"optCorrelacion(4)", K::Option, nullptr, 0},
                                              {u"txtCorrelaciones", K::Text, u"0,6"},
                                              {u"txtNumCasos", K::Text, u"50"},
                                              {u"chkNumPac", K::CheckBox, nullptr, 1},
                                              {u"txtNumPacGrupo(1)", K::Text, u"50"},
                                              {u"txtNumPacGrupo(2)", K::Text, u"50"},
                                              {u"txtNumPacGrupo(3)", K::Text, u"50"},
                                              {u"txtNumPacGrupo(4)", K::Text, u"50"},
                                              {u"txtNumPacGrupo(5)", K::Text, u"50"},
                                              {u"txtNumReplicas", K::Text, u"1"},
                                              {u"txtAbandonoFinal(1)", K::Text, u"0"},
                                              {u"txtAbandonoFinal(2)", K::Text, u"0"},
                                              {u"txtAbandonoFinal(3)", K::Text, u"0"},
                                              {u"txtAbandonoFinal(4)", K::Text, u"0"},
                                              {u"txtAbandonoFinal(5)", K::Text, u"0"},
                                              {u"optPatronAbandono(1)", K::Option, nullptr, 1},
                                              {u"optPatronAbandono(2)", K::Option, nullptr, 0},
                                              {u"optPatronAbandono(3)", K::Option, nullptr, 0},
                                              {u"txtAbandonoAcumulado(1)", K::Text, u""},
                                              {u"txtAbandonoAcumulado(2)", K::Text, u""},
                                              {u"txtAbandonoAcumulado(3)", K::Text, u""},
                                              {u"txtAbandonoAcumulado(4)", K::Text, u""},
                                              {u"txtAbandonoAcumulado(5)", K::Text, u""},
                                          }),
                                          dropoutMechanismOptions(),
                                          std::to_array<ControlSpec>({
                                              {u"txtEfectoAbandono", K::Text, u"0"},
                                              {u"optReferenciaAbandono(1)", K::Option, nullptr, 1},
                                              {u"optReferenciaAbandono(2)", K::Option, nullptr, 0},
                                              {u"txtBaseDatos", K::Text, u"Simulacion.txt"},
                                          }),
                                          dataFormatOptions());

// Being constexpr, the table and its controls are built before any code runs, so no other file's
// start-up can find them half made.
constexpr WindowTable kTable{u"FormVisitas", kControls};

}  // namespace

// The reference is to a constant that lasts as long as the program, so a caller may keep it.
const WindowTable& marginalModelTable() { return kTable; }

// Finds the caption by the control's full name first, in the fixed list, then the data formats,
// then the dropout mechanisms. What is left is taken apart as an array element, name(index), and
// its caption is built around the index. A name that matches nothing gives an empty text, so a new
// control needs an entry here as well as in kControls.
Text marginalModelCaption(TextView control) {
  struct Caption {
    const char16_t *control, *caption;
  };
  // Options are listed one by one since each index has a wording of its own; arrays whose captions
  // differ only by the number are built further down. An entry need not have a control in
  // kControls, as txtVisitaPrincipal shows.
  static constexpr Caption kFixed[] = {
      {u"txtNumGrupos", u"Número de grupos"},
      {u"txtNumVisitas", u"Número de visitas (la primera es el basal)"},
      {u"txtDesviaciones", u"Desviación típica en cada visita (o una para todas)"},
      {u"optCorrelacion(1)", u"Simetría compuesta"},
      {u"optCorrelacion(2)", u"Autorregresiva AR(1)"},
      {u"optCorrelacion(3)", u"Toeplitz"},
      {u"optCorrelacion(4)", u"Sin estructura (matriz)"},
      {u"txtCorrelaciones", u"Correlaciones entre visitas"},
      {u"txtNumCasos", u"Pacientes por grupo"},
      {u"chkNumPac", u"Mismo número de pacientes en cada grupo"},
      {u"txtNumReplicas", u"Número de réplicas"},
      {u"optPatronAbandono(1)", u"Riesgo constante en cada visita tras el basal"},
      {u"optPatronAbandono(2)", u"Proporcional al tiempo transcurrido"},
      {u"optPatronAbandono(3)", u"Acumulado por visita"},
      {u"txtEfectoAbandono", u"Efecto del valor en el abandono (log-odds por DE)"},
      {u"optReferenciaAbandono(1)", u"la media de su grupo"},
      {u"optReferenciaAbandono(2)", u"la media del grupo 1"},
      {u"txtBaseDatos", u"Fichero de datos"},
      {u"txtVisitaPrincipal", u"Visita principal: k de txtVisita(k) (vacío: la última)"},
      // The window's own words for the first two data formats; the others
      // by their table.
      {u"optFormato(1)", u"Texto"},
      {u"optFormato(2)", u"CSV"},
  };
  // This search has to come before the one through kDataFormats, or the table's words would
  // replace the window's for any format that both name.
  for (const Caption& c : kFixed)
    if (control == c.control) return c.caption;
  for (const DataFormatName& f : kDataFormats)
    if (control == f.option) return f.caption;
  // The mechanisms' captions come from the table of the general model, so the wording is kept in
  // one place for both windows.
  for (const DropoutMechanismName& m : kDropoutMechanisms)
    if (control == m.option) return m.caption;
  // With no parenthesis, find gives npos and substr returns the whole name, which the size test
  // below recognizes.
  const TextView array = control.substr(0, control.find(u'('));
  // The size test comes first and also stops an empty name, for which back() would be undefined.
  // Past this line there is a '(' with a ')' at the end after it, so the length computed next
  // cannot drop below zero.
  if (array.size() == control.size() || control.back() != u')') return {};
  // The text between the parentheses: txtMedias(2) has 12 characters and its array name 9, so it
  // takes 12 - 9 - 2 = 1 character from position 10, "2". It is copied as it stands and not
  // checked to be a number or within range.
  const Text index(control.substr(array.size() + 1, control.size() - array.size() - 2));
  // The index is shown as in the control's name, from 0: txtVisita(0) reads "Tiempo de la visita
  // 0", although the visits in the data lines are numbered from 1.
  if (array == u"txtVisita") return u"Tiempo de la visita " + index;
  if (array == u"txtMedias") return u"Medias del grupo " + index + u" en cada visita";
  if (array == u"txtNumPacGrupo") return u"Pacientes del grupo " + index;
  if (array == u"txtAbandonoFinal") return u"% sin la última visita, grupo " + index;
  if (array == u"txtAbandonoAcumulado") return u"% acumulado de abandonos en cada visita, grupo " + index;
  // An array with no wording of its own ends here, as does any option index that none of the three
  // lists holds, such as optCorrelacion(5).
  return {};
}

}  // namespace simensayo
