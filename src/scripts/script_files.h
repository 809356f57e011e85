#pragma once
// The four script files for the outside entity simulator: condition,
// initialisation, iteration and jump time, written in that order under the
// path prefix, each complete and closed before the next is opened.

#include "common/run_environment.h"
#include "common/run_error.h"
#include "scripts/parameters.h"

namespace simensayo {

inline constexpr char16_t kCondicioFile[] = u"FuncioCondicio.vbs";
inline constexpr char16_t kInicialitzacioFile[] = u"FuncioInicialitzacio.vbs";
inline constexpr char16_t kIteracioFile[] = u"FuncioIteracio.vbs";
inline constexpr char16_t kTempsSaltFile[] = u"FuncioTempsSalt.vbs";

// A text that the scripts would carry as code rather than as a number: a line
// break, a ':', a quote or a letter would be a statement of its own, and a
// design file from someone else can hold one. Its description names the field.
class ScriptTextRefused : public RunError {
 public:
  explicit ScriptTextRefused(TextView field);
};

// Refuses (ScriptTextRefused) any typed text that goes into the scripts and
// is not a number once its first comma is a point: Mu, txtSdv(0), txtSdv(1),
// txtSdvError. A number passes as typed, spaces around it included.
void checkTypedScriptNumbers(const ParametrosScripts& p);

// Writes the files from the record's texts, the output fields included.
// REQUIRES: the number of groups rounds to 1..5 (mPrepararScripts checks it).
// Every text it pastes (the output fields too) is checked as a number before
// the first file is opened. No trap of its own: a failure throws RunError at once; a file being written
// keeps the lines before it, and later files are not touched.
void mGenerarScripts(const ParametrosScripts& p, RunEnvironment& env);

}  // namespace simensayo
