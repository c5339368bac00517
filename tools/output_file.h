// Output files of the tool. What a path names decides how it is written:
// a regular file, or a name that does not exist yet, is written under a
// temporary name in the same folder and renamed when complete; a symlink is
// followed to its target, never replaced; anything else that exists (a
// device, a FIFO) is written in place; "-" is standard output.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

namespace dtool {

enum class OutputKind { Replaced, InPlace, Stdout };

struct OutputFile {
    std::string path;      // as given
    std::string target;    // after following symlinks
    std::string tempPath;  // empty unless kind is Replaced
    OutputKind kind = OutputKind::Replaced;
    bool seekable = false;
    std::FILE *file = nullptr;
    int writeError = 0;    // errno of the first write that failed, else 0
};

bool output_open(OutputFile &out, const std::string &path, std::string &error);
bool output_write(OutputFile &out, const void *data, std::size_t n);
// Why a write failed: the system's reason, "" when none failed.
std::string output_write_error(const OutputFile &out);
// Finishes the output: renames a temporary file over its target.
bool output_commit(OutputFile &out, std::string &error);
// Closes the output and removes its temporary file (nothing is left behind).
void output_discard(OutputFile &out);

// Creates a folder and its missing parents; made gets those it created,
// outermost first, which a signal removes again if they are empty by then.
bool make_folders(const std::string &path, std::vector<std::string> &made, std::string &error);
// The folders made stay (the run succeeded).
void keep_made_folders(std::vector<std::string> &made);
// The folders made are removed, innermost first, where they are empty.
void remove_made_folders(std::vector<std::string> &made);

}  // namespace dtool
