/*
 * Parses a call's raw argument text with the streaming json::Reader. This lets it tell a syntax
 * fault, reported with not_json_prefix, apart from a payload that is not an object and from an
 * argument value that is too deep. For an object payload it reads key by key and builds the value
 * object. Along the way it records in ParsedArgs.deep each key whose value reaches the reader's
 * last allowed level, and Args::stored_json later refuses those keys.
 */
#include "command/call_args.h"

#include "util/json/reader.h"

namespace kelvaro {

namespace {

Error refused(std::string_view command, std::string_view key, std::string_view reason) {
    return fail("invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(reason));
}

}  // namespace

Result<ParsedArgs> parse_call_args(std::string_view command, std::string_view text, std::string_view not_json_prefix,
                                   bool require_object) {
    json::Reader reader(text);
    auto not_json = [&](const std::string& reason) { return fail(std::string(not_json_prefix) + reason); };

    auto first = reader.peek();
    if (!first) return not_json(first.error());
    // When an object is not required, any well-formed JSON value becomes the whole payload, with
    // no deep keys recorded.
    if (*first != '{' && !require_object) {
        auto value = reader.value();
        if (!value) return not_json(value.error());
        if (auto end = reader.finish(); !end) return not_json(end.error());
        return ParsedArgs{std::move(value).value(), {}};
    }
    if (*first != '{') {
        // Any other value is refused as a whole, however deep: only its well-formedness matters.
        if (auto skipped = reader.skip(); !skipped && !reader.too_deep()) return not_json(skipped.error());
        if (reader.too_deep()) return fail(kArgsNotObjectText);
        if (auto end = reader.finish(); !end) return not_json(end.error());
        return fail(kArgsNotObjectText);
    }

    ParsedArgs parsed{nlohmann::json::object(), {}};
    if (auto begin = reader.begin_object(); !begin) return not_json(begin.error());
    std::string key;
    for (;;) {
        auto more = reader.next_key(key);
        if (!more) return not_json(more.error());
        if (!*more) break;
        if (auto colon = reader.colon(); !colon) return not_json(colon.error());
        // A value that reaches the last level the reader allows could not be stored one level
        // deeper than it arrives; note where that level begins (DeepArgs).
        reader.watch_depth(json::max_depth);
        auto value = reader.value();
        if (!value) {
            // A value past the depth limit fails the call naming its key; every other fault in a
            // value is a not-JSON failure.
            if (reader.too_deep()) return refused(command, key, value.error());
            return not_json(value.error());
        }
        if (auto refusal = reader.watched_refusal()) parsed.deep.emplace_back(key, std::move(refusal->text));
        // A repeated key makes the later value win in the object, and that key can then appear
        // more than once in the deep list.
        parsed.value[key] = std::move(value).value();
    }
    if (auto end = reader.finish(); !end) return not_json(end.error());
    return parsed;
}

}  // namespace kelvaro
