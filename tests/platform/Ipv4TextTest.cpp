// An IPv4 address as the links write it, read alike on every system.

#include "platform/Ipv4Text.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <arpa/inet.h>
#endif

#include <string>

namespace {

const struct {
    std::string text;
    bool address;
} kCases[] = {
    {"127.0.0.1", true},
    {"0.0.0.0", true},
    {"255.255.255.255", true},
    {"10.0.0.255", true},
    {"256.0.0.1", false},
    {"1.2.3", false},
    {"1.2.3.4.5", false},
    {"01.2.3.4", false},
    {"1.2.3.04", false},
    {"1..3.4", false},
    {".1.2.3", false},
    {"1.2.3.4.", false},
    {"", false},
    {" 1.2.3.4", false},
    {"1.2.3.4 ", false},
    {"0x7f.0.0.1", false},
    {"1.2.3.1000", false},
    {"localhost", false},
    {std::string("1.2.3.4\0junk", 12), false},
    {"999.1.1.1", false},
};

TEST(Ipv4Text, FourDecimalPartsUpTo255WithoutLeadingZeros) {
    for (const auto& item : kCases) {
        EXPECT_EQ(platform::IsIpv4Text(item.text), item.address) << item.text;
    }
}

#ifndef _WIN32
// The links took glibc's reading so far; a text it took or refused keeps its meaning.
TEST(Ipv4Text, AgreesWithTheCLibrarysReading) {
    for (const auto& item : kCases) {
        in_addr address{};
        const bool glibc = item.text.find('\0') == std::string::npos &&
                           ::inet_pton(AF_INET, item.text.c_str(), &address) == 1;
        EXPECT_EQ(platform::IsIpv4Text(item.text), glibc) << item.text;
    }
}
#endif

} // namespace
