#include "platform/SharedLibrary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

namespace {

using platform::SharedLibrary;

// The maths library is part of every C library installation, so it serves as a real library.
constexpr const char* kMathLibrary = "libm.so.6";

TEST(SharedLibrary, LoadsAndResolvesSymbols) {
    SharedLibrary library;
    ASSERT_TRUE(library.Open(kMathLibrary)) << library.LastError();
    EXPECT_TRUE(library.IsOpen());
    using Function = double (*)(double);
    const auto cosine = reinterpret_cast<Function>(library.Symbol("cos"));
    ASSERT_NE(cosine, nullptr);
    EXPECT_EQ(cosine(0.0), 1.0);

    EXPECT_EQ(library.Symbol("rt417_no_such_symbol"), nullptr);
    EXPECT_NE(library.LastError().find("rt417_no_such_symbol"), std::string::npos)
        << library.LastError();
    EXPECT_EQ(library.Symbol(nullptr), nullptr);
}

TEST(SharedLibrary, ReportsAFileThatCannotBeLoaded) {
    SharedLibrary library;
    EXPECT_FALSE(library.Open("/nonexistent/LKD1418.DLL"));
    EXPECT_FALSE(library.IsOpen());
    EXPECT_NE(library.LastError().find("LKD1418.DLL"), std::string::npos) << library.LastError();
    EXPECT_EQ(library.Symbol("cos"), nullptr);
}

TEST(SharedLibrary, OwnershipMovesAndEnds) {
    SharedLibrary first;
    ASSERT_TRUE(first.Open(kMathLibrary));
    SharedLibrary second(std::move(first));
    EXPECT_FALSE(first.IsOpen());
    EXPECT_TRUE(second.IsOpen());

    SharedLibrary third;
    third = std::move(second);
    EXPECT_FALSE(second.IsOpen());
    ASSERT_TRUE(third.IsOpen());
    EXPECT_NE(third.Symbol("sin"), nullptr);

    // Opening again closes what was open; a failed open leaves nothing open.
    EXPECT_FALSE(third.Open("/nonexistent/other.so"));
    EXPECT_FALSE(third.IsOpen());
    third.Close(); // closing twice is harmless
}

} // namespace
