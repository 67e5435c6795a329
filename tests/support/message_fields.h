// Takes a message apart against a pattern, for tests of messages that
// contain figures of the machine they run on.
#pragma once

#include <optional>
#include <string>
#include <vector>

// Matches the whole of `text` against `pattern`, in which every "{}" stands
// for a field of one or more characters and the rest must appear as
// written. Each field but the last ends where the pattern's next piece
// first appears; the last ends where the pattern's final piece ends the
// text. Returns the fields in order, or nothing if the text does not have
// the pattern's form.
inline std::optional<std::vector<std::string>> message_fields(const std::string &text,
                                                              const std::string &pattern) {
    std::vector<std::string> literals;
    for (std::size_t from = 0;;) {
        const std::size_t hole = pattern.find("{}", from);
        literals.push_back(pattern.substr(from, hole - from));
        if (hole == std::string::npos)
            break;
        from = hole + 2;
    }
    if (text.compare(0, literals[0].size(), literals[0]) != 0)
        return std::nullopt;
    std::vector<std::string> fields;
    std::size_t at = literals[0].size();
    for (std::size_t k = 1; k < literals.size(); ++k) {
        const bool last = k + 1 == literals.size();
        const std::size_t next =
            last ? (text.size() >= literals[k].size() + at + 1 ? text.size() - literals[k].size()
                                                               : std::string::npos)
                 : text.find(literals[k], at + 1);
        if (next == std::string::npos || text.compare(next, literals[k].size(), literals[k]) != 0)
            return std::nullopt;
        fields.push_back(text.substr(at, next - at));
        at = next + literals[k].size();
    }
    if (at != text.size())
        return std::nullopt;
    return fields;
}

// Whether every character of `field` is a decimal digit (and there is one).
inline bool is_number(const std::string &field) {
    return !field.empty() && field.find_first_not_of("0123456789") == std::string::npos;
}
