/*
 * Reads the calling thread's allowed CPUs, checks the wanted one against them, and then narrows
 * the set to that one.
 */
#include "bench/CpuPinning.h"

#include <sched.h>

#include <cerrno>
#include <cstring>

namespace bench {

bool PinToCpu(int cpu, std::string& error) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) {
        error = std::string("cannot read the CPUs allowed: ") + std::strerror(errno);
        return false;
    }
    // The range is tested first, because CPU_ISSET is only meaningful for numbers from 0 to
    // CPU_SETSIZE - 1.
    if (cpu < 0 || cpu >= CPU_SETSIZE || !CPU_ISSET(cpu, &allowed)) {
        error = "CPU " + std::to_string(cpu) + " is not one this program may run on";
        return false;
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    if (::sched_setaffinity(0, sizeof one, &one) != 0) {
        error = "cannot pin to CPU " + std::to_string(cpu) + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace bench
