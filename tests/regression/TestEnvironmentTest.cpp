// Every variable a test asks for reaches it. Only the first of a list used to arrive, so the
// sanitizer options and the leak suppressions never reached any test.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "<unset>";
}

TEST(TestEnvironment, EveryVariableOfTheListArrives) {
    EXPECT_EQ(Variable("RT417_FIRST_VARIABLE"), "first");
    EXPECT_EQ(Variable("RT417_SECOND_VARIABLE"), "a=1:b=2");
#ifdef RT417_SANITIZE_BUILD
    EXPECT_NE(Variable("LSAN_OPTIONS").find("tests/lsan.supp"), std::string::npos);
    EXPECT_NE(Variable("UBSAN_OPTIONS").find("halt_on_error=1"), std::string::npos);
#endif
}

} // namespace
