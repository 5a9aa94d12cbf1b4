/*
 * Turns a failed link call's result into English, alone or as one log line that also carries the
 * numeric code and the driver's own text.
 */
#include "bridge/ResultWords.h"

#include "data/LinkKinds.h"
#include "links/ResultCodes.h"

namespace bridge {

std::string DescribeResult(uint32_t code) {
    if (code == 0) {
        return "success";
    }
    if (code == links::kResultRequestNotBuilt) {
        return "the request could not be built";
    }
    if (code == links::kResultNotBound) {
        return "no link open, or a driver entry not bound";
    }
    // One code per link kind, counted from the base; the upper bound is exclusive.
    if (code >= links::kResultLoadFailed &&
        code < links::kResultLoadFailed + data::kLinkKindCount) {
        return "the link driver library could not be loaded";
    }
    if (code >= links::kResultBadLibrary &&
        code < links::kResultBadLibrary + data::kLinkKindCount) {
        return "the link driver library lacks an entry point";
    }
    if (code < 100) {
        return "the link driver reported a failure";
    }
    return "unknown result code";
}

std::string LogFields(const links::Result& failure) {
    // Quotes and backslashes are escaped and newlines become spaces, so the text stays one quoted
    // field: a"b becomes a\"b.
    std::string quoted;
    for (const char c : failure.text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
        }
        quoted += c == '\n' ? ' ' : c;
    }
    return DescribeResult(failure.code) + " (code=" + std::to_string(failure.code) +
           " driver_text=\"" + quoted + "\")";
}

} // namespace bridge
