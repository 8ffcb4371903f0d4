// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/files.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <limits>

#include "base/failure.h"

namespace mirva::cli {

bool destination_exists(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

bool is_empty_file(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_size == 0;
}

namespace {

// How an attempt to write the destination ended.
enum class Outcome { written, exists, failed, unsupported };

// The folder the destination is named in: all before its last slash.
std::string folder_of(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool write_all(int descriptor, std::span<const std::uint8_t> bytes, const FileCalls& calls) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        auto put = calls.write(descriptor, bytes.subspan(done).data(), bytes.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

// A file opened with O_TMPFILE has no name until it is linked in, so nothing is ever seen
// half-written and nothing is left behind, whatever happens to the process.
Outcome write_unnamed(const std::string& folder, const std::string& path,
                      std::span<const std::uint8_t> bytes, const FileCalls& calls) {
    int descriptor = calls.open_unnamed(folder.c_str());
    if (descriptor < 0)
        return Outcome::unsupported;
    if (!write_all(descriptor, bytes, calls)) {
        (void)calls.close(descriptor);
        return Outcome::failed;
    }
    // The file cannot be closed before it has a name. Closing a duplicate first reports what a
    // close reports (a network file system's failed write-back), before the name is given.
    int duplicate = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (duplicate < 0 || calls.close(duplicate) != 0) {
        (void)calls.close(descriptor);
        return Outcome::failed;
    }
    // Linking through /proc needs no privilege; AT_EMPTY_PATH works without /proc where the
    // process may use it. Neither replaces a name, nor follows a link standing at it.
    std::string self = "/proc/self/fd/" + std::to_string(descriptor);
    bool linked = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
    if (!linked && errno != EEXIST)
        linked = ::linkat(descriptor, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0;
    int link_error = errno;
    if (!linked) {
        (void)calls.close(descriptor);
        return link_error == EEXIST ? Outcome::exists : Outcome::unsupported;
    }
    if (calls.close(descriptor) != 0) {
        (void)::unlink(path.c_str());
        return Outcome::failed;
    }
    return Outcome::written;
}

// The named temporary file being written, for the handler of the signals that end the process:
// it removes the file, then ends the process as the signal would have. The name is in place
// before the file is created, and pending says whether it is to be removed.
constexpr std::array<int, 4> ENDING_SIGNALS{SIGINT, SIGTERM, SIGHUP, SIGQUIT};
std::array<char, PATH_MAX> pending_name{};
volatile std::sig_atomic_t pending = 0;

extern "C" void remove_pending_and_end(int number) {
    if (pending != 0)
        (void)::unlink(pending_name.data());
    // The action is back to the default (SA_RESETHAND) and the signal is not blocked
    // (SA_NODEFER), so it ends the process here, with the signal's own status.
    (void)::raise(number);
}

void set_pending(const std::string& name) {
    pending = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    std::copy(name.begin(), name.end(), pending_name.begin());
    pending_name[name.size()] = '\0';
    std::atomic_signal_fence(std::memory_order_seq_cst);
    pending = 1;
}

void clear_pending() {
    pending = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

// While it lives, the signals that end the process remove the pending temporary file first.
// Signals the process ignores stay ignored; the earlier actions come back at its end.
class RemovalOnSignals {
public:
    RemovalOnSignals() {
        struct sigaction action {};
        action.sa_handler = remove_pending_and_end;
        action.sa_flags = SA_RESETHAND | SA_NODEFER;
        ::sigemptyset(&action.sa_mask);
        for (std::size_t index = 0; index < ENDING_SIGNALS.size(); ++index) {
            installed_[index] = ::sigaction(ENDING_SIGNALS[index], nullptr, &saved_[index]) == 0 &&
                                saved_[index].sa_handler != SIG_IGN &&
                                ::sigaction(ENDING_SIGNALS[index], &action, nullptr) == 0;
        }
    }
    ~RemovalOnSignals() {
        clear_pending();
        for (std::size_t index = 0; index < ENDING_SIGNALS.size(); ++index) {
            if (installed_[index])
                (void)::sigaction(ENDING_SIGNALS[index], &saved_[index], nullptr);
        }
    }
    RemovalOnSignals(const RemovalOnSignals&) = delete;
    RemovalOnSignals& operator=(const RemovalOnSignals&) = delete;

private:
    std::array<struct sigaction, ENDING_SIGNALS.size()> saved_{};
    std::array<bool, ENDING_SIGNALS.size()> installed_{};
};

// A name for a temporary file that no other process picks: O_EXCL refuses one taken anyway.
std::string temporary_name(const std::string& folder, unsigned attempt) {
    std::uint64_t random = 0;
    if (::getrandom(&random, sizeof random, GRND_NONBLOCK) != sizeof random) {
        struct timespec now {};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        random = static_cast<std::uint64_t>(now.tv_nsec) * 0x9E3779B97F4A7C15ull + attempt;
    }
    std::array<char, 64> name{};
    (void)std::snprintf(name.data(), name.size(), "/.mirva-%d-%016llx",
                        static_cast<int>(::getpid()), static_cast<unsigned long long>(random));
    return folder + name.data();
}

// Where a file system has no unnamed files: a named one, written and closed, then linked (or,
// where hard links are missing, renamed) to the destination without replacing it.
Outcome write_named(const std::string& folder, const std::string& path,
                    std::span<const std::uint8_t> bytes, const FileCalls& calls) {
    constexpr unsigned ATTEMPTS = 100;
    const RemovalOnSignals removal;
    std::string temporary;
    int descriptor = -1;
    for (unsigned attempt = 0; attempt < ATTEMPTS && descriptor < 0; ++attempt) {
        temporary = temporary_name(folder, attempt);
        if (temporary.size() >= pending_name.size())
            return Outcome::failed;  // No such name can be created.
        set_pending(temporary);
        descriptor =
            ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (descriptor < 0)
            clear_pending();  // The name, if taken, is another's.
        if (descriptor < 0 && errno != EEXIST)
            return Outcome::failed;
    }
    if (descriptor < 0)
        return Outcome::failed;
    bool written = write_all(descriptor, bytes, calls);
    if (calls.close(descriptor) != 0 || !written) {
        (void)::unlink(temporary.c_str());
        return Outcome::failed;
    }
    Outcome outcome = Outcome::written;
    if (::link(temporary.c_str(), path.c_str()) != 0) {
        if (errno == EEXIST)
            outcome = Outcome::exists;
        else if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(),
                             RENAME_NOREPLACE) == 0)
            return Outcome::written;  // The destination holds the file; nothing is pending.
        else
            outcome = errno == EEXIST ? Outcome::exists : Outcome::failed;
    }
    (void)::unlink(temporary.c_str());
    return outcome;
}

int open_unnamed_file(const char* folder) {
    return ::open(folder, O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
}

}  // namespace

const FileCalls& system_file_calls() {
    static const FileCalls calls{open_unnamed_file, ::write, ::close};
    return calls;
}

void write_new_file(const std::string& path, std::span<const std::uint8_t> bytes,
                    const FileCalls& calls) {
    std::string folder = folder_of(path);
    Outcome outcome = write_unnamed(folder, path, bytes, calls);
    if (outcome == Outcome::unsupported)
        outcome = write_named(folder, path, bytes, calls);
    if (outcome == Outcome::exists)
        base::fatal(base::MSG_DESTINATION_EXISTS, path);
    if (outcome != Outcome::written)
        base::fatal(base::MSG_CREATE_DESTINATION, path);
}

void write_into_empty_file(const std::string& path, std::span<const std::uint8_t> bytes) {
    // No O_CREAT and no O_TRUNC: the file must be there, and what is checked empty is written.
    int descriptor = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        base::fatal(base::MSG_CREATE_DESTINATION, path);
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size != 0) {
        (void)::close(descriptor);
        base::fatal(base::MSG_DESTINATION_EXISTS, path);
    }
    const bool written = write_all(descriptor, bytes, system_file_calls());
    if (::close(descriptor) != 0 || !written)
        base::fatal(base::MSG_CREATE_DESTINATION, path);
}

}  // namespace mirva::cli
