#pragma once
// The four script files for the outside entity simulator: condition,
// initialisation, iteration and jump time, written in that order under the
// path prefix, each complete and closed before the next is opened.

#include "common/run_environment.h"
#include "scripts/parameters.h"

namespace simensayo {

inline constexpr char16_t kCondicioFile[] = u"FuncioCondicio.vbs";
inline constexpr char16_t kInicialitzacioFile[] = u"FuncioInicialitzacio.vbs";
inline constexpr char16_t kIteracioFile[] = u"FuncioIteracio.vbs";
inline constexpr char16_t kTempsSaltFile[] = u"FuncioTempsSalt.vbs";

// Writes the files from the record's texts, the output fields included.
// REQUIRES: the number of groups rounds to 1..5 (mPrepararScripts checks it).
// No trap of its own: a failure throws RunError at once; a file being written
// keeps the lines before it, and later files are not touched.
void mGenerarScripts(const ParametrosScripts& p, RunEnvironment& env);

}  // namespace simensayo
