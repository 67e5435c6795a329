// Reading back the files the checker writes, for the tests of its --html
// page.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

// The whole content of the file at `path`, or "" when it cannot be read.
inline std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Whether `text` is a whole page: its first line and its last.
inline bool is_page(const std::string &text) {
    return text.rfind("<!DOCTYPE html>", 0) == 0 && text.ends_with("</html>\n");
}
