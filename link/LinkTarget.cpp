/*
 * Gives the kind, handle and module address of a connected link, or nothing without one.
 */
#include "link/LinkTarget.h"

std::optional<TLinkTarget> LinkTargetOf(const TData& data) {
    if (!data.Connected || data.LinkHandle == 0) {
        return std::nullopt;
    }
    return TLinkTarget{data.LinkKind, data.LinkHandle, data.ModuleAddress};
}
