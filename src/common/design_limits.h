#pragma once
// The limits of a general-model design, as its windows' tables have rows
// for them: every count of groups and visits, and every table that holds
// one row per group or visit, takes them from here.

namespace simensayo {

inline constexpr int kTreatmentRows = 5;  // groups: txtEffectSize(0..4), txtNumPacGrupo(0..4)
inline constexpr int kVisitRows = 10;     // visits V0..V9: txtVisita(0..9), txtCorrelacion(0..9)
// The largest count of patients in one group: a 16-bit count.
inline constexpr int kLargestGroupSize = 32767;

}  // namespace simensayo
