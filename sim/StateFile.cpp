#include "sim/StateFile.h"

#include "platform/WholeFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace sim {

namespace {

constexpr char kHeader[] = "rt417-sim registers 1";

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
    errno = 0;
    std::ifstream in(path);
    if (!in) {
        if (errno == ENOENT) {
            return StateLoad::Missing;
        }
        error = path + ": " + std::strerror(errno);
        return StateLoad::Invalid;
    }
    RegisterFile loaded = registers;
    std::string line;
    int number = 0;
    bool headerSeen = false;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty() || line[0] == '#') {
            continue;
        }
        if (!headerSeen) {
            if (line != kHeader) {
                error = path + ": not a state file of rt417-sim (first line \"" + line + "\")";
                return StateLoad::Invalid;
            }
            headerSeen = true;
            continue;
        }
        unsigned reg = 0;
        unsigned value = 0;
        if (!ParseRegisterLine(line, reg, value)) {
            error = path + ":" + std::to_string(number) +
                    ": expected \"<register 0-63> <value 0-255>\", found \"" + line + "\"";
            return StateLoad::Invalid;
        }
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

bool SaveStateFile(const std::string& path, const RegisterFile& registers, std::string& error) {
    // Through a symbolic link, as the tool saves its settings: the link stays, its file changes.
    const std::string target = platform::FileBehindLink(path);
    const std::string temporary = target + ".tmp";
    {
        std::ofstream out(temporary, std::ios::trunc);
        if (!out) {
            error = temporary + ": " + std::strerror(errno);
            return false;
        }
        out << kHeader << "\n# register value\n";
        for (std::size_t r = 0; r < registers.size(); ++r) {
            out << r << ' ' << static_cast<unsigned>(registers[r]) << '\n';
        }
        out.flush();
        if (!out) {
            error = temporary + ": write error";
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
