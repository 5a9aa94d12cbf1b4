// The operating system in one place: no file of the programs and libraries includes a POSIX or
// Windows header, except platform/ and the drivers' transports (drivers/core), as
// docs/development.md's per-system files have it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kSource = RT417_SOURCE_DIR;

// Folders that hold no part of a program or library.
const std::set<std::string> kOutside = {"tests",     "bench", "fuzz",  "tools", "scripts",
                                        "packaging", "docs",  "cmake", ".ci",   ".git"};

// Headers only POSIX systems have (C++'s own <csignal>, <climits>, ... are everywhere).
const std::set<std::string> kPosixHeaders = {
    "unistd.h",    "fcntl.h",    "termios.h", "termio.h",  "poll.h",     "dlfcn.h",  "signal.h",
    "netdb.h",     "pwd.h",      "grp.h",     "dirent.h",  "pthread.h",  "syslog.h", "spawn.h",
    "sched.h",     "pty.h",      "utmp.h",    "libgen.h",  "ifaddrs.h",  "glob.h",   "fnmatch.h",
    "semaphore.h", "mqueue.h",   "strings.h", "wordexp.h", "err.h",      "getopt.h", "utime.h",
    "aio.h",       "execinfo.h", "link.h",    "sys/",      "netinet/",   "arpa/",    "net/",
    "linux/",      "asm/",       "bits/",     "systemd/",  "sd-daemon.h"};

// Headers only Windows has.
const std::set<std::string> kWindowsHeaders = {
    "io.h",       "direct.h",   "process.h",      "conio.h",    "tchar.h",
    "shlobj.h",   "shellapi.h", "knownfolders.h", "setupapi.h", "devguid.h",
    "iphlpapi.h", "mswsock.h",  "objbase.h",      "ntddser.h",  "cfgmgr32.h",
    "initguid.h", "devpkey.h",  "lmcons.h",       "afunix.h"};

std::string Lower(std::string text) {
    // The unsigned char parameter matters: std::tolower is undefined for the negative values a
    // plain char can hold.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool IsSystemHeader(const std::string& header) {
    // Compared in lower case because Windows sources spell the same header in several ways, such
    // as Windows.h and windows.h.
    const std::string name = Lower(header);
    for (const std::set<std::string>* list : {&kPosixHeaders, &kWindowsHeaders}) {
        for (const std::string& known : *list) {
            // An entry that ends in '/' is a folder and matches as a prefix, so sys/ covers
            // sys/stat.h. Any other entry has to equal the whole name, so io.h does not match a
            // project's own folder/io.h.
            const bool folder = known.back() == '/';
            if (folder ? name.rfind(known, 0) == 0 : name == known) {
                return true;
            }
        }
    }
    // windows.h, winsock2.h, ws2tcpip.h, winioctl.h, winerror.h, ...
    return name.rfind("win", 0) == 0 || name.rfind("ws2", 0) == 0;
}

// The folders whose files may call the system, and in drivers/core the transports'.
bool MayCallTheSystem(const std::string& relative) {
    // rfind with position 0 tests the start of the path alone, and the slash in the pattern keeps
    // out a folder whose name merely begins with platform.
    if (relative.rfind("platform/", 0) == 0) {
        return true;
    }
    if (relative.rfind("drivers/core/", 0) != 0) {
        return false;
    }
    // The stem has neither folder nor extension, so one prefix covers the header, the source and
    // the per-system variants: SerialLine.h, SerialLine.cpp and SerialLineWindows.cpp.
    const std::string name = fs::path(relative).stem().string();
    for (const char* transport : {"SerialLine", "UdpTransport", "UsbSerialLatency"}) {
        if (name.rfind(transport, 0) == 0) {
            return true;
        }
    }
    // One file per system: what differs between them.
    const auto endsWith = [&name](const std::string& end) {
        // The size is compared first, so that the subtraction in the next step cannot wrap round.
        // It also asks for something before the ending: LinkPosix.cpp passes, a file called just
        // Posix.cpp does not.
        return name.size() > end.size() &&
               name.compare(name.size() - end.size(), end.size(), end) == 0;
    };
    return endsWith("Posix") || endsWith("Windows");
}

// "path:line includes <header>" for every system header outside the allowed places.
std::vector<std::string> Misplaced(const fs::path& root) {
    // Matches quoted and bracketed includes, with blanks allowed round the #. The # has to be the
    // first thing on the line, so an include behind // is not counted.
    const std::regex include(R"re(^\s*#\s*include\s*[<"]([^>"]+)[>"])re");
    std::vector<std::string> found;
    for (auto entry = fs::recursive_directory_iterator(root);
         entry != fs::recursive_directory_iterator(); ++entry) {
        const std::string relative = fs::relative(entry->path(), root).generic_string();
        // The path is relative to the root, so just the top-level folders of these names are left
        // out; a docs folder deeper in the tree is still searched.
        if (entry->is_directory() &&
            (kOutside.count(relative) != 0 || relative.rfind("build", 0) == 0)) {
            // Has to be called before the loop's increment, which is the step that would otherwise
            // enter the folder.
            entry.disable_recursion_pending();
            continue;
        }
        const std::string extension = entry->path().extension().string();
        if (!entry->is_regular_file() || relative.find('/') == std::string::npos ||
            (extension != ".h" && extension != ".cpp" && extension != ".c") ||
            MayCallTheSystem(relative)) {
            continue;
        }
        std::ifstream file(entry->path());
        int number = 0;
        for (std::string line; std::getline(file, line);) {
            ++number;
            std::smatch match;
            if (std::regex_search(line, match, include) && IsSystemHeader(match[1])) {
                found.push_back(relative + ":" + std::to_string(number) + " includes <" +
                                match[1].str() + ">");
            }
        }
    }
    // A directory is walked in no fixed order. Sorting makes the list the same on every system,
    // which the comparison with a literal list below relies on.
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace

TEST(SystemHeaderPlace, RecognisesTheSystemsHeaders) {
    // The cases cover each way of matching: whole name, folder prefix, capitals, and the win and
    // ws2 prefixes. The names that have to stay allowed include limits.h, which is standard C and
    // not a system's own.
    const struct {
        const char* header;
        bool system;
    } cases[] = {
        {"unistd.h", true},
        {"sys/stat.h", true},
        {"netinet/in.h", true},
        {"arpa/inet.h", true},
        {"Windows.h", true},
        {"winsock2.h", true},
        {"ws2tcpip.h", true},
        {"io.h", true},
        {"csignal", false},
        {"cstdio", false},
        {"filesystem", false},
        {"limits.h", false},
        {"platform/IsoTime.h", false},
        {"mosquitto.h", false},
        {"QtWidgets/QWidget", false},
    };
    for (const auto& item : cases) {
        EXPECT_EQ(IsSystemHeader(item.header), item.system) << item.header;
    }
}

TEST(SystemHeaderPlace, FindsAHeaderOutsideItsPlace) {
    // A small tree: the product folder's include is found, platform/'s and a transport's are not.
    const fs::path root =
        fs::temp_directory_path() /
        ("rt417-header-place-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    // A run that was cut short can leave this folder behind, and its old files would be found
    // along with the new ones.
    fs::remove_all(root);
    const auto write = [&root](const std::string& relative, const std::string& text) {
        // An ofstream creates no folders, so they come first. The stream is a temporary: it is
        // closed at the end of its statement, and the text is on file before the search reads it.
        fs::create_directories((root / relative).parent_path());
        std::ofstream(root / relative) << text;
    };
    write("journal/Append.cpp", "#include \"journal/Append.h\"\n#include <fcntl.h>\n");
    write("platform/WholeFilePosix.cpp", "#include <unistd.h>\n");
    write("drivers/core/SerialLineWindows.cpp", "#include <windows.h>\n");
    write("drivers/core/LinkTable.cpp", "#  include <sys/ioctl.h>\n");
    write("tests/journal/AppendTest.cpp", "#include <unistd.h>\n");
    const std::vector<std::string> found = Misplaced(root);
    // The findings are plain strings by now, so the tree can go before the check and is removed
    // even if the check fails.
    fs::remove_all(root);
    EXPECT_EQ(found,
              (std::vector<std::string>{"drivers/core/LinkTable.cpp:1 includes <sys/ioctl.h>",
                                        "journal/Append.cpp:2 includes <fcntl.h>"}));
}

TEST(SystemHeaderPlace, NoSystemHeaderOutsidePlatformAndTheTransports) {
    const std::vector<std::string> found = Misplaced(kSource);
    // Gathers the findings into one message, so that a single run names each file to change.
    std::string list;
    for (const std::string& line : found) {
        list += "\n  " + line;
    }
    EXPECT_TRUE(found.empty()) << "system headers belong in platform/ or the drivers' transports:"
                               << list;
}
