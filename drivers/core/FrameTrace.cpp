/*
 * Reads from the environment where a trace goes and formats exchanges for it. The link keeps the
 * descriptor and passes it back with each traced exchange; both frames are encoded again from
 * their fields, and the two lines are joined into one string for a single WriteTrace call.
 */
#include "drivers/core/FrameTrace.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace drivers {

namespace {

std::string Hex(const uint8_t* bytes, std::size_t size) {
    std::string text;
    char byte[4];
    for (std::size_t i = 0; i < size; ++i) {
        // Four chars hold a space, two digits and the terminator.
        std::snprintf(byte, sizeof byte, "%s%02X", i == 0 ? "" : " ", bytes[i]);
        text += byte;
    }
    return text;
}

} // namespace

int TraceDescriptor() {
    const char* variable = std::getenv("RT417_TRACE_FD");
    if (variable == nullptr || *variable == '\0') {
        return -1;
    }
    char* end = nullptr;
    const long fd = std::strtol(variable, &end, 10);
    // Text such as "2x" or "abc" leaves end short of the terminator and turns the trace off.
    if (*end != '\0' || fd < 0 || fd > 1024) {
        return -1;
    }
    return static_cast<int>(fd);
}

void TraceExchange(int fd, const protocol::RequestFrame& request,
                   const protocol::AnswerFrame& answer, uint32_t code,
                   std::chrono::steady_clock::duration took) {
    const protocol::RequestBytes sent = protocol::EncodeRequest(request);
    char milliseconds[32];
    std::snprintf(milliseconds, sizeof milliseconds, " (%.3f ms)\n",
                  std::chrono::duration<double, std::milli>(took).count());
    std::string text = "\u2192 " + Hex(sent.data(), sent.size()) + "\n\u2190 ";
    // The code is the transport's, so a command the module refused still arrives with 0 and its
    // answer frame is shown.
    if (code == 0) {
        const protocol::AnswerBytes received = protocol::EncodeAnswer(answer);
        text += Hex(received.data(), received.size());
    } else {
        text += "nic, kód " + std::to_string(code);
    }
    text += milliseconds;
    WriteTrace(fd, text);
}

} // namespace drivers
