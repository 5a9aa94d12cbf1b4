/*
 * Builds a module request, sends it through a binding and unpacks the answer into five data bytes.
 * Both families of entry points wrap their send call in a lambda and share Transact. Exchange
 * hands back the full 32-bit code, while ModuleTransaction goes through NarrowTransaction, which
 * cuts the code to one byte for the windows. Nothing is kept between calls: handle, address and
 * buffers come from the caller each time.
 */
#include "links/ModuleTransaction.h"

#include "links/Result.h"

namespace links {

namespace {

// send: the Send of a binding, given the blocks and the two cells. Gives the outcome whole.
template <typename SendFn>
uint32_t Transact(const SendFn& send, uint8_t address, uint8_t command, uint8_t index, DataBytes& d,
                  TransferBlock& answer) {
    // The request is a fixed block on the stack, so it can always be built and result code 9
    // (request not built) never arises here.
    TransferBlock request{};
    // Each byte takes a whole 32-bit cell: address, command, index, then D0-D4 in cells 3 to 7.
    // Cells 8 to 99 stay 0 from the initialisation above.
    request[0] = address;
    request[1] = command;
    request[2] = index;
    for (std::size_t i = 0; i < d.size(); ++i) {
        request[3 + i] = d[i];
    }

    uint32_t status = 0;
    uint32_t resultCell = 0;
    const uint32_t returned = send(request, answer, &status, &resultCell);
    // A non-zero return value replaces the result cell, so a return of 10 with the cell still 0
    // counts as a failure. The cell decides only when the call itself returned 0.
    if (returned != 0) {
        resultCell = returned;
    }
    if (resultCell == 0) {
        // D0 comes from the status cell and D1-D4 from answer cells 0 to 3, each cut to its low 8
        // bits: a status of 0x0141 gives D0 = 0x41.
        d = {static_cast<uint8_t>(status), static_cast<uint8_t>(answer[0]),
             static_cast<uint8_t>(answer[1]), static_cast<uint8_t>(answer[2]),
             static_cast<uint8_t>(answer[3])};
    } else {
        // Until here d still holds the request bytes, which a caller could take for an answer.
        d = {};
    }
    return resultCell;
}

// The tool's transaction on separate bytes, narrowed for its windows.
template <typename SendFn>
void NarrowTransaction(const SendFn& send, uint32_t handle, uint8_t address, uint8_t command,
                       uint8_t index, uint8_t& d0, uint8_t& d1, uint8_t& d2, uint8_t& d3,
                       uint8_t& d4, uint8_t& result, TransferBlock& answer) {
    // Leaves before result is written, so a caller has to preset result to tell this case from a
    // finished transaction.
    if (handle == 0) {
        return;
    }
    DataBytes d{d0, d1, d2, d3, d4};
    // A code of 256 reaches result as 255, and 266 as 10.
    result = WindowCode(Transact(send, address, command, index, d, answer));
    d0 = d[0];
    d1 = d[1];
    d2 = d[2];
    d3 = d[3];
    d4 = d[4];
}

} // namespace

uint32_t Exchange(LinkBinding& binding, uint32_t handle, uint8_t address, uint8_t command,
                  uint8_t index, DataBytes& d) {
    // The raw answer block ends with this call; callers of Exchange see only the five bytes in d.
    TransferBlock answer{};
    return Transact(
        [&binding, handle](const TransferBlock& request, TransferBlock& answerBlock,
                           uint32_t* status, uint32_t* resultCell) {
            return binding.Send(handle, request, answerBlock, status, resultCell);
        },
        address, command, index, d, answer);
}

uint32_t Exchange(const LinkTarget& target, uint8_t command, uint8_t index, DataBytes& d) {
    // The kind is checked only when the default binding would be used, as a named binding knows
    // its own. Transact does not run on this path, so d is cleared here to keep the rule of zeros
    // on failure.
    if (target.handle == 0 || (target.binding == nullptr && target.kind >= data::kLinkKindCount)) {
        d = {};
        return kResultNotBound;
    }
    LinkBinding& binding = target.binding != nullptr ? *target.binding : DefaultLinkBinding();
    return Exchange(binding, target.handle, target.address, command, index, d);
}

void ModuleTransaction(uint8_t kind, uint32_t handle, uint8_t address, uint8_t command,
                       uint8_t index, uint8_t& d0, uint8_t& d1, uint8_t& d2, uint8_t& d3,
                       uint8_t& d4, uint8_t& result, TransferBlock& answer) {
    NarrowTransaction(
        [kind, handle](const TransferBlock& request, TransferBlock& answerBlock, uint32_t* status,
                       uint32_t* resultCell) {
            return LinkSend(kind, handle, request, answerBlock, status, resultCell);
        },
        handle, address, command, index, d0, d1, d2, d3, d4, result, answer);
}

void ModuleTransaction(LinkBinding& binding, uint32_t handle, uint8_t address, uint8_t command,
                       uint8_t index, uint8_t& d0, uint8_t& d1, uint8_t& d2, uint8_t& d3,
                       uint8_t& d4, uint8_t& result, TransferBlock& answer) {
    NarrowTransaction(
        [&binding, handle](const TransferBlock& request, TransferBlock& answerBlock,
                           uint32_t* status, uint32_t* resultCell) {
            return binding.Send(handle, request, answerBlock, status, resultCell);
        },
        handle, address, command, index, d0, d1, d2, d3, d4, result, answer);
}

void ModuleTransaction(const LinkTarget& target, uint8_t command, uint8_t index, uint8_t& d0,
                       uint8_t& d1, uint8_t& d2, uint8_t& d3, uint8_t& d4, uint8_t& result,
                       TransferBlock& answer) {
    // Handle 0 needs no test here, because both overloads end in NarrowTransaction, which makes
    // it.
    if (target.binding != nullptr) {
        ModuleTransaction(*target.binding, target.handle, target.address, command, index, d0, d1,
                          d2, d3, d4, result, answer);
    } else {
        ModuleTransaction(target.kind, target.handle, target.address, command, index, d0, d1, d2,
                          d3, d4, result, answer);
    }
}

} // namespace links
