#include "ui/field_captions.h"

#include <map>

namespace simensayo::ui {
namespace {

// "txtVisita(3)" -> ("txtVisita", 3); no element gives -1.
std::pair<QString, int> split(const QString& control) {
  const qsizetype open = control.indexOf(u'(');
  if (open < 0 || !control.endsWith(u')')) return {control, -1};
  bool ok = false;
  const int index = control.mid(open + 1, control.size() - open - 2).toInt(&ok);
  return {control.left(open), ok ? index : -1};
}

QString matrixCell(int row, int column) {
  return QStringLiteral("Celda %1,%2 de la matriz").arg(row).arg(column);
}

QString mainWindowCaption(const QString& array, int i) {
  static const std::map<QString, QString> plain = {
      {"txtNumCasos", "Nº de pacientes"},
      {"txtNumReplicas", "Nº de réplicas"},
      {"txtNumVariables", "Nº de Variables a Simular"},
      {"txtFijaIntercept", "INTERCEPT"},
      {"txtFijaTratamiento", "TRATAMIENTO"},
      {"txtFijaVisita", "VISITA"},
      {"txtBaseDatos", "Fichero de datos"},
  };
  if (auto it = plain.find(array); it != plain.end() && i < 0) return it->second;
  static const char* const terms[] = {"eij", "b0i", "b1i", "b2i"};
  if (i >= 0 && i <= 3 && array == "txtMedia") return QStringLiteral("Media de ") + terms[i];
  if (i >= 0 && i <= 3 && array == "txtSdv") return QStringLiteral("Sdv de ") + terms[i];
  static const int cells[][2] = {{1, 1}, {1, 2}, {1, 3}, {2, 2}, {2, 3}, {3, 3}};
  if (i >= 1 && i <= 6 && array == "txtCov") return matrixCell(cells[i - 1][0], cells[i - 1][1]);
  return {};
}

QString generalModelCaption(bool simulator, const QString& array, int i) {
  static const std::map<QString, QString> plain = {
      {"txtNumCasos", "Nº de pacientes por grupo"},
      {"txtNumReplicas", "Nº de réplicas"},
      {"txtAbanonosGenerales", "%Abandonos"},
      {"Mu", "Media general (alfa)"},
      {"txtMediaError", "Media general del error"},
      {"txtSdvError", "Sdv del error"},
      {"txtNumGrupos", "Nº de Tratamientos (Grupos)"},
      {"txtNumVisitas", "Nº de visitas"},
      {"txtSdvModel", "Sdv de la variabilidad genérica"},
      {"txtCV", "%CV (0-100)"},
      {"txtBaseDatos", "Fichero de datos"},
      {"txtPath", "Carpeta de los ficheros de script"},
      {"txtNivel", "Nivel de significación"},
      {"txtResultados", "Fichero de resultados"},
  };
  if (auto it = plain.find(array); it != plain.end() && i < 0) return it->second;
  if (i >= 0 && i <= 4) {
    const QString treatment = QStringLiteral(" del Tratamiento %1").arg(i + 1);
    if (array == "txtEffectSize") return QStringLiteral("Effect Size") + treatment;
    if (array == "txtNumPacGrupo") return QStringLiteral("Tamaño por grupo") + treatment;
  }
  if (i >= 0 && i <= 9) {
    const QString visit = QStringLiteral(" de V%1").arg(i);
    if (array == "txtVisita") return QStringLiteral("Tiempo") + visit;
    if (array == "txtEfectoMedioVisita") return QStringLiteral("Efecto size") + visit;
    if (array == "txtCorrelacion") return QStringLiteral("Correlación") + visit;
  }
  const int slopeRow = simulator ? 1 : 2;
  if (array == "txtMedia" || array == "txtSdv") {
    const QString what = array == "txtMedia" ? QStringLiteral("Media") : QStringLiteral("Sdv");
    if (i == 0) return what + QStringLiteral(" de aoi");
    if (i == slopeRow) return what + QStringLiteral(" de b1i");
  }
  if (array == "txtCov") {
    if (i == 1) return matrixCell(1, 1);
    if (i == 2) return matrixCell(1, 2);
    if (i == (simulator ? 3 : 4)) return matrixCell(2, 2);
  }
  return {};
}

}  // namespace

QString fieldCaption(const QString& window, const QString& control) {
  const auto [array, index] = split(control);
  QString caption;
  if (window == "Form1")
    caption = mainWindowCaption(array, index);
  else if (window == "Form2" || window == "Form3")
    caption = generalModelCaption(window == "Form3", array, index);
  return caption.isEmpty() ? control : caption;
}

}  // namespace simensayo::ui
