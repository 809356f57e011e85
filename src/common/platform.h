#pragma once
// What the batch command asks of the operating system besides its output
// files (output_file.h): the program's words, its console, a request to
// stop from outside (Ctrl-C, SIGTERM), and the names of the files it reads
// and checks. platform_posix.cpp implements them for Linux,
// platform_windows.cpp (with output_file_windows.cpp) for Windows.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"

namespace simensayo {

// The words after the program's name as UTF-8: argv as given on Linux; on
// Windows the UTF-16 command line, whatever the code page.
std::vector<std::string> programWords(int argc, char** argv);

// Makes a request to stop from outside end the run at its next line
// (requestInterruption, with SIGINT for Ctrl-C, SIGTERM for SIGTERM or a
// closed console window); a second Ctrl-C ends the program at once. A closed
// stdout pipe makes writes fail instead of ending the program. On Windows
// the console shows the UTF-8 the program writes.
void prepareProcess();

// The name of a file as the system's file functions take it: the UTF-8
// bytes on Linux, UTF-16 on Windows.
std::filesystem::path systemPath(std::string_view utf8);
std::filesystem::path systemPath(TextView name);

// Whether this process may write the file (exists) or make a file in the
// folder (!exists).
bool mayWrite(const std::filesystem::path& file, bool exists);

}  // namespace simensayo
