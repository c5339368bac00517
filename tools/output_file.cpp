/*
 * Writes output files so that an existing regular file keeps its old content until the new one is
 * complete. output_open resolves the path and settles kind, target and tempPath; output_write
 * remembers the first failure; output_commit or output_discard then ends the output. Temporary
 * files and newly made folders are registered for cleanup while they are provisional, and must be
 * unregistered once they are kept or removed. The list filled by make_folders goes to
 * keep_made_folders or remove_made_folders for that.
 */
#include "output_file.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "cleanup_on_signal.h"

namespace dtool {

namespace {

std::string folder_of(const std::string &path) {
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// Follows a chain of symlinks to the path it ends at, which may not exist
// yet (a dangling link is written through to its target).
bool follow_links(const std::string &path, std::string &target, std::string &error) {
    target = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        // A failed lstat also ends the walk with success: the name may not exist yet, and any
        // other trouble shows when the file is opened.
        if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        char buffer[PATH_MAX];
        ssize_t n = readlink(target.c_str(), buffer, sizeof buffer - 1);
        if (n < 0) {
            error = std::strerror(errno);
            return false;
        }
        std::string next(buffer, static_cast<std::size_t>(n));
        // A relative link counts from the folder that holds it: out/last pointing to a.wav gives
        // out/a.wav.
        target = next[0] == '/' ? next : folder_of(target) + next;
    }
    error = std::strerror(ELOOP);
    return false;
}

}  // namespace

bool output_open(OutputFile &out, const std::string &path, std::string &error) {
    out = OutputFile{};
    out.path = path;
    if (path == "-") {
        // Binary data would garble the terminal.
        if (isatty(1)) {
            error = "standard output is a terminal; redirect it or name a file";
            return false;
        }
        out.kind = OutputKind::Stdout;
        out.target = path;
        out.file = stdout;
        return true;
    }
    if (!follow_links(path, out.target, error)) return false;
    struct stat st;
    bool exists = stat(out.target.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
        error = "is a folder";
        return false;
    }
    if (exists && !S_ISREG(st.st_mode)) {
        out.kind = OutputKind::InPlace;
        out.file = std::fopen(out.target.c_str(), "wb");
        if (!out.file) {
            error = std::strerror(errno);
            return false;
        }
        // Of the outputs written in place, a block device can be rewound; a FIFO or character
        // device is treated as a one-way stream.
        out.seekable = S_ISBLK(st.st_mode);
        return true;
    }
    std::size_t slash = out.target.find_last_of('/');
    std::string name = slash == std::string::npos ? out.target : out.target.substr(slash + 1);
    // The temporary file sits beside its target because rename cannot cross file systems. The
    // process id keeps two running copies of the tool from sharing a name.
    out.tempPath = folder_of(out.target) + "." + name + ".part" + std::to_string(getpid());
    // Registered before fopen, so the file never exists without being registered.
    if (!register_temp_file(out.tempPath.c_str())) {
        error = "too many open outputs";
        return false;
    }
    out.file = std::fopen(out.tempPath.c_str(), "wb");
    if (!out.file) {
        error = std::strerror(errno);
        unregister_temp_file(out.tempPath.c_str());
        return false;
    }
    // A file written over keeps its permissions.
    if (exists) fchmod(fileno(out.file), st.st_mode & 07777);
    out.seekable = true;
    return true;
}

bool output_write(OutputFile &out, const void *data, std::size_t n) {
    errno = 0;
    if (out.file && std::fwrite(data, 1, n, out.file) == n) return true;
    // Later failures do not replace the first reason. EIO stands in when there is no open file or
    // fwrite left errno at 0.
    if (out.writeError == 0) out.writeError = errno ? errno : EIO;
    return false;
}

std::string output_write_error(const OutputFile &out) {
    return out.writeError ? std::strerror(out.writeError) : "";
}

bool output_commit(OutputFile &out, std::string &error) {
    errno = 0;
    bool ok = out.file && std::fflush(out.file) == 0 && !std::ferror(out.file);
    // fclose stands before ok so that the file is closed even after a failed flush, and its result
    // counts because the last data may fail there. Standard output stays open.
    if (out.file && out.kind != OutputKind::Stdout) ok = (std::fclose(out.file) == 0) && ok;
    out.file = nullptr;
    // The rename waits for a successful close, so an incomplete file does not take the target's
    // place.
    if (ok && out.kind == OutputKind::Replaced) ok = std::rename(out.tempPath.c_str(), out.target.c_str()) == 0;
    if (!ok) error = std::strerror(errno ? errno : EIO);
    if (!out.tempPath.empty()) {
        if (!ok) std::remove(out.tempPath.c_str());
        unregister_temp_file(out.tempPath.c_str());
    }
    return ok;
}

// What a device or standard output has already received stays there. Clearing file and tempPath
// makes a second call harmless.
void output_discard(OutputFile &out) {
    if (out.file && out.kind != OutputKind::Stdout) std::fclose(out.file);
    if (out.kind == OutputKind::Stdout) std::fflush(stdout);
    out.file = nullptr;
    if (!out.tempPath.empty()) {
        std::remove(out.tempPath.c_str());
        unregister_temp_file(out.tempPath.c_str());
        out.tempPath.clear();
    }
}

bool make_folders(const std::string &path, std::vector<std::string> &made, std::string &error) {
    for (std::size_t at = 1; at <= path.size(); ++at) {
        if (at < path.size() && path[at] != '/') continue;
        // Skips the root and the empty names that doubled or trailing slashes give: /a//b/ tries
        // /a and then /a//b.
        if (path[at - 1] == '/') continue;
        std::string prefix = path.substr(0, at);
        if (mkdir(prefix.c_str(), 0777) == 0) {
            made.push_back(prefix);
            if (register_made_folder(prefix.c_str())) continue;
            // This failure undoes the folders itself and empties made; after a failed mkdir below,
            // made still lists what was created, for the caller to settle.
            remove_made_folders(made);
            error = "too many folders to make";
            return false;
        }
        // The existing name may be a plain file, which is why the whole path is checked with stat
        // after the loop.
        if (errno == EEXIST) continue;
        error = (at == path.size() ? std::string() : "cannot make " + prefix + ": ") + std::strerror(errno);
        return false;
    }
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = "not a folder";
        return false;
    }
    return true;
}

void keep_made_folders(std::vector<std::string> &made) {
    for (const std::string &folder : made) unregister_made_folder(folder.c_str());
    made.clear();
}

void remove_made_folders(std::vector<std::string> &made) {
    for (auto folder = made.rbegin(); folder != made.rend(); ++folder) {
        // rmdir refuses a folder that is not empty, so one that holds files stays. Going backwards
        // removes children before their parents.
        rmdir(folder->c_str());
        unregister_made_folder(folder->c_str());
    }
    made.clear();
}

}  // namespace dtool
