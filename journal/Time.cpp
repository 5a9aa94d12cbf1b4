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

// A number of one or two digits no more than max, as strptime's %H, %M and %S read it (white
// space before it skipped, a second digit only where it could still fit); the rest of the text
// after it, or null. Not every C library has strptime.
const char* ParseField(const char* text, int max, int& value) {
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) {
        ++text;
    }
    if (!IsDigit(*text)) {
        return nullptr;
    }
    value = *text++ - '0';
    if (value * 10 <= max && IsDigit(*text)) {
        value = value * 10 + (*text++ - '0');
    }
    return value <= max ? text : nullptr;
}

// "H:M" or "HH:MM" into parts; the rest of the text after it, or null.
const char* ParseHoursMinutes(const char* text, std::tm& parts) {
    text = ParseField(text, 23, parts.tm_hour);
    if (text == nullptr || *text != ':') {
        return nullptr;
    }
    return ParseField(text + 1, 59, parts.tm_min);
}

// Seconds since 1970 of calendar fields taken as UTC (what timegm gives, which not every C
// library has): whole days from the civil calendar, then the time of day.
std::time_t UtcSeconds(const std::tm& parts) {
    const long long year = parts.tm_year + 1900LL - (parts.tm_mon < 2 ? 1 : 0);
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const long long yearOfEra = year - era * 400;
    const long long month = parts.tm_mon + 1;
    const long long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + parts.tm_mday - 1;
    const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    const long long days = era * 146097 + dayOfEra - 719468;
    return static_cast<std::time_t>(days * 86400 + parts.tm_hour * 3600LL + parts.tm_min * 60LL +
                                    parts.tm_sec);
}

} // namespace

std::optional<std::time_t> ParseIsoTime(const std::string& text) {
    std::tm parts{};
    const char* rest = ParseDate(text.c_str(), parts);
    if (rest == nullptr) {
        return std::nullopt;
    }
    if (*rest == 'T' || *rest == ' ') {
        const char* time = ParseHoursMinutes(rest + 1, parts);
        if (time == nullptr) {
            return std::nullopt;
        }
        rest = time;
        if (*rest == ':') {
            rest = ParseField(rest + 1, 61, parts.tm_sec);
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
    return UtcSeconds(parts) - *offset;
}

} // namespace journal
