#include "journal/Time.h"

#include "platform/IsoTime.h"

#include <chrono>

#include <cstring>
#include <string>

namespace journal {

std::string NowIsoTime() {
    return platform::IsoTime(std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count());
}

namespace {

// The offset east of UTC in seconds, from "Z", "+HH:MM", "+HHMM" or "+HH".
std::optional<long> ParseOffset(const char* text) {
    if (std::strcmp(text, "Z") == 0) {
        return 0;
    }
    if (text[0] != '+' && text[0] != '-') {
        return std::nullopt;
    }
    std::string digits;
    for (const char* c = text + 1; *c != '\0'; ++c) {
        if (*c == ':' && digits.size() == 2) {
            continue;
        }
        if (*c < '0' || *c > '9') {
            return std::nullopt;
        }
        digits += *c;
    }
    if (digits.size() != 2 && digits.size() != 4) {
        return std::nullopt;
    }
    const long hours = std::stol(digits.substr(0, 2));
    const long minutes = digits.size() == 4 ? std::stol(digits.substr(2, 2)) : 0;
    if (hours > 23 || minutes > 59) {
        return std::nullopt;
    }
    const long seconds = hours * 3600 + minutes * 60;
    return text[0] == '-' ? -seconds : seconds;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// "YYYY-MM-DD" at the start of text, a day the calendar has, into parts; the rest of the text
// after it, or null. strptime alone would take a year of any width and roll 31 February on into
// March.
const char* ParseDate(const char* text, std::tm& parts) {
    for (int i = 0; i < 10; ++i) {
        const bool dash = i == 4 || i == 7;
        if (dash ? text[i] != '-' : !IsDigit(text[i])) {
            return nullptr;
        }
    }
    const auto number = [text](int from, int digits) {
        int value = 0;
        for (int i = from; i < from + digits; ++i) {
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    const int year = number(0, 4);
    const int month = number(5, 2);
    const int day = number(8, 2);
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int days[] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1 || day > days[month - 1]) {
        return nullptr;
    }
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    return text + 10;
}

} // namespace

std::optional<std::time_t> ParseIsoTime(const std::string& text) {
    std::tm parts{};
    const char* rest = ParseDate(text.c_str(), parts);
    if (rest == nullptr) {
        return std::nullopt;
    }
    if (*rest == 'T' || *rest == ' ') {
        const char* time = strptime(rest + 1, "%H:%M", &parts);
        if (time == nullptr) {
            return std::nullopt;
        }
        rest = time;
        if (*rest == ':') {
            rest = strptime(rest + 1, "%S", &parts);
            if (rest == nullptr) {
                return std::nullopt;
            }
            // The entries' own milliseconds: a filter of whole seconds ignores them.
            if (*rest == '.' && rest[1] >= '0' && rest[1] <= '9') {
                ++rest;
                while (*rest >= '0' && *rest <= '9') {
                    ++rest;
                }
            }
        }
    }
    if (*rest == '\0') {
        parts.tm_isdst = -1;
        const std::time_t t = mktime(&parts);
        return t == -1 ? std::nullopt : std::optional<std::time_t>(t);
    }
    const std::optional<long> offset = ParseOffset(rest);
    if (!offset) {
        return std::nullopt;
    }
    return timegm(&parts) - *offset;
}

} // namespace journal
