#pragma once
// Keeping a benchmark and the peers it starts on one CPU. On a virtual machine whose idle CPUs
// halt, a peer on another CPU is woken through the hypervisor at every exchange, which costs
// tens of microseconds and varies from one to the next; on one CPU the peer runs while its
// client waits, and an exchange costs what the two sides and the kernel do.

#include <string>

namespace bench {

// Pins the calling thread, and the processes it starts from then on, to CPU cpu. False, with
// why in error, when cpu is not one this process may run on.
bool PinToCpu(int cpu, std::string& error);

} // namespace bench
