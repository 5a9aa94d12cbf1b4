/*
 * Drives the link binding against scripted driver libraries, whose call logs show what reached the
 * driver. LinkInit binds a library and opens a link, the other calls work through what is bound,
 * and LinkDone releases it. That state lives in the binding and carries over from call to call, as
 * does a library directory once set. The binding's own results are 10 for a bad kind or nothing
 * bound, 100 plus the kind for a failed load and 110 plus the kind for a library lacking an entry;
 * other codes come from the driver.
 */
#include "links/LinkBinding.h"

#include "tests/fixtures/ScriptedDriver.h"
#include "tests/links/FixtureCopy.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

// Expected for codes from 100 up that match neither of the binding's two message ranges.
const char* const kUnknownCode = "neznámý chybový kód";

driver_abi::OpenCells NoParams() {
    return driver_abi::OpenCells{};
}

// Opens the fixture's control entries on a copy, so a test can script it.
template <typename Fn> Fn ControlOf(const platform::SharedLibrary& library, const char* name) {
    // Nothing checks that Fn fits the exported function, so each use must pair the type with its
    // own name, as Fixture_SetInit_fn with "Fixture_SetInit".
    return reinterpret_cast<Fn>(library.Symbol(name));
}

TEST(LinkInit, KindAboveFourGivesTenAndLoadsNothing) {
    FixtureCopy copies(FixtureCopy::kAllKinds);
    // A non-zero start value shows that a rejected kind leaves the caller's handle unwritten.
    uint32_t handle = 77;
    EXPECT_EQ(links::LinkInit(5, &handle, NoParams()), 10u);
    EXPECT_EQ(handle, 77u);
    for (uint8_t kind = 0; kind < 5; ++kind)
        EXPECT_FALSE(copies.IsLoaded(kind)) << int(kind);
    links::TransferBlock request{}, answer{};
    uint32_t status = 0, result = 0;
    // Kind 4 is valid here; the 10 comes from nothing being bound after the rejected LinkInit.
    EXPECT_EQ(links::LinkSend(4, 1, request, answer, &status, &result), 10u);
}

TEST(LinkInit, MissingLibraryGivesLoadFailureWithItsText) {
    const char* const texts[] = {
        "chyba inicializace knihovny LSER418.DLL", "chyba inicializace knihovny LKD418.DLL",
        "chyba inicializace knihovny LKD1418.DLL", "chyba inicializace knihovny LKS1418.DLL",
        "chyba inicializace knihovny LKN1418.DLL"};
    testsupport::ScratchDirectory empty;
    // With an empty folder as the search directory each kind misses its file, so kind 3, for
    // example, gives 103 and the text naming LKS1418.DLL.
    links::LinkSetLibraryDirectory(empty.Path());
    for (uint8_t kind = 0; kind < 5; ++kind) {
        uint32_t handle = 0;
        const uint32_t result = links::LinkInit(kind, &handle, NoParams());
        EXPECT_EQ(result, 100u + kind);
        EXPECT_EQ(links::MessageText(kind, result), texts[kind]);
    }
    // The setting outlasts the test, so it is cleared for those that follow.
    links::LinkSetLibraryDirectory("");
}

TEST(LinkInit, FirstFileFoundIsUsedEvenWhenItCannotBeLoaded) {
    testsupport::ScratchDirectory folder;
    // The file is present, so locating it succeeds and the failure comes from loading it. The
    // result is still 104, the same code as for a missing file.
    std::ofstream(folder.Path() + "/LKN1418.DLL") << "not a shared library";
    links::LinkSetLibraryDirectory(folder.Path());
    uint32_t handle = 0;
    EXPECT_EQ(links::LinkInit(4, &handle, NoParams()), 104u);
    links::LinkSetLibraryDirectory("");
}

TEST(LinkInit, LibraryLackingAnEntryIsRefusedAndReleased) {
    struct Case {
        const char* variant;
        uint8_t kind;
        const char* text;
    };
    // The code is 110 plus the kind: 112 and 114 for the first two rows, 110 for the last. The
    // text depends on the kind and not on which entry is missing.
    const Case cases[] = {
        {"missing_getconfig", 2, "chybná knihovna LKD1418.DLL"},
        {"missing_getconfig", 4, "chybná knihovna LKN1418.DLL"},
        {"missing_entry", 0, "chybná knihovna LSER418.DLL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.variant) + " kind " + std::to_string(c.kind));
        FixtureCopy copy(c.kind, c.variant);
        uint32_t handle = 0;
        const uint32_t result = links::LinkInit(c.kind, &handle, NoParams());
        EXPECT_EQ(result, 110u + c.kind);
        EXPECT_EQ(links::MessageText(c.kind, result), c.text);
        // A refused library must not stay mapped, unlike one whose Init ran and failed.
        EXPECT_FALSE(copy.IsLoaded(c.kind));
        EXPECT_EQ(handle, 0u);
    }
}

TEST(LinkInit, RefusedLibraryIsNeverInitialised) {
    fixtures::ScriptedDriver driver(3, "missing_getconfig");
    uint32_t handle = 0;
    EXPECT_EQ(links::LinkInit(3, &handle, NoParams()), 113u);
    // An empty log means the entries are checked before Init is called, so a refused driver never
    // gets to run its own code.
    EXPECT_TRUE(driver.Calls().empty());
}

TEST(LinkInit, EachKindGetsItsInitShape) {
    std::string ip = "127.0.0.1";
    driver_abi::OpenCells params{};
    params[0] = 0x2F8;
    for (uint8_t kind = 0; kind < 4; ++kind) {
        SCOPED_TRACE(int(kind));
        fixtures::ScriptedDriver driver(kind);
        driver.SetInit(0, 40 + kind);
        uint32_t handle = 0;
        EXPECT_EQ(links::LinkInit(kind, &handle, params), 0u);
        EXPECT_EQ(handle, 40u + kind);
        const auto inits = driver.Calls("Init");
        ASSERT_EQ(inits.size(), 1u);
        // Kinds 0 and 1 share one form of Init, in which the first cell arrives as a plain
        // argument. Kinds 2 and 3 share another, and kind 4 has a third that takes the cells.
        EXPECT_EQ(inits[0].initShape, kind < 2 ? 0 : 1);
        if (kind < 2) {
            EXPECT_EQ(inits[0].args[0], 0x2F8u);
        }
        links::LinkDone(kind, &handle);
    }

    fixtures::ScriptedDriver lan(4);
    params = driver_abi::OpenCells{};
    // The cell carries only the address of the characters, so the string must stay alive and
    // unmodified while LinkInit runs.
    params[0] = reinterpret_cast<intptr_t>(ip.c_str());
    params[1] = 5000;
    params[2] = 250;
    uint32_t handle = 0;
    EXPECT_EQ(links::LinkInit(4, &handle, params), 0u);
    EXPECT_EQ(handle, 1u);
    const auto inits = lan.Calls("Init");
    ASSERT_EQ(inits.size(), 1u);
    EXPECT_EQ(inits[0].initShape, 2);
    EXPECT_STREQ(inits[0].text, "127.0.0.1");
    EXPECT_EQ(inits[0].cells[1], 5000);
    EXPECT_EQ(inits[0].cells[2], 250);
    // The last cell is checked too, which shows that unused cells reach the driver as zero.
    EXPECT_EQ(inits[0].cells[15], 0);
    links::LinkDone(4, &handle);
}

TEST(LinkInit, FailedInitIsReturnedUnchangedAndKeepsTheLibraryBound) {
    fixtures::ScriptedDriver driver(1);
    // The code needs more than 16 bits, so any narrowing on the way back would show. The scripted
    // handle 9 must not reach the caller, whose 3 stays.
    driver.SetInit(0x12345, 9);
    uint32_t handle = 3;
    EXPECT_EQ(links::LinkInit(1, &handle, NoParams()), 0x12345u);
    EXPECT_EQ(handle, 3u);
    // Still bound: its texts and Done serve until the next LinkInit.
    EXPECT_EQ(links::MessageText(1, 7), "chyba č. 7");
    EXPECT_EQ(links::LinkDone(1, &handle), 0u);
    EXPECT_EQ(driver.Calls("Done").size(), 1u);
}

// Releasing it could pull the code from under a thread its driver left running.
TEST(LinkInit, LibraryOfAFailedInitStaysLoadedAndTheNextInitBindsItAgain) {
    FixtureCopy copy(2);
    platform::SharedLibrary script;
    // The test opens the same library file itself, so that the scripted values are in place before
    // LinkInit binds it.
    ASSERT_TRUE(script.Open(copy.Path(2)));
    ControlOf<Fixture_SetInit_fn>(script, "Fixture_SetInit")(8, 0);
    uint32_t handle = 0;
    EXPECT_EQ(links::LinkInit(2, &handle, NoParams()), 8u);
    EXPECT_EQ(links::MessageText(2, 8), "chyba č. 8");

    // An invalid kind ends the current binding, and closing the script handle drops the test's own
    // reference. The library being loaded after both shows that the binding still holds it.
    EXPECT_EQ(links::LinkInit(5, &handle, NoParams()), 10u);
    script.Close();
    EXPECT_TRUE(copy.IsLoaded(2));

    ASSERT_TRUE(script.Open(copy.Path(2)));
    ControlOf<Fixture_SetInit_fn>(script, "Fixture_SetInit")(0, 6);
    EXPECT_EQ(links::LinkInit(2, &handle, NoParams()), 0u);
    EXPECT_EQ(handle, 6u);
    // Never unloaded in between: the driver's call log still holds the first Init.
    size_t inits = 0;
    FixtureCall call{};
    // The log is read by index until Fixture_GetCall reports that there is no such call.
    for (size_t i = 0; ControlOf<Fixture_GetCall_fn>(script, "Fixture_GetCall")(i, &call); ++i) {
        inits += std::string(call.entry) == "Init";
    }
    EXPECT_EQ(inits, 2u);
    EXPECT_EQ(links::LinkDone(2, &handle), 0u);
}

TEST(LinkInit, LibraryWithAnOpenLinkStaysLoadedWhenAnotherKindIsBound) {
    FixtureCopy copy(4);
    uint32_t lanHandle = 0;
    // This link is left open on purpose while kind 3 is bound and closed. Unloading the first
    // library at that point would remove code that its open link still depends on.
    ASSERT_EQ(links::LinkInit(4, &lanHandle, NoParams()), 0u);

    fixtures::ScriptedDriver usb(3);
    uint32_t usbHandle = 0;
    ASSERT_EQ(links::LinkInit(3, &usbHandle, NoParams()), 0u);
    EXPECT_EQ(links::LinkDone(3, &usbHandle), 0u);
    EXPECT_TRUE(copy.IsLoaded(4));
}

TEST(LinkSetConfig, PassesItsArgumentsAndResult) {
    fixtures::ScriptedDriver driver(0);
    // The driver's 21 must come back as it is, which tells it apart from the binding's 10.
    driver.SetSetConfigResult(21);
    uint32_t handle = 0;
    ASSERT_EQ(links::LinkInit(0, &handle, NoParams()), 0u);
    EXPECT_EQ(links::LinkSetConfig(0, handle, 19200, 15, 2), 21u);
    const auto calls = driver.Calls("SetConfig");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].handle, handle);
    EXPECT_EQ(calls[0].args[0], 19200u);
    EXPECT_EQ(calls[0].args[1], 15u);
    EXPECT_EQ(calls[0].args[2], 2u);
    EXPECT_EQ(links::LinkSetConfig(5, handle, 19200, 15, 2), 10u);
    links::LinkDone(0, &handle);
    // A valid kind and the earlier arguments no longer help once LinkDone has released the
    // library.
    EXPECT_EQ(links::LinkSetConfig(0, handle, 19200, 15, 2), 10u);
}

TEST(LinkDone, ReleasesTheLibraryWhateverDoneReturns) {
    for (const uint32_t doneResult : {0u, 7u}) {
        SCOPED_TRACE(doneResult);
        FixtureCopy copy(4);
        uint32_t handle = 0;
        {
            // The inner scope closes the test's own handle to the library. If it stayed open,
            // IsLoaded would be true after LinkDone whatever the binding did.
            platform::SharedLibrary script;
            ASSERT_TRUE(script.Open(copy.Path(4)));
            ControlOf<Fixture_SetInit_fn>(script, "Fixture_SetInit")(0, 5);
            ControlOf<Fixture_SetDoneResult_fn>(script, "Fixture_SetDoneResult")(doneResult);
            ASSERT_EQ(links::LinkInit(4, &handle, NoParams()), 0u);
        }
        EXPECT_EQ(handle, 5u);
        EXPECT_EQ(links::LinkDone(4, &handle), doneResult);
        EXPECT_EQ(handle, doneResult == 0 ? 0u : 5u); // stored back by the driver
        EXPECT_FALSE(copy.IsLoaded(4));
        // The library was released even when Done returned 7, so a second LinkDone finds nothing
        // bound.
        EXPECT_EQ(links::LinkDone(4, &handle), 10u);
    }
}

TEST(LinkDone, KindAboveFourLeavesTheLinkOpen) {
    fixtures::ScriptedDriver driver(4);
    uint32_t handle = 0;
    ASSERT_EQ(links::LinkInit(4, &handle, NoParams()), 0u);
    // The bad kind is turned away before the driver is reached. The 0 from the next LinkDone shows
    // that the binding was left intact.
    EXPECT_EQ(links::LinkDone(5, &handle), 10u);
    EXPECT_TRUE(driver.Calls("Done").empty());
    EXPECT_EQ(links::LinkDone(4, &handle), 0u);
}

TEST(LinkErrorText, TextsOfTheBindingAndOfTheLibrary) {
    fixtures::ScriptedDriver driver(4);
    uint32_t handle = 0;
    ASSERT_EQ(links::LinkInit(4, &handle, NoParams()), 0u);
    // Codes below 100 are worded by the bound library. The binding words 100 to 104 and 110 to
    // 114, so 114 is 110 plus kind 4, while 105 to 109 lie in the gap between the ranges.
    const struct {
        uint32_t code;
        const char* text;
    } cases[] = {
        {0, "v pořádku"},
        {7, "chyba č. 7"},
        {99, "chyba č. 99"},
        {100, "chyba inicializace knihovny LSER418.DLL"},
        {114, "chybná knihovna LKN1418.DLL"},
        {105, kUnknownCode},
        {107, kUnknownCode},
        {109, kUnknownCode},
        {115, kUnknownCode},
        {200, kUnknownCode},
        {255, kUnknownCode},
        {0xFFFFFFFFu, kUnknownCode},
    };
    for (const auto& c : cases) {
        data::TextBuffer buffer{};
        // An unknown code still counts as success, because a text was written for it.
        EXPECT_EQ(links::LinkErrorText(4, c.code, buffer), 0u) << c.code;
        EXPECT_EQ(data::BufferToText(buffer), c.text) << c.code;
    }
    links::LinkDone(4, &handle);
}

TEST(LinkErrorText, LibraryCodeWithoutLibraryLeavesTheBuffer) {
    fixtures::ScriptedDriver driver(4);
    uint32_t handle = 0;
    ASSERT_EQ(links::LinkInit(4, &handle, NoParams()), 0u);
    links::LinkDone(4, &handle);

    data::TextBuffer buffer{};
    // Text is read from index 1, so this marker is seen as "x" and reveals whether the failed call
    // wrote anything.
    buffer[1] = 'x';
    EXPECT_EQ(links::LinkErrorText(4, 7, buffer), 10u);
    EXPECT_EQ(data::BufferToText(buffer), "x");
    // MessageText has no way to return the 10, so the failure shows as an empty string.
    EXPECT_EQ(links::MessageText(4, 7), "");
    // The binding's own texts need no library, nor a valid kind.
    EXPECT_EQ(links::MessageText(9, 104), "chyba inicializace knihovny LKN1418.DLL");
}

TEST(LinkLibraryFileName, NamesTheFiveLibraries) {
    EXPECT_EQ(links::LinkLibraryFileName(0), "LSER418.DLL");
    EXPECT_EQ(links::LinkLibraryFileName(1), "LKD418.DLL");
    EXPECT_EQ(links::LinkLibraryFileName(2), "LKD1418.DLL");
    EXPECT_EQ(links::LinkLibraryFileName(3), "LKS1418.DLL");
    EXPECT_EQ(links::LinkLibraryFileName(4), "LKN1418.DLL");
    // A kind out of range gives an empty name and not an error code.
    EXPECT_EQ(links::LinkLibraryFileName(5), "");
}

} // namespace
