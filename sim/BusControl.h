#pragma once
// The running bus changed from outside, so that a script can play the person at the cabinet:
// lines written into a named pipe add a factory-fresh module or switch modules off and on.
//
//   add              a factory-fresh module joins the bus (address 1, 9600 Bd, factory registers)
//   restart ADDRESS  the modules that answer at ADDRESS are switched off and on
//   restart          every module is switched off and on

#include "platform/NamedPipe.h"
#include "platform/StopEvent.h"
#include "sim/Simulator.h"

#include <string>
#include <vector>

namespace sim {

// Carries out one control line on simulator; what was done (one line, for standard output) or,
// false, why the line was refused.
bool ApplyControlLine(Simulator& simulator, const std::string& line, std::string& report);

// The named pipe the lines arrive on: made when missing, held open for reading and writing so
// that a writer closing it never ends the stream. Linux only.
class ControlPipe {
public:
    // False with the reason when path is something other than a named pipe or cannot be made.
    bool Open(const std::string& path, std::string& error) { return pipe_.Open(path, error); }
    bool IsOpen() const { return pipe_.IsOpen(); }
    platform::Waitable WaitHandle() const { return pipe_.WaitHandle(); }
    // The complete lines that have arrived; a line still being written waits for its end.
    std::vector<std::string> TakeLines();

private:
    platform::NamedPipe pipe_;
    std::string pending_;
};

// Serves the pipe until stop is raised: each line applied and its report written to out at once,
// a refused line's reason to err.
void ServeControlPipe(Simulator& simulator, ControlPipe& pipe, const platform::StopEvent& stop,
                      std::ostream& out, std::ostream& err);

} // namespace sim
