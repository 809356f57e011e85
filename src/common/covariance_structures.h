#pragma once
// The covariance structures the MMRMs offer, the one list of them: the word
// files and options use, the caption a window shows (optCovarianza(k) is the
// k-th) and the label the summary and plots name. The analysis library gives
// each its map from parameters to a covariance (analysis/covariance_structure.h);
// the windows, captions and help take the list from here.

namespace simensayo {

enum class CovarianceStructure {
  Unstructured,
  CompoundSymmetry,
  HeterogeneousCompoundSymmetry,
  Ar1,
  HeterogeneousAr1,
  Toeplitz,
};

struct CovarianceStructureEntry {
  CovarianceStructure structure;
  const char* word;     // in files and options
  const char* caption;  // as a window shows it (UTF-8)
  const char* label;    // as the summary and the plots name it
};

inline constexpr CovarianceStructureEntry kCovarianceStructures[] = {
    {CovarianceStructure::Unstructured, "no_estructurada", "Sin estructura", "covarianza no estructurada"},
    {CovarianceStructure::CompoundSymmetry, "simetria_compuesta", "Simetría compuesta",
     "covarianza de simetría compuesta"},
    {CovarianceStructure::HeterogeneousCompoundSymmetry, "simetria_compuesta_heterogenea",
     "Simetría compuesta heterogénea", "covarianza de simetría compuesta heterogénea"},
    {CovarianceStructure::Ar1, "ar1", "AR(1)", "covarianza AR(1)"},
    {CovarianceStructure::HeterogeneousAr1, "ar1_heterogenea", "AR(1) heterogénea", "covarianza AR(1) heterogénea"},
    {CovarianceStructure::Toeplitz, "toeplitz", "Toeplitz", "covarianza de Toeplitz"},
};

}  // namespace simensayo
