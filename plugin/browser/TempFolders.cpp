// Private temporary folders: naming, locking, removal without following links, and the sweep of
// the folders that killed processes left.
#include "plugin/browser/TempFolders.h"

#include "plugin/Limits.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace tvx::plugin {

namespace {

constexpr char kPrefix[] = "tvx-";
constexpr size_t kRandomChars = 6;  // mkdtemp's XXXXXX

// A folder of a live instance and the descriptor that holds its lock.
struct LiveFolder {
    std::string path;
    int lock = -1;
    // A forked child that exits normally runs the exit handlers it inherited: it must not take
    // its parent's folders with it.
    pid_t owner = 0;
};

// Never destroyed: the exit handler that reads them runs after the statics' destructors.
std::mutex& live_mutex() {
    static auto* m = new std::mutex;
    return *m;
}

std::vector<LiveFolder>& live() {
    static auto* folders = new std::vector<LiveFolder>;
    return *folders;
}

const char* temp_root() {
    const char* base = std::getenv("TMPDIR");
    return base && *base ? base : "/tmp";
}

// Removes everything inside the folder open at `dir`; links and files are unlinked, folders are
// entered (never through a link) down to the depth limit. False when something stayed.
bool remove_contents(int dir, int depth) {
    const int copy = ::dup(dir);
    if (copy < 0) return false;
    DIR* d = ::fdopendir(copy);
    if (!d) {
        ::close(copy);
        return false;
    }
    // Names first: removing while reading may make the listing skip entries.
    std::vector<std::string> names;
    try {
        while (dirent* e = ::readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
    } catch (...) {
        ::closedir(d);
        return false;
    }
    ::closedir(d);
    bool all = true;
    for (const std::string& name : names) {
        if (::unlinkat(dir, name.c_str(), 0) == 0 || errno == ENOENT) continue;
        if (errno != EISDIR && errno != EPERM) {
            all = false;
            continue;
        }
        if (depth >= kMaxTempFolderDepth) {
            all = false;
            continue;
        }
        const int sub = ::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub < 0) {
            all = false;
            continue;
        }
        all = remove_contents(sub, depth + 1) && all;
        ::close(sub);
        if (::unlinkat(dir, name.c_str(), AT_REMOVEDIR) != 0) all = false;
    }
    return all;
}

// Whether a name is "tvx-<pid>-XXXXXX"; the pid is written to `pid`.
bool folder_name(const char* name, pid_t* pid) {
    if (std::strncmp(name, kPrefix, sizeof kPrefix - 1) != 0) return false;
    const char* p = name + sizeof kPrefix - 1;
    long value = 0;
    const char* digits = p;
    while (*p >= '0' && *p <= '9' && p - digits < 10) value = value * 10 + (*p++ - '0');
    if (p == digits || *p != '-' || value <= 0) return false;
    ++p;
    size_t random = 0;
    for (; p[random]; ++random) {
        const char c = p[random];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
    }
    if (random != kRandomChars) return false;
    *pid = pid_t(value);
    return true;
}

// Whether the process still runs (or may: one of another user answers EPERM).
bool process_runs(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

void remove_live_at_exit() {
    std::vector<LiveFolder> left;
    {
        std::lock_guard<std::mutex> guard(live_mutex());
        left.swap(live());
    }
    for (const LiveFolder& f : left) {
        if (f.owner != ::getpid()) continue;
        const int dir = ::open(f.path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (dir >= 0) {
            remove_contents(dir, 0);
            ::close(dir);
        }
        ::rmdir(f.path.c_str());
        if (f.lock >= 0) ::close(f.lock);
    }
}

}  // namespace

int SweepTempFolders() {
    const int root = ::open(temp_root(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root < 0) return 0;
    const int copy = ::dup(root);
    DIR* d = copy >= 0 ? ::fdopendir(copy) : nullptr;
    if (!d) {
        if (copy >= 0) ::close(copy);
        ::close(root);
        return 0;
    }
    std::vector<std::string> candidates;
    try {
        while (dirent* e = ::readdir(d)) {
            pid_t pid = 0;
            if (folder_name(e->d_name, &pid) && pid != ::getpid() && !process_runs(pid))
                candidates.emplace_back(e->d_name);
        }
    } catch (...) {
    }
    ::closedir(d);
    int removed = 0;
    for (const std::string& name : candidates) {
        struct stat st{};
        if (::fstatat(root, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) ||
            st.st_uid != ::geteuid())
            continue;
        const int dir = ::openat(root, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (dir < 0) continue;
        // A lock still held is a folder in use: a sound child of the dead process may still read
        // from it, or a viewer in another process namespace owns it.
        if (::flock(dir, LOCK_EX | LOCK_NB) == 0) {
            remove_contents(dir, 0);
            if (::unlinkat(root, name.c_str(), AT_REMOVEDIR) == 0) ++removed;
        }
        ::close(dir);
    }
    ::close(root);
    return removed;
}

bool MakeTempFolder(char* path, size_t size) {
    static std::once_flag started;
    std::call_once(started, [] {
        SweepTempFolders();
        std::atexit(remove_live_at_exit);
    });
    const int n = std::snprintf(path, size, "%s/%s%ld-XXXXXX", temp_root(), kPrefix, long(::getpid()));
    // Room for the trailing '/' as well.
    if (n < 0 || size_t(n) + 2 > size) {
        if (size > 0) path[0] = '\0';
        errno = ENAMETOOLONG;
        std::perror("mkdir");
        return false;
    }
    if (!::mkdtemp(path)) {
        std::perror("mkdir");
        path[0] = '\0';
        return false;
    }
    const int lock = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (lock >= 0) ::flock(lock, LOCK_EX | LOCK_NB);
    try {
        std::lock_guard<std::mutex> guard(live_mutex());
        live().push_back(LiveFolder{path, lock, ::getpid()});
    } catch (...) {
        // Not listed: the folder still goes with its instance; only the exit handler misses it.
        if (lock >= 0) ::close(lock);
    }
    path[n] = '/';
    path[n + 1] = '\0';
    return true;
}

bool RemoveTempFolder(const char* path) {
    if (!path || !*path) return true;
    std::string folder(path);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir >= 0) {
        remove_contents(dir, 0);
        ::close(dir);
    }
    const bool removed = ::rmdir(folder.c_str()) == 0 || errno == ENOENT;
    if (!removed) std::perror("rmdir");
    int lock = -1;
    {
        std::lock_guard<std::mutex> guard(live_mutex());
        auto& folders = live();
        for (size_t i = 0; i < folders.size(); ++i)
            if (folders[i].path == folder) {
                lock = folders[i].lock;
                folders.erase(folders.begin() + std::ptrdiff_t(i));
                break;
            }
    }
    if (lock >= 0) ::close(lock);
    return removed;
}

}  // namespace tvx::plugin
