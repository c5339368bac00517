// Temporary files removed when SIGINT or SIGTERM ends the tool, which then
// exits with 128 + the signal number, as a shell reports it.
#pragma once

namespace dtool {

void install_signal_cleanup();
// Returns false when every slot is taken (the file is then not created).
bool register_temp_file(const char *path);
void unregister_temp_file(const char *path);

}  // namespace dtool
