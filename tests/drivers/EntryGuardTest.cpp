// A driver's C entries never let an exception out into the host: an allocation that fails
// inside one, or any other exception, becomes a driver code.

#include "drivers/core/DriverCodes.h"
#include "drivers/core/DriverEntries.h"
#include "tests/drivers/DriverLibrary.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <stdexcept>

namespace {

// While set, every allocation of this thread fails, the driver's own included: the program's
// operator new stands in for the standard library's in every library the process loads.
thread_local bool failAllocations = false;

class AllocationsFail {
public:
    AllocationsFail() { failAllocations = true; }
    ~AllocationsFail() { failAllocations = false; }
    AllocationsFail(const AllocationsFail&) = delete;
    AllocationsFail& operator=(const AllocationsFail&) = delete;
};

} // namespace

void* operator new(std::size_t size) {
    if (failAllocations) {
        throw std::bad_alloc();
    }
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}

void* operator new[](std::size_t size) {
    return operator new(size);
}

void operator delete(void* memory) noexcept {
    std::free(memory);
}

void operator delete[](void* memory) noexcept {
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}

namespace {

using drivertest::DriverLibrary;

// Opening a UDP link allocates (the transport, the link's entry in the table): with no memory
// left the entry answers with a code and leaves the handle alone, and with memory back it opens.
TEST(DriverEntryGuard, AllocationFailingInsideInitBecomesACode) {
    const DriverLibrary driver("LKN1418");
    ASSERT_TRUE(driver.Loaded());
    const auto init = driver.Entry<rt417_init_cells_fn>("Init");
    intptr_t cells[16] = {reinterpret_cast<intptr_t>("127.0.0.1"), 5000, 100};
    uint32_t handle = 42;
    uint32_t code = 0;
    {
        const AllocationsFail noMemory;
        code = init(&handle, cells);
    }
    EXPECT_EQ(code, drivers::kOutOfMemory);
    EXPECT_EQ(handle, 42u);
    EXPECT_STREQ(drivers::DriverCodeText(code), "ovladači došla paměť");

    ASSERT_EQ(init(&handle, cells), drivers::kOk);
    EXPECT_NE(handle, 42u);
    EXPECT_EQ(driver.Done(&handle), drivers::kOk);
}

TEST(DriverEntryGuard, AnyExceptionBecomesACode) {
    EXPECT_EQ(drivers::Guarded([]() -> uint32_t { throw std::bad_alloc(); }),
              drivers::kOutOfMemory);
    EXPECT_EQ(drivers::Guarded([]() -> uint32_t { throw std::runtime_error("x"); }),
              drivers::kInternalFault);
    EXPECT_EQ(drivers::Guarded([]() -> uint32_t { throw 7; }), drivers::kInternalFault);
    EXPECT_EQ(drivers::Guarded([] { return uint32_t{drivers::kNoAnswer}; }), drivers::kNoAnswer);
}

} // namespace
