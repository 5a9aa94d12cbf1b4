/*
 * Packs a command and its data bytes into a request block, sends it, and unpacks the answer into
 * the caller's own variables. The overloads differ in where Send comes from: two wrap a Send in a
 * lambda for the shared template, and the one for a target picks between those two. d0-d4 are
 * input and output at once, so a caller that repeats a request must set them again.
 */
#include "link/ModuleTransaction.h"

namespace {

// A failure whose low 8 bits are 0 (256, 512, ...) must not read as success to the caller.
constexpr uint8_t kResultLowBitsZero = 255;

// Different outcomes can share a byte: 110 stays 110 and 256 becomes 255, but 266 becomes 10.
uint8_t ResultCode(uint32_t resultCell) {
    const auto low = static_cast<uint8_t>(resultCell & 0xFF);
    return (resultCell != 0 && low == 0) ? kResultLowBitsZero : low;
}

// send: the Send of a binding, given the blocks and the two cells.
template <typename SendFn>
void Transact(const SendFn& send, uint32_t handle, uint8_t address, uint8_t command, uint8_t index,
              uint8_t& d0, uint8_t& d1, uint8_t& d2, uint8_t& d3, uint8_t& d4, uint8_t& result,
              TransferBlock& answer) {
    // answer stays untouched here as well, so a caller must preset result to notice that nothing
    // was sent.
    if (handle == 0) {
        return;
    }

    // The request is a fixed block on the stack, so it can always be built and result code 9
    // (request not built) never arises here.
    TransferBlock request{};
    request[0] = address;
    request[1] = command;
    request[2] = index;
    request[3] = d0;
    request[4] = d1;
    request[5] = d2;
    request[6] = d3;
    request[7] = d4;

    // Both cells start at 0 because a binding that refuses the call returns without writing them.
    uint32_t status = 0;
    uint32_t resultCell = 0;
    const uint32_t returned = send(request, answer, &status, &resultCell);
    // A non-zero return wins over the cell: a refused call returns 10 with the cell still 0, which
    // would otherwise pass for success.
    if (returned != 0) {
        resultCell = returned;
    }

    result = ResultCode(resultCell);
    // Tests all 32 bits, not the narrowed byte. D0 comes back in the status cell, so D1-D4 sit in
    // answer cells 0-3, not in 4-7 as in the request.
    if (resultCell == 0) {
        d0 = static_cast<uint8_t>(status);
        d1 = static_cast<uint8_t>(answer[0]);
        d2 = static_cast<uint8_t>(answer[1]);
        d3 = static_cast<uint8_t>(answer[2]);
        d4 = static_cast<uint8_t>(answer[3]);
    } else {
        d0 = d1 = d2 = d3 = d4 = 0;
    }
}

} // namespace

void ModuleTransaction(uint8_t kind, uint32_t handle, uint8_t address, uint8_t command,
                       uint8_t index, uint8_t& d0, uint8_t& d1, uint8_t& d2, uint8_t& d3,
                       uint8_t& d4, uint8_t& result, TransferBlock& answer) {
    Transact(
        [kind, handle](const TransferBlock& request, TransferBlock& answerBlock, uint32_t* status,
                       uint32_t* resultCell) {
            return LinkSend(kind, handle, request, answerBlock, status, resultCell);
        },
        handle, address, command, index, d0, d1, d2, d3, d4, result, answer);
}

void ModuleTransaction(LinkBinding& binding, uint32_t handle, uint8_t address, uint8_t command,
                       uint8_t index, uint8_t& d0, uint8_t& d1, uint8_t& d2, uint8_t& d3,
                       uint8_t& d4, uint8_t& result, TransferBlock& answer) {
    Transact(
        [&binding, handle](const TransferBlock& request, TransferBlock& answerBlock,
                           uint32_t* status, uint32_t* resultCell) {
            return binding.Send(handle, request, answerBlock, status, resultCell);
        },
        handle, address, command, index, d0, d1, d2, d3, d4, result, answer);
}

void ModuleTransaction(const LinkTarget& target, uint8_t command, uint8_t index, uint8_t& d0,
                       uint8_t& d1, uint8_t& d2, uint8_t& d3, uint8_t& d4, uint8_t& result,
                       TransferBlock& answer) {
    // target.kind counts only without a binding; a named binding sends to the library it has
    // bound.
    if (target.binding != nullptr) {
        ModuleTransaction(*target.binding, target.handle, target.address, command, index, d0, d1,
                          d2, d3, d4, result, answer);
    } else {
        ModuleTransaction(target.kind, target.handle, target.address, command, index, d0, d1, d2,
                          d3, d4, result, answer);
    }
}
