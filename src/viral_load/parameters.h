#pragma once
// The viral-load example's parameters: the main window's texts as typed and
// the state of its "Covarianzas" option. Each text is converted where the run
// uses it, so that a text that cannot be converted stops the run there.

#include <array>
#include <cstdint>

#include "common/data_format.h"
#include "common/text.h"

namespace simensayo {

struct ParametrosCargaViral {
  Text sNumCasos;       // nCasos: leading-number reading, 16-bit (32-bit for the effects)
  Text sNumReplicas;    // nNumReplicas: leading-number reading, 16-bit at the loop
  Text sNumVariables;   // random-effects count: leading-number reading, 32-bit
  Text sBaseDatos;      // the data file's path, as typed
  Text sFijaIntercept;  // fixed effects, tolerant reading
  Text sFijaTratamiento;
  Text sFijaVisita;
  // txtMedia(0..3) and txtSdv(0..3). Row 0 is the error (regional reading for
  // the first group, tolerant for the second); rows 1-3 belong to b0i, b1i and
  // b2i (regional reading to 32-bit floats; tolerant in the dispersion matrix).
  std::array<Text, 4> sMedia;
  std::array<Text, 4> sSdv;
  // The correlations above the diagonal of the dispersion grid; the diagonal
  // boxes txtCov(1), txtCov(4) and txtCov(6) are read by nothing.
  Text sCov2;                 // (1,2)
  Text sCov3;                 // (1,3)
  Text sCov5;                 // (2,3)
  int16_t nTipusMatriu = -1;  // -1 "Covarianzas", 0 "Correlaciones"
  // Ticked: new effects for every replicate, which is then a trial of its own.
  int bEfectosIndependientes = 0;
  DataFormat formato = DataFormat::Text;  // the data file's kind (optFormato)
};

}  // namespace simensayo
