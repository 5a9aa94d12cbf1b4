/*
 * Checks the text form of a link choice and its place in the settings record. Accepted texts are
 * parsed, compared and turned back into canonical text; refused ones must give a reason. The last
 * test applies choices to a record and reads them back, including kinds with extra bits set.
 */
#include "config/model/LinkChoice.h"

#include <gtest/gtest.h>

namespace {

using config::model::LinkChoice;

// Like the builders below, it sets the kind and its own parameters and leaves the rest at their
// defaults, so a comparison of whole choices also shows a stray field.
LinkChoice Com(uint8_t n) {
    LinkChoice s;
    s.kind = data::kLinkCom;
    s.comPortNumber = n;
    return s;
}
LinkChoice Isa(uint16_t base) {
    LinkChoice s;
    s.kind = data::kLinkIsa;
    s.isaBaseAddress = base;
    return s;
}
LinkChoice Kind(uint8_t kind) {
    LinkChoice s;
    s.kind = kind;
    return s;
}
LinkChoice Lan(const char* ip, uint32_t port) {
    LinkChoice s;
    s.kind = data::kLinkLan;
    s.ipAddress = ip;
    s.udpPort = port;
    return s;
}

struct Accepted {
    const char* text;
    LinkChoice choice;
    const char* canonical;
};

// An ISA base is read as hexadecimal with or without a mark, so "isa:300" means 0x300. The
// canonical text has capital digits, at least three of them, and a final h: 0 becomes "isa:000h".
// A LAN text without a port gets 5000.
TEST(LinkChoiceTest, AcceptsEveryKindAndGivesItsCanonicalTextBack) {
    const Accepted cases[] = {
        {"com:1", Com(1), "com:1"},
        {"COM:255", Com(255), "com:255"},
        {"isa:300", Isa(0x300), "isa:300h"},
        {"isa:310h", Isa(0x310), "isa:310h"},
        {"isa:0x2F8", Isa(0x2F8), "isa:2F8h"},
        {"isa:$ffff", Isa(0xFFFF), "isa:FFFFh"},
        {"isa:0", Isa(0), "isa:000h"},
        {"pci", Kind(data::kLinkPci), "pci"},
        {"Usb", Kind(data::kLinkUsb), "usb"},
        {"lan:127.0.0.1", Lan("127.0.0.1", 5000), "lan:127.0.0.1:5000"},
        {"lan:127.0.0.1:65535", Lan("127.0.0.1", 65535), "lan:127.0.0.1:65535"},
        {"lan:127.0.0.1:1", Lan("127.0.0.1", 1), "lan:127.0.0.1:1"},
    };
    for (const Accepted& c : cases) {
        SCOPED_TRACE(c.text);
        // Success must leave the caller's error text as it was.
        std::string error = "untouched";
        const std::optional<LinkChoice> choice = config::model::ParseLinkChoice(c.text, &error);
        ASSERT_TRUE(choice.has_value());
        EXPECT_EQ(*choice, c.choice);
        EXPECT_EQ(error, "untouched");
        EXPECT_EQ(config::model::LinkChoiceText(*choice), c.canonical);
        // The canonical text must parse to the same choice, so a stored text keeps its meaning.
        EXPECT_EQ(config::model::ParseLinkChoice(config::model::LinkChoiceText(*choice)), choice);
    }
}

// reasonPart is a piece of the message that tells which rule refused the text, such as the allowed
// range.
struct Refused {
    const char* text;
    const char* reasonPart;
};

// Numbers must fill their whole field: a space, a sign or a trailing letter is refused, and so is
// a leading zero in an address part. A colon with nothing after it counts as a parameter for usb,
// but as a missing one for com.
TEST(LinkChoiceTest, RefusesWithAReasonThatQuotesTheText) {
    const Refused cases[] = {
        {"", "Neznámý typ rozhraní"},
        {"serial:1", "Neznámý typ rozhraní"},
        {"com", "potřebuje parametr"},
        {"com:", "potřebuje parametr"},
        {"com:0", "1-255"},
        {"com:256", "1-255"},
        {"com:-1", "1-255"},
        {"com: 1", "1-255"},
        {"com:1x", "1-255"},
        {"isa:10000", "0-FFFF"},
        {"isa:3G0", "0-FFFF"},
        {"isa:h", "0-FFFF"},
        {"isa:0x", "0-FFFF"},
        {"pci:1", "nemá parametr"},
        {"usb:", "nemá parametr"},
        {"lan:", "potřebuje parametr"},
        {"lan:127.0.0", "Neplatná IP adresa"},
        {"lan:127.0.0.256", "Neplatná IP adresa"},
        {"lan:127.0.0.01", "Neplatná IP adresa"},
        {"lan:localhost", "Neplatná IP adresa"},
        {"lan:127.0.0.1:", "1-65535"},
        {"lan:127.0.0.1:0", "1-65535"},
        {"lan:127.0.0.1:65536", "1-65535"},
        {"lan:127.0.0.1:50a", "1-65535"},
        {"lan:127.0.0.1:5000:1", "1-65535"},
        {"lan:127.0.0.1:99999999999", "1-65535"},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        EXPECT_FALSE(config::model::ParseLinkChoice(c.text, &error).has_value());
        EXPECT_NE(error.find(c.reasonPart), std::string::npos) << error;
        EXPECT_NE(error.find(std::string("\"") + c.text + "\""), std::string::npos) << error;
    }
    EXPECT_FALSE(config::model::ParseLinkChoice("com:0").has_value()); // no error text asked for
    // A zero byte (from a JSON "\u0000") must not hide the rest of an address.
    const std::string zero("lan:127.0.0.1\0.5:5000", 21);
    // The length 21 is given so that the string keeps its zero byte; built from the literal alone
    // it would stop after 13 characters, at a valid address.
    EXPECT_FALSE(config::model::ParseLinkChoice(zero).has_value());
}

TEST(LinkChoiceTest, RecordTakesTheKindAndOnlyItsParameters) {
    data::TData data;
    data::SetDefaults(&data);
    config::model::ApplyLinkChoice(Lan("127.0.0.1", 5001), data);
    EXPECT_EQ(data.LinkKind, data::kLinkLan);
    EXPECT_EQ(data.IpAddress, "127.0.0.1");
    EXPECT_EQ(data.UdpPort, 5001u);
    // The other kinds' fields and the time-out keep their defaults.
    EXPECT_EQ(data.ComPortNumber, 1);
    EXPECT_EQ(data.IsaBaseAddress, 0x300);
    EXPECT_EQ(data.UdpTimeout, 100u);
    EXPECT_EQ(config::model::LinkChoiceOf(data), Lan("127.0.0.1", 5001));

    config::model::ApplyLinkChoice(Isa(0x2F8), data);
    EXPECT_EQ(data.LinkKind, data::kLinkIsa);
    EXPECT_EQ(data.IsaBaseAddress, 0x2F8);
    // The address from the LAN choice stays in the record, yet the choice read back below carries
    // just the ISA base.
    EXPECT_EQ(data.IpAddress, "127.0.0.1");
    EXPECT_EQ(config::model::LinkChoiceOf(data), Isa(0x2F8));

    // The connection dialog keeps the low 3 bits of the kind; 5-7 name no link.
    data.LinkKind = 8 + data::kLinkCom;
    // 8 adds a bit above the low three, so the kind still reads as COM.
    data.ComPortNumber = 3;
    EXPECT_EQ(config::model::LinkChoiceOf(data), Com(3));
    data.LinkKind = 255;
    // The low three bits of 255 are 7, which names no link.
    EXPECT_FALSE(config::model::LinkChoiceOf(data).has_value());
}

} // namespace
