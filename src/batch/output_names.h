#pragma once
// The files a batch run writes and reads, named before it takes any: an
// option's file (--guardar-diseno, --resumen-csv) that is another file of the
// run, a file the run reads (--diseno, resumen-potencia's results files and
// the designs beside them) that it would write, are refused as files, not
// as texts (./x, an absolute path, a symbolic or hard link). Two names of the
// run's own files (its data and results files) are the run's to refuse
// (common/run_files.h), as in the windows.

#include <ostream>
#include <string>
#include <vector>

#include "batch/command_line.h"
#include "batch/orders.h"
#include "common/text.h"
#include "common/window_state.h"

namespace simensayo {

struct RunFileName {
  enum class Role {
    Own,          // a file the run itself takes (txtBaseDatos, txtResultados, txtCurva, the scripts)
    Beside,       // the design a study leaves beside its results (or the curve)
    SavedDesign,  // --guardar-diseno
    SummaryCsv,   // --resumen-csv
    ReadDesign,   // --diseno
    Input,        // a results file resumen-potencia reads
    InputDesign,  // the design beside one
  };
  Role role;
  Text path;
  // The name the messages use: "--resumen-csv", or the control ("txtBaseDatos").
  std::string name;
  // What the file is: "el fichero de resultados (txtResultados)".
  std::string what;
  // Its path is a control's text that came from --diseno.
  bool fromDesign = false;
};

// Every file the order's run writes or reads, as the words and the window
// name them.
std::vector<RunFileName> runFileNames(const Order& order, const WindowState& window, const CommandLine& options);

// What is wrong with the names, or nothing: an option's file that is another
// file of the run, or a file the run writes that it reads. The design beside
// a study's results may be the design --diseno read (the study run again) or
// the one --guardar-diseno writes.
std::string fileNamesProblem(const std::vector<RunFileName>& names);

// When a file the run writes was named by the design (--diseno), every file
// it writes, each with its whole path, on `out` before the run.
void printFilesWritten(const std::vector<RunFileName>& names, std::ostream& out);

}  // namespace simensayo
