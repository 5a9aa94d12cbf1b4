#include "platform/ExecutableDirectory.h"

#include "platform/WindowsText.h"

#include "platform/LeanWindows.h"

#include <vector>

namespace platform {

std::string ExecutableDirectory() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD size = static_cast<DWORD>(buffer.size());
        const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), size);
        if (length == 0) {
            return {};
        }
        if (length < size) {
            const std::wstring path(buffer.data(), length);
            const size_t separator = path.find_last_of(L"\\/");
            if (separator == std::wstring::npos) {
                return {};
            }
            // "C:\" keeps its separator: "C:" alone would name the drive's current folder.
            const bool driveRoot = separator == 2 && path[1] == L':';
            return Utf8Text(path.substr(0, driveRoot ? separator + 1 : separator));
        }
        // Cut short: try again with more room.
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace platform
