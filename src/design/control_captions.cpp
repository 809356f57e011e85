/*
 * Finds the words a user sees for a control by trying fixed tables first and then rules for
 * numbered elements. controlCaption picks the order of lookups by window, and the first non-empty
 * answer wins, so an empty text means "not here, try the next one" until the last lookup. Names
 * that stand alone are matched exactly in the Caption tables; array elements are split into name
 * and index, and their caption is built from the index. windowDescription does the same for the
 * windows themselves.
 */
#include "design/control_captions.h"

#include <string>

#include "common/covariance_structures.h"
#include "common/data_format.h"
#include "general_model/dropout_rule.h"
#include "marginal_model/window_controls.h"

namespace simensayo {
namespace {

// Both members point to string literals, so the tables can be constexpr and own nothing.
struct Caption {
  const char16_t* control;
  const char16_t* caption;
};

// The array and element of a control name: "txtVisita(3)" -> ("txtVisita", 3);
// -1 for a plain control.
std::pair<TextView, int> split(TextView control) {
  // The tests run in this order so that an empty name stops at npos before back() is called. The
  // last one refuses "txtVisita()", which has no digit between its parentheses.
  const size_t open = control.find(u'(');
  if (open == TextView::npos || control.back() != u')' || open + 2 >= control.size()) return {control, -1};
  int index = 0;
  for (size_t i = open + 1; i + 1 < control.size(); ++i) {
    // The limit is tested before each multiplication, so the index cannot pass 10009 and the int
    // cannot overflow however many digits the name has. A name refused here comes back whole with
    // -1, which no range test of the callers accepts.
    if (control[i] < u'0' || control[i] > u'9' || index > 1000) return {control, -1};
    index = index * 10 + (control[i] - u'0');
  }
  return {control.substr(0, open), index};
}

// to_string gives only ASCII digits and a sign, so widening char by char is a correct conversion
// to UTF-16.
Text number(int n) {
  const std::string s = std::to_string(n);
  return Text(s.begin(), s.end());
}

// Linear search with exact, case-sensitive comparison. An entry with an empty caption would look
// the same as a missing one, so the tables must not contain any.
Text find(const Caption* table, size_t size, TextView control) {
  for (size_t i = 0; i < size; ++i)
    if (control == table[i].control) return table[i].caption;
  return {};
}

// Row and column count from 1, as the callers pass them.
Text matrixCell(int row, int column) { return u"Celda " + number(row) + u"," + number(column) + u" de la matriz"; }

// Controls of every window that carry the same words everywhere.
constexpr Caption kShared[] = {
    {u"txtNumReplicas", u"Nº de réplicas"},
    {u"txtBaseDatos", u"Fichero de datos"},
    {u"chkEfectosIndependientes", u"Pacientes independientes (efectos nuevos en cada grupo y réplica)"},
    {u"optTipusMatriu(1)", u"Covarianzas"},
    {u"optTipusMatriu(2)", u"Correlaciones"},
};

// Kept apart from the general model's table because the same name can carry other words there:
// txtFijaVisita is "VISITA" here and the fixed slope of the visit in kGeneralModel.
constexpr Caption kMainWindow[] = {
    {u"txtNumCasos", u"Nº de pacientes"}, {u"txtNumVariables", u"Nº de Variables a Simular"},
    {u"txtFijaIntercept", u"INTERCEPT"},  {u"txtFijaTratamiento", u"TRATAMIENTO"},
    {u"txtFijaVisita", u"VISITA"},
};

// Fields with a name of their own. The numbered fields of this window are captioned by the index
// rules in generalModelCaption, except the time units, whose words follow no pattern.
constexpr Caption kGeneralModel[] = {
    {u"chkModelMixte", u"Modelo Lineal Mixto"},
    {u"txtNumCasos", u"Nº de pacientes por grupo"},
    {u"chkNumPac", u"Tamaño de pacientes por grupo balanceado"},
    {u"txtAbanonosGenerales", u"%Abandonos"},
    {u"chkAbandonoDefinitivo", u"Abandono definitivo"},
    {u"txtEfectoAbandono", u"Efecto del valor en el abandono (log-odds por DE)"},
    {u"Mu", u"Media general (alfa)"},
    {u"txtMediaError", u"Media general del error"},
    {u"txtSdvError", u"Sdv del error"},
    {u"txtNumGrupos", u"Nº de Tratamientos (Grupos)"},
    {u"chkVariacionPaciente", u"Incluir efecto aleatorio de pacientes (o variabilidad genérica)"},
    {u"txtSdvModel", u"Sdv de la variabilidad genérica"},
    {u"txtCV", u"%CV (0-100)"},
    {u"chkCV", u"Variabilidad general en forma %CV"},
    {u"txtNumVisitas", u"Nº de visitas"},
    {u"chkEfectoMedio", u"Effect size"},
    {u"txtPath", u"Carpeta de los ficheros de script"},
    {u"optTime(1)", u"Meses"},
    {u"optTime(2)", u"Días"},
    {u"optTime(3)", u"Horas"},
    // Output fields, which show what a command derived.
    {u"txtFijaVisita", u"Pendiente fija de la visita (VISITA)"},
    {u"txtAlfa", u"alfa derivado (Scripts)"},
};

// The study's controls, which every window a study starts from has (the
// general model's and the trial by visits').
constexpr Caption kStudy[] = {
    {u"txtNivel", u"Nivel de significación"},
    {u"txtResultados", u"Fichero de resultados"},
    // The analysis library's captions of its models and df rules, in its
    // order (a test keeps them together).
    {u"optAnalisis(1)", u"Pendientes aleatorias (intercepto y pendiente por paciente)"},
    {u"optAnalisis(2)", u"MMRM (visita categórica, covarianza no estructurada)"},
    {u"optAnalisis(3)", u"MMRM del cambio ajustado por el basal"},
    {u"optGradosLibertad(1)", u"Clásicos (entre/dentro; residuales en MMRM)"},
    {u"optGradosLibertad(2)", u"Satterthwaite"},
    {u"optGradosLibertad(3)", u"Kenward-Roger"},
    {u"chkRobusto", u"Errores estándar robustos (sandwich)"},
    {u"txtTamanos", u"Tamaños por grupo de la curva de potencia"},
    {u"txtPotenciaObjetivo", u"Potencia objetivo"},
    {u"txtCurva", u"Fichero de la curva de potencia"},
};

// Captions for Form1, asked after the shared table and the data formats. Here txtMedia and txtSdv
// count from 0, while txtCov counts from 1.
Text mainWindowCaption(TextView control) {
  if (Text c = find(kMainWindow, std::size(kMainWindow), control); !c.empty()) return c;
  const auto [array, i] = split(control);
  static constexpr const char16_t* kTerms[] = {u"eij", u"b0i", u"b1i", u"b2i"};
  if (i >= 0 && i <= 3 && array == u"txtMedia") return Text(u"Media de ") + kTerms[i];
  if (i >= 0 && i <= 3 && array == u"txtSdv") return Text(u"Sdv de ") + kTerms[i];
  // The upper triangle of a 3 by 3 matrix, row by row. txtCov(4) reads kCells[3], which is {2, 2},
  // and becomes "Celda 2,2 de la matriz".
  static constexpr int kCells[][2] = {{1, 1}, {1, 2}, {1, 3}, {2, 2}, {2, 3}, {3, 3}};
  if (i >= 1 && i <= 6 && array == u"txtCov") return matrixCell(kCells[i - 1][0], kCells[i - 1][1]);
  return {};
}

// The simulator-interface window numbers the slope's row 1, the general-model
// window 2.
Text generalModelCaption(bool simulator, TextView control) {
  // Exact names go first; whatever they do not settle is split into array and index. A plain
  // control then has index -1 and fails every range below.
  if (Text c = find(kGeneralModel, std::size(kGeneralModel), control); !c.empty()) return c;
  if (Text c = find(kStudy, std::size(kStudy), control); !c.empty()) return c;
  const auto [array, i] = split(control);
  // Options count from 1 and the list from 0, hence i - 1; the upper bound follows the list's
  // size, so a longer list needs no change here.
  if (array == u"optCovarianza" && i >= 1 && i <= static_cast<int>(std::size(kCovarianceStructures)))
    return fromUtf8(kCovarianceStructures[i - 1].caption);
  // These two arrays count treatments from 0: txtEffectSize(0) is "Effect Size del Tratamiento 1".
  // The arrays below count from 1 and use the index unchanged, so the two groups cannot share a
  // range test.
  if (i >= 0 && i <= 4) {
    const Text treatment = u" del Tratamiento " + number(i + 1);
    if (array == u"txtEffectSize") return u"Effect Size" + treatment;
    if (array == u"txtNumPacGrupo") return u"Tamaño por grupo" + treatment;
  }
  if (i >= 1 && i <= 5 && array == u"txtParTrat") return u"Btrat del Tratamiento " + number(i);
  if (i >= 1 && i <= 5 && array == u"txtAbandonoGrupo") return u"%Abandonos del Tratamiento " + number(i);
  if (i >= 1 && i <= 9 && array == u"txtAbandonoVisita") return u"%Abandonos en V" + number(i);
  // Visits count from 0 here and keep their index, so txtVisita(0) is "Tiempo de V0". Dropout by
  // visit, above, starts at V1.
  if (i >= 0 && i <= 9) {
    const Text visit = u" de V" + number(i);
    if (array == u"txtVisita") return u"Tiempo" + visit;
    if (array == u"txtEfectoMedioVisita") return u"Efecto size" + visit;
    if (array == u"txtCorrelacion") return u"Correlación" + visit;
  }
  // The row differs by window, so txtSdv(2) is the slope's deviation in the general model and has
  // no caption in the simulator.
  const int slopeRow = simulator ? 1 : 2;
  if (array == u"txtMedia" || array == u"txtSdv") {
    const Text what = array == u"txtMedia" ? u"Media" : u"Sdv";
    if (i == 0) return what + u" de aoi";
    if (i == slopeRow) return what + u" de b1i";
  }
  if (array == u"txtCov") {
    // Only the cells of a 2 by 2 matrix have a caption. The general model gives cell 2,2 the
    // number 4, as in the order of mainWindowCaption's table; the simulator numbers its three
    // cells without a gap.
    if (i == 1) return matrixCell(1, 1);
    if (i == 2) return matrixCell(1, 2);
    if (i == (simulator ? 3 : 4)) return matrixCell(2, 2);
  }
  return {};
}

}  // namespace

// The phrases carry their article, because callers place them inside a sentence ("es un diseño de
// la ventana ..."). An unknown window gives its own name, so such a sentence can still be built.
Text windowDescription(TextView window) {
  if (window == u"Form1") return u"la ventana principal (el ejemplo de carga viral)";
  if (window == u"Form2") return u"la ventana del modelo general («Modelo General CT»)";
  if (window == u"Form3") return u"la ventana del simulador («Interfaz con el simulador (scripts)»)";
  if (window == u"FormVisitas") return u"la ventana del ensayo por visitas («Ensayo por visitas (modelo marginal)»)";
  return Text(window);
}

Text controlCaption(TextView window, TextView control) {
  // The window's own captions come first and so override a shared or general one for the same
  // control. The false selects the general model's numbering of the slope's row.
  if (window == u"FormVisitas") {
    // The study's controls are captioned as in the general model.
    if (Text c = marginalModelCaption(control); !c.empty()) return c;
    if (Text c = find(kShared, std::size(kShared), control); !c.empty()) return c;
    return generalModelCaption(false, control);
  }
  // Has to come before the shared table; otherwise a window that is not known here would get
  // captions for names such as txtBaseDatos.
  if (window != u"Form1" && window != u"Form2" && window != u"Form3") return {};
  if (Text c = find(kShared, std::size(kShared), control); !c.empty()) return c;
  // The option rows of the lists, by their own tables.
  for (const DataFormatName& f : kDataFormats)
    if (control == f.option) return f.caption;
  // The dropout options belong to the general model and the simulator only, so for the main window
  // their names go on to its own rules.
  if (window != u"Form1")
    for (const DropoutMechanismName& m : kDropoutMechanisms)
      if (control == m.option) return m.caption;
  return window == u"Form1" ? mainWindowCaption(control) : generalModelCaption(window == u"Form3", control);
}

}  // namespace simensayo
