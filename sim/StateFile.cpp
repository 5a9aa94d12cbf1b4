#include "sim/StateFile.h"

#include "platform/WholeFile.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace sim {

namespace {

constexpr char kHeader[] = "rt417-sim registers 1";

// A line of a file as an error quotes it: its start only, so that a binary file is not dumped.
std::string Quoted(const std::string& line) {
    constexpr std::size_t kLongest = 40;
    return "\"" + (line.size() > kLongest ? line.substr(0, kLongest) + "..." : line) + "\"";
}

bool ParseRegisterLine(const std::string& line, unsigned& reg, unsigned& value) {
    std::istringstream in(line);
    std::string extra;
    if (!(in >> reg >> value) || (in >> extra)) {
        return false;
    }
    return reg < kRegisterCount && value <= 0xFF;
}

} // namespace

StateLoad LoadStateFile(const std::string& path, RegisterFile& registers, std::string& error) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) {
            return StateLoad::Missing;
        }
        error = path + ": " + std::strerror(errno);
        return StateLoad::Invalid;
    }
    if (S_ISDIR(info.st_mode)) {
        error = path + ": " + std::strerror(EISDIR);
        return StateLoad::Invalid;
    }
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": " + std::strerror(errno != 0 ? errno : EIO);
        return StateLoad::Invalid;
    }
    RegisterFile loaded = registers;
    std::array<int, kRegisterCount> seenOnLine{};
    std::string line;
    int number = 0;
    bool headerSeen = false;
    while (std::getline(in, line)) {
        ++number;
        if (number == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) {
            line.erase(0, 3);
        }
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty() || line[0] == '#') {
            continue;
        }
        if (!headerSeen) {
            if (line != kHeader) {
                error = path + ": not a state file of rt417-sim (first line " + Quoted(line) + ")";
                return StateLoad::Invalid;
            }
            headerSeen = true;
            continue;
        }
        unsigned reg = 0;
        unsigned value = 0;
        if (!ParseRegisterLine(line, reg, value)) {
            error = path + ":" + std::to_string(number) +
                    ": expected \"<register 0-63> <value 0-255>\", found " + Quoted(line);
            return StateLoad::Invalid;
        }
        if (seenOnLine[reg] != 0) {
            error = path + ":" + std::to_string(number) + ": register " + std::to_string(reg) +
                    " again (first on line " + std::to_string(seenOnLine[reg]) + ")";
            return StateLoad::Invalid;
        }
        seenOnLine[reg] = number;
        loaded[reg] = static_cast<uint8_t>(value);
    }
    if (in.bad()) {
        error = path + ": read error";
        return StateLoad::Invalid;
    }
    if (!headerSeen) {
        error = path + ": empty, not a state file of rt417-sim";
        return StateLoad::Invalid;
    }
    registers = loaded;
    return StateLoad::Loaded;
}

std::string StateFileText(const RegisterFile& registers) {
    std::ostringstream text;
    text << kHeader << "\n# register value\n";
    for (std::size_t r = 0; r < registers.size(); ++r) {
        text << r << ' ' << static_cast<unsigned>(registers[r]) << '\n';
    }
    return text.str();
}

bool IsInSavedForm(const std::string& path, const RegisterFile& registers) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return bytes == StateFileText(registers);
}

bool SaveStateFile(const std::string& path, const RegisterFile& registers, std::string& error) {
    // Through a symbolic link, as the tool saves its settings: the link stays, its file changes.
    const std::string target = platform::FileBehindLink(path);
    const std::string temporary = target + ".tmp";
    {
        // Errors name the file the user gave: the temporary file is ours.
        std::ofstream out(temporary, std::ios::trunc);
        if (!out) {
            error = path + ": " + std::strerror(errno);
            return false;
        }
        out << StateFileText(registers);
        out.flush();
        if (!out) {
            error = path + ": write error";
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        error = path + ": " + std::strerror(errno);
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace sim
