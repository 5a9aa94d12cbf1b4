/*
 * Parses JSON and refuses a document in which an object repeats a key, which the parser itself
 * would accept. The parser's callback feeds each event to a finder that keeps a stack of the open
 * objects and arrays, so it knows the path wherever it stands. The finder only watches; the
 * verdict is given once parsing has ended.
 */
#include "bridge/StrictJson.h"

#include <set>
#include <vector>

namespace bridge {

namespace {

using nlohmann::json;

// One object or array open in the parser, with where it is in the document.
struct Level {
    bool array = false;
    std::string path;
    std::size_t index = 0;      // arrays: the element being read
    std::string key;            // objects: the key being read
    std::set<std::string> keys; // objects: the keys seen
};

// For {"buses":[{"a":1},{"a":1,"a":2}]} the array's path is "buses", the end of its first object
// moves the index to 1, and the second "a" is reported as "buses[1].a".
class DuplicateFinder {
public:
    bool Event(json::parse_event_t event, const json& parsed) {
        switch (event) {
        case json::parse_event_t::object_start:
        case json::parse_event_t::array_start:
            levels_.push_back(
                Level{event == json::parse_event_t::array_start, ChildPath(), 0, {}, {}});
            break;
        case json::parse_event_t::key:
            if (!levels_.empty()) {
                Level& level = levels_.back();
                level.key = parsed.get<std::string>();
                // The first duplicate found is kept; later ones do not replace it.
                if (!level.keys.insert(level.key).second && duplicate_.empty()) {
                    duplicate_ = ChildPath();
                }
            }
            break;
        case json::parse_event_t::object_end:
        case json::parse_event_t::array_end:
            if (!levels_.empty()) {
                levels_.pop_back();
            }
            // Comes after the pop, so the finished object or array counts as an element of the
            // array around it.
            ValueDone();
            break;
        case json::parse_event_t::value:
            ValueDone();
            break;
        }
        // True keeps the value in the document; false would make the parser discard it.
        return true;
    }

    const std::string& Duplicate() const { return duplicate_; }

private:
    // The path of the value about to be read in the innermost open level.
    std::string ChildPath() const {
        if (levels_.empty()) {
            return "";
        }
        const Level& level = levels_.back();
        if (level.array) {
            return level.path + "[" + std::to_string(level.index) + "]";
        }
        return level.path.empty() ? level.key : level.path + "." + level.key;
    }

    void ValueDone() {
        if (!levels_.empty() && levels_.back().array) {
            ++levels_.back().index;
        }
    }

    std::vector<Level> levels_;
    std::string duplicate_;
};

} // namespace

StrictJson ParseStrictJson(std::string_view text, bool allowComments) {
    DuplicateFinder finder;
    json document = json::parse(
        text.begin(), text.end(),
        [&finder](int, json::parse_event_t event, json& parsed) {
            return finder.Event(event, parsed);
        },
        false, allowComments);
    // Looked at first, as the finder may have seen a duplicate before the point where the syntax
    // broke.
    if (document.is_discarded()) {
        return StrictJson{std::nullopt, "not valid JSON"};
    }
    if (!finder.Duplicate().empty()) {
        return StrictJson{std::nullopt, finder.Duplicate() + ": given twice"};
    }
    return StrictJson{std::move(document), {}};
}

} // namespace bridge
