/*
 * Takes a snapshot of the record's link fields, leaving the binding null so transactions use the
 * default one.
 */
#include "links/LinkTarget.h"

namespace links {

std::optional<LinkTarget> LinkTargetOf(const data::TData& data) {
    if (!data.Connected || data.LinkHandle == 0) {
        return std::nullopt;
    }
    return LinkTarget{data.LinkKind, data.LinkHandle, data.ModuleAddress};
}

} // namespace links
