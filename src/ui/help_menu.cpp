/*
 * Builds the menu "Ayuda" and the Spanish rich-text sections behind it. The menu is made from one
 * table of sections, and the object name of an action doubles as the key that chooses its text. A
 * text is put together only when its action is triggered, and then goes either to the handler held
 * in a file-wide pointer or to a modal box. That pointer is shared by the menus of all windows, so
 * a handler set once serves them all until it is replaced.
 */
#include "ui/help_menu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

#include "analysis/analyses.h"
#include "design/program_version.h"

namespace simensayo::ui {
namespace {

// While this is null the real message box is shown.
void (*helpViewer)(const QString&, const QString&) = nullptr;

// A new row needs its branch in helpSection too: without one its box comes up with an empty text.
// The entry is read as Latin-1 and the caption as UTF-8, which its accents need.
struct Section {
  const char* entry;
  const char* caption;  // with its Alt letter
};

constexpr Section kSections[] = {
    {"mnuAyudaVentanas", "Las &ventanas"},
    {"mnuAyudaAnalisis", "&Análisis y grados de libertad"},
    {"mnuAyudaAbandono", "&Mecanismos de abandono"},
    {"mnuAcercaDe", "Acerca de &SimEnsayo"},
};

QString windowsText() {
  return QStringLiteral(
      "<p><b>Ventana principal (carga viral).</b> El modelo de ejemplo de la carga viral: sus parámetros, la "
      "matriz de sus términos aleatorios y «Simular normales multivariantes y escribir fichero», que escribe el "
      "fichero de datos. Desde ella se abren las otras dos ventanas.</p>"
      "<p><b>Modelo General CT.</b> El modelo normal mixto lineal de varios tratamientos y visitas: el fichero de "
      "datos de sus réplicas, el abandono (por grupo, por visita y su mecanismo) y el estudio de potencia del "
      "diseño: «Estimar potencia» ajusta cada réplica y muestra la potencia de cada comparación con el grupo 1, y "
      "«Curva de potencia» la calcula sobre «Tamaños por grupo» y busca el menor tamaño que alcanza la "
      "«Potencia objetivo».</p>"
      "<p><b>Interfaz con el simulador (scripts).</b> El mismo modelo, con los ficheros de script del simulador "
      "(«Scripts») y el fichero de datos.</p>"
      "<p>El menú Archivo guarda y abre diseños: la ventana con su semilla, que <tt>simensayo-lote --diseno</tt> "
      "repite. Una semilla escrita en «Semilla» repite la simulación igual.</p>");
}

// The lists of analyses and of degrees-of-freedom rules come from the tables of analyses.h, so a
// row added there shows up here with no edit; the prose around them is fixed and has to be kept in
// step by hand.
QString analysesText() {
  QString models, rules, structures;
  // Captions are escaped because the box reads the text as HTML: a "<" in one would otherwise open
  // a tag.
  for (const AnalysisModelEntry& m : analysisModels())
    models += QStringLiteral("<li>%1</li>").arg(QString::fromUtf8(m.caption).toHtmlEscaped());
  for (const DfRuleEntry& r : dfRules())
    rules += QStringLiteral("<li>%1</li>").arg(QString::fromUtf8(r.caption).toHtmlEscaped());
  for (const CovarianceStructureEntry& c : covarianceStructures())
    structures += QStringLiteral("<li>%1</li>").arg(QString::fromUtf8(c.caption).toHtmlEscaped());
  // The two lists go in with a single arg call, which fills both places in one pass. With chained
  // calls, a "%2" inside a caption of the first list would be taken for a place to fill.
  return QStringLiteral(
             "<p>Cada réplica del estudio de potencia se ajusta con el análisis elegido:</p><ul>%1</ul>"
             "<p>Cada tratamiento se compara con el grupo 1, y todos a la vez con la prueba F global.</p>"
             "<p>Los grados de libertad de las pruebas t y F:</p><ul>%2</ul>"
             "<p>Los clásicos son los del modelo (entre y dentro de pacientes en las pendientes aleatorias, los "
             "residuales en el MMRM). Satterthwaite los aproxima por la varianza de cada contraste; Kenward-Roger "
             "corrige además el error estándar por la incertidumbre de las varianzas estimadas, lo que importa "
             "con pocos pacientes.</p>"
             "<p>«Errores estándar robustos (sandwich)» prueba el MMRM con el error estándar empírico de cada "
             "contraste (agrupado por paciente, con la corrección de sesgo CR2) en lugar del del modelo, que no "
             "depende de que la covarianza ajustada sea la verdadera; con Satterthwaite sus grados de libertad son "
             "los de Bell y McCaffrey. No se combina con Kenward-Roger ni con las pendientes aleatorias.</p>")
      .arg(models, rules);
}

// The first sentence gives an order of precedence: with 20 for the visit, 10 for its group and 5
// in general, the visit's 20 holds. It describes the simulation in words only, so a change of that
// rule has to be repeated here.
QString dropoutText() {
  return QStringLiteral(
      "<p>El porcentaje de abandonos de cada visita es el de la visita, si se escribe, o el de su grupo, o el "
      "general. Con «Abandono definitivo» el paciente que abandona no vuelve (abandono monótono).</p><ul>"
      "<li><b>Completamente al azar (MCAR):</b> abandonar no depende de los valores del paciente.</li>"
      "<li><b>Según el último valor observado (MAR):</b> la probabilidad depende del valor de la visita "
      "anterior, que se ha observado.</li>"
      "<li><b>Según el valor actual no observado (MNAR):</b> depende del valor de la propia visita, que el "
      "abandono oculta.</li></ul>"
      "<p>«Efecto del valor» es el cambio del log-odds de abandonar por cada desviación estándar del valor. "
      "Tras un estudio, la ventana de resultados muestra los valores que faltan por grupo y visita, para "
      "comprobar el abandono que el diseño ha producido.</p>");
}

// An empty revision drops its whole paragraph, so the box never shows "Revisión" with nothing
// after it.
QString aboutText() {
  const QString revision = QString::fromStdString(programRevision());
  return QStringLiteral(
             "<p><b>SimEnsayo %1</b></p>%2"
             "<p>Simulación de ensayos clínicos longitudinales bajo modelos normales mixtos lineales, ajuste de "
             "cada réplica y cálculo de la potencia y del tamaño muestral. La orden <tt>simensayo-lote</tt> hace "
             "lo mismo sin ventanas.</p>"
             "<p>Software libre bajo la licencia GNU GPL, versión 3 o posterior.</p>")
      .arg(QString::fromStdString(programVersion()),
           revision.isEmpty() ? QString() : QStringLiteral("<p>Revisión %1</p>").arg(revision));
}

}  // namespace

// Matches the whole name, case included; an unknown name gives a null string, not an error.
QString helpSection(const QString& entry) {
  if (entry == u"mnuAyudaVentanas") return windowsText();
  if (entry == u"mnuAyudaAnalisis") return analysesText();
  if (entry == u"mnuAyudaAbandono") return dropoutText();
  if (entry == u"mnuAcercaDe") return aboutText();
  return {};
}

// Takes a plain function pointer, so a lambda passed here cannot capture anything. It also affects
// menus already built, because the pointer is read at the click.
void setHelpViewer(void (*viewer)(const QString& title, const QString& text)) { helpViewer = viewer; }

// The window is both the context of the connections, which end with it, and the parent of the
// boxes, so it has to be a live widget when the menu is made.
void addHelpMenu(QMenuBar* bar, QWidget* window) {
  QMenu* help = bar->addMenu(QStringLiteral("A&yuda"));
  help->setObjectName(QStringLiteral("mnuAyuda"));
  for (const Section& s : kSections) {
    // The separator is tied to the entry's name, not to its position, so it follows "Acerca de" if
    // the table is reordered.
    if (QString::fromLatin1(s.entry) == u"mnuAcercaDe") help->addSeparator();
    QAction* a = help->addAction(QString::fromUtf8(s.caption));
    a->setObjectName(QString::fromLatin1(s.entry));
    const QString entry = a->objectName();
    // The name is captured by value, as the loop's variable is gone by the time of a click. The
    // action can be captured as a pointer because it is itself the sender.
    QObject::connect(a, &QAction::triggered, window, [window, entry, a] {
      // Takes the Alt mark out of the title: "&Análisis y grados de libertad" becomes "Análisis y
      // grados de libertad".
      const QString title = a->text().remove(u'&');
      const QString text = helpSection(entry);
      if (helpViewer) {
        helpViewer(title, text);
        return;
      }
      QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, window);
      box.setObjectName(QStringLiteral("dlgAyuda"));
      // Set explicitly so that the display does not depend on Qt guessing from the text whether it
      // is HTML.
      box.setTextFormat(Qt::RichText);
      // Blocks until the user closes it, which is why the box can live on the stack.
      box.exec();
    });
  }
}

}  // namespace simensayo::ui
