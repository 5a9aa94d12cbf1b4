#include "config/ops/ConnectRequest.h"

#include "config/model/BaudTable.h"
#include "config/ops/ModuleScan.h"

#include <gtest/gtest.h>

namespace config::ops {

using model::LinkChoice;

namespace {

// Each kind's Init cells from the link's own fields; the rate and timing of the index; cell 0 of
// a LAN link left for the sequence to fill with the address text at the call.
TEST(ConnectRequest, TheKindsCellsAndTheRateOfTheIndex) {
    LinkChoice com;
    com.kind = data::kLinkCom;
    com.comPortNumber = 3;
    LinkChoice isa;
    isa.kind = data::kLinkIsa;
    isa.isaBaseAddress = 0x300;
    LinkChoice usb;
    usb.kind = data::kLinkUsb;
    LinkChoice lan;
    lan.kind = data::kLinkLan;
    lan.ipAddress = "127.0.0.1";
    lan.udpPort = 5001;
    const struct {
        LinkChoice link;
        driver_abi::OpenCells cells;
        std::string ipAddress;
    } rows[] = {
        {com, {3}, ""},
        {isa, {0x300}, ""},
        {usb, {}, ""},
        {lan, {0, 5001, 250}, "127.0.0.1"},
    };
    const uint8_t index = config::model::BaudIndexFromRate(19200);
    for (const auto& row : rows) {
        SCOPED_TRACE(int{row.link.kind});
        const links::ConnectRequest request = ConnectRequestFor(row.link, 250, index);
        EXPECT_EQ(request.kind, row.link.kind);
        EXPECT_EQ(request.params, row.cells);
        EXPECT_EQ(request.ipAddress, row.ipAddress);
        EXPECT_EQ(request.baudRate, 19200u);
        EXPECT_EQ(request.timing, config::model::LinkTimingFromIndex(index));
        EXPECT_EQ(request.mode, kLineMode);
        EXPECT_EQ(request.address, 0);
    }
}

} // namespace
} // namespace config::ops
