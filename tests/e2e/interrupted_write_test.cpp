// SPDX-License-Identifier: GPL-3.0-or-later
// Signals that end a conversion: nothing is left behind, even where the destination is written
// through a named temporary file (a FUSE mount made with bindfs, which has no unnamed files), and
// a long job ends at once.
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <set>
#include <thread>

#include "support/e2e.h"

namespace mirva::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The first of the paths that names an executable file, or an empty path.
fs::path first_program(std::initializer_list<const char*> paths) {
    for (const char* path : paths) {
        if (::access(path, X_OK) == 0)
            return path;
    }
    return {};
}

// A bindfs mount of one folder on another, taken down at the end; reason says why none could be
// made.
class BindfsMount {
public:
    BindfsMount(const fs::path& folder, const fs::path& mount_point) : mount_point_(mount_point) {
        const fs::path bindfs = first_program({"/usr/bin/bindfs", "/usr/local/bin/bindfs"});
        if (bindfs.empty()) {
            reason = "bindfs is not installed";
        } else if (::access("/dev/fuse", R_OK | W_OK) != 0) {
            reason = "/dev/fuse cannot be opened";
        } else {
            auto result = run_program(bindfs, {folder.string(), mount_point.string()},
                                      folder.parent_path(), {.timeout_seconds = 10});
            mounted_ = result.exit_status == 0;
            if (!mounted_)
                reason = "bindfs could not mount: " + result.standard_error;
        }
    }
    ~BindfsMount() {
        if (!mounted_)
            return;
        const fs::path unmount = first_program({"/usr/bin/fusermount3", "/usr/bin/fusermount"});
        if (unmount.empty())
            (void)run_program("/usr/bin/umount", {mount_point_.string()}, "/");
        else
            (void)run_program(unmount, {"-u", mount_point_.string()}, "/");
    }
    BindfsMount(const BindfsMount&) = delete;
    BindfsMount& operator=(const BindfsMount&) = delete;

    bool mounted() const { return mounted_; }
    std::string reason;

private:
    fs::path mount_point_;
    bool mounted_ = false;
};

// The name of the first file created in the watched folder within two seconds, or "".
std::string wait_for_creation(int watch) {
    pollfd ready{watch, POLLIN, 0};
    if (::poll(&ready, 1, 2000) <= 0)
        return "";
    alignas(inotify_event) char buffer[4096];
    auto got = ::read(watch, buffer, sizeof buffer);
    if (got < static_cast<ssize_t>(sizeof(inotify_event)))
        return "";
    const auto* event = reinterpret_cast<const inotify_event*>(buffer);
    return event->len > 0 ? std::string(event->name) : "";
}

std::set<std::string> temporaries_in(const fs::path& folder) {
    std::set<std::string> found;
    for (const std::string& name : names_in(folder)) {
        if (name.starts_with(".mirva-"))
            found.insert(name);
    }
    return found;
}

class InterruptedWrite : public MirvaTest {};

TEST_F(InterruptedWrite, LeavesNoTemporaryFileOnAFileSystemWithoutUnnamedFiles) {
    fs::create_directory(dir / "folder");
    fs::create_directory(dir / "mount");
    BindfsMount mount(dir / "folder", dir / "mount");
    if (!mount.mounted())
        GTEST_SKIP() << "No FUSE mount: " << mount.reason;
    // A random screen as a PCX of 2560x1920 pixels, about 1.2 MB: its write takes a while.
    std::vector<std::uint8_t> random(6912);
    std::mt19937 generator(23);
    for (auto& byte : random)
        byte = static_cast<std::uint8_t>(generator());
    put("random.scr", random);

    // The process is stopped as soon as its temporary file appears; when the file is still
    // there, SIGTERM arrives while it is being written. The write takes a few milliseconds, so
    // most attempts come too late: they are cheap, and tried until three are caught.
    int caught = 0;
    for (int attempt = 0; attempt < 300 && caught < 3; ++attempt) {
        SCOPED_TRACE(attempt);
        int watch = ::inotify_init1(IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(::inotify_add_watch(watch, (dir / "mount").c_str(), IN_CREATE), 0);
        const auto pid = static_cast<pid_t>(
            start_program(MIRVA_BINARY, {"--scale=8", "--border", "random.scr", "mount/out.pcx"},
                          dir.path(), dir / "stdout", dir / "stderr"));
        const std::string created = wait_for_creation(watch);
        ::close(watch);
        ::kill(pid, SIGSTOP);
        int status = 0;
        ::waitpid(pid, &status, WUNTRACED);
        const bool writing = !created.empty() && WIFSTOPPED(status) &&
                             temporaries_in(dir / "folder").count(created) == 1;
        if (writing) {
            ::kill(pid, SIGTERM);
            ++caught;
        }
        ::kill(pid, SIGCONT);
        if (WIFSTOPPED(status))
            ::waitpid(pid, &status, 0);
        if (writing) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
            EXPECT_TRUE(read_file(dir / "stderr").empty());
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        }
        EXPECT_EQ(temporaries_in(dir / "folder"), std::set<std::string>{});
        // Through the mount, whose cache of names would still hold it otherwise.
        fs::remove(dir / "mount" / "out.pcx");
    }
    EXPECT_GT(caught, 0) << "the write was never caught while its file was there";
}

TEST_F(InterruptedWrite, ALongJobEndsAtOnceOnControlC) {
    struct sigaction inherited {};
    ::sigaction(SIGINT, nullptr, &inherited);
    if (inherited.sa_handler == SIG_IGN)
        GTEST_SKIP() << "SIGINT is ignored here, and so in every program started";
    // 64 megapixels of grey, read a row at a time: about a second of work.
    auto made = run_program("/usr/bin/python3",
                            {"-c",
                             "import struct, zlib\n"
                             "def chunk(kind, data):\n"
                             "    return (struct.pack('>I', len(data)) + kind + data +\n"
                             "            struct.pack('>I', zlib.crc32(kind + data)))\n"
                             "header = struct.pack('>IIBBBBB', 8192, 8192, 8, 0, 0, 0, 0)\n"
                             "open('long.png', 'wb').write(b'\\x89PNG\\r\\n\\x1a\\n' +\n"
                             "    chunk(b'IHDR', header) +\n"
                             "    chunk(b'IDAT', zlib.compress(bytes(8193 * 8192), 1)) +\n"
                             "    chunk(b'IEND', b''))\n"},
                            dir.path());
    ASSERT_EQ(made.exit_status, 0) << made.standard_error;
    const auto pid = static_cast<pid_t>(start_program(MIRVA_BINARY, {"long.png", "long.scr"},
                                                      dir.path(), dir / "stdout", dir / "stderr"));
    std::this_thread::sleep_for(100ms);
    const auto sent = std::chrono::steady_clock::now();
    ::kill(pid, SIGINT);
    int status = 0;
    ::waitpid(pid, &status, 0);
    const auto took = std::chrono::steady_clock::now() - sent;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    EXPECT_LT(took, 300ms);
    EXPECT_TRUE(read_file(dir / "stderr").empty());
    EXPECT_FALSE(exists("long.scr"));
}

}  // namespace
}  // namespace mirva::testing
