/*
 * Turns a snapshot of the main window into the run's parameter record, passing the text fields on
 * without parsing a number; only the option buttons and the check box become choices here.
 */
#include "viral_load/viral_load_binding.h"

#include "common/data_format.h"
#include "effects/dispersion_matrix.h"

namespace simensayo {

ParametrosCargaViral bindViralLoad(const WindowState& w) {
  ParametrosCargaViral p;
  p.sNumCasos = w.text(u"txtNumCasos");
  p.sNumReplicas = w.text(u"txtNumReplicas");
  p.sNumVariables = w.text(u"txtNumVariables");
  p.sBaseDatos = w.text(u"txtBaseDatos");
  p.sFijaIntercept = w.text(u"txtFijaIntercept");
  p.sFijaTratamiento = w.text(u"txtFijaTratamiento");
  p.sFijaVisita = w.text(u"txtFijaVisita");
  for (size_t i = 0; i < p.sMedia.size(); ++i) {
    p.sMedia[i] = w.text(elementName(u"txtMedia", i));
    p.sSdv[i] = w.text(elementName(u"txtSdv", i));
  }
  // Elements 1, 4 and 6 of the grid, whose default is 1, are not read, so editing them leaves the
  // record unchanged.
  p.sCov2 = w.text(u"txtCov(2)");
  p.sCov3 = w.text(u"txtCov(3)");
  p.sCov5 = w.text(u"txtCov(5)");
  p.nTipusMatriu = dispersionKind(w.state(u"optTipusMatriu(1)"));
  // A window state without this check box keeps the record's own default.
  if (w.has(u"chkEfectosIndependientes")) p.bEfectosIndependientes = w.state(u"chkEfectosIndependientes");
  p.formato = selectedDataFormat(w);
  return p;
}

}  // namespace simensayo
