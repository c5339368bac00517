// Temporary files removed when SIGINT or SIGTERM ends the tool, which then
// exits with 128 + the signal number, as a shell reports it; then the folders
// the tool made, those left empty.
#pragma once

namespace dtool {

void install_signal_cleanup();
// Returns false when every slot is taken (the file is then not created).
bool register_temp_file(const char *path);
void unregister_temp_file(const char *path);
// A folder the tool made, removed on a signal if it is empty by then.
bool register_made_folder(const char *path);
void unregister_made_folder(const char *path);

}  // namespace dtool
