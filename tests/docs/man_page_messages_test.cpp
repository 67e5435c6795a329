// Each program's manual page lists every message the program can print, so
// that a message added without its entry fails here. The messages are read
// from the sources, not from a list kept by hand: every string literal of
// the files that print (adjacent literals joined, as the compiler joins
// them) is cut at its printf conversions and newlines into the fixed pieces
// a reader sees, and each piece must appear in the rendered page. The values
// a message fills in are the page's examples.
//
// bikeshare: all of src/ and common/, the trace lines included (they are
// under OUTPUT). bikeshare-check: its entry point, trace/ (apart from the
// line forms, which are bikeshare(1)'s), the page's file handling and
// common/program_text.cpp. Of common/machine_limits.cpp the checker prints
// only the memory messages, which bikeshare prints too, so it is held to
// bikeshare(1) alone. The rules' verdicts are listed with the rules in
// tools/bikeshare-check/README.md. The --help texts are left out: --help is
// documented, its text is not copied. Nor are the chaos build's messages,
// its seed's (chaos.cpp), its scheduler's (src/schedule/, a folder this
// test does not enter) and what the rest of src/ holds under
// `#ifdef BIKESHARE_CHAOS`: that build is for tests and is never installed.
#include "run_program.h"

#include "text_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const fs::path kSource = BIKESHARE_SOURCE_DIR;

std::string squeezed(const std::string &text) {
    std::string out;
    for (char c : text) {
        const bool space = std::isspace(static_cast<unsigned char>(c)) != 0;
        if (space && (out.empty() || out.back() == ' '))
            continue;
        out += space ? ' ' : c;
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

// The page as a reader sees it, in one line: no line breaks to split a
// message across.
std::string rendered(const fs::path &page) {
    const RunResult r = run_program(
        {"/bin/sh", "-c", "exec groff -man -Tutf8 -rLL=250n -P-cbou \"$0\"", page.string()}, 60s);
    EXPECT_TRUE(r.exited && r.status == 0)
        << "groff could not render " << page << " (tests/install-tools.sh installs it): " << r.err;
    return squeezed(r.out);
}

struct Literal {
    std::string text; // decoded, adjacent literals joined
    int line;         // where it starts
};

char decoded_escape(const std::string &src, std::size_t *i) {
    const char c = src[(*i)++];
    switch (c) {
    case 'n':
        return '\n';
    case 't':
        return '\t';
    case '0':
        return '\0';
    default:
        return c; // \" \\ \' and the rest stand for themselves here
    }
}

// The string literals of a C++ source, outside comments, #include lines and
// character literals, each run of adjacent ones joined into one.
std::vector<Literal> literals_of(const std::string &src) {
    std::vector<Literal> out;
    int line = 1;
    bool joinable = false; // only white space since the last literal ended
    for (std::size_t i = 0; i < src.size();) {
        const char c = src[i];
        if (c == '\n') {
            ++line;
            ++i;
        } else if (src.compare(i, 2, "//") == 0 || src.compare(i, 8, "#include") == 0) {
            i = src.find('\n', i);
            if (i == std::string::npos)
                break;
        } else if (src.compare(i, 2, "/*") == 0) {
            const std::size_t end = src.find("*/", i + 2);
            line += static_cast<int>(
                std::count(src.begin() + i, src.begin() + std::min(end, src.size()), '\n'));
            i = end == std::string::npos ? src.size() : end + 2;
            joinable = false;
        } else if (c == '\'') {
            for (++i; i < src.size() && src[i] != '\''; ++i)
                if (src[i] == '\\')
                    ++i;
            ++i;
            joinable = false;
        } else if (c == '"') {
            std::string text;
            for (++i; i < src.size() && src[i] != '"';) {
                if (src[i] == '\\') {
                    ++i;
                    text += decoded_escape(src, &i);
                } else {
                    text += src[i++];
                }
            }
            ++i;
            if (joinable && !out.empty())
                out.back().text += text;
            else
                out.push_back(Literal{text, line});
            joinable = true;
        } else if (std::isspace(static_cast<unsigned char>(c)) || c == '\\') {
            ++i; // a macro's line continuation joins too
        } else {
            ++i;
            joinable = false;
        }
    }
    return out;
}

// The fixed pieces of a message as printed: the text between its printf
// conversions and newlines, trimmed. Pieces of fewer than four letters
// (": ", " (", "is", "GiB") say nothing of which message they belong to.
std::vector<std::string> pieces_of(const std::string &message) {
    static const std::regex cut(
        R"(%[-+ #0]*[0-9*]*(\.[0-9*]+)?(hh|h|ll|l|j|z|t|L)?[diouxXeEfgGcsp%]|\n)");
    std::vector<std::string> out;
    for (std::sregex_token_iterator it(message.begin(), message.end(), cut, -1), end; it != end;
         ++it) {
        const std::string piece = squeezed(*it);
        const auto letters = std::count_if(piece.begin(), piece.end(),
                                           [](unsigned char ch) { return std::isalpha(ch) != 0; });
        if (letters >= 4)
            out.push_back(piece);
    }
    return out;
}

struct Program {
    const char *name;
    const char *page;
    // Source files and folders (every .cpp in them) whose literals it prints.
    std::vector<const char *> sources;
    std::set<std::string> left_out; // file names that print no message
};

void PrintTo(const Program &p, std::ostream *os) {
    *os << p.name;
}

// Literals that are read, never printed: files the limits come from, a line
// of one of them, and the chaos build's environment variable.
const std::set<std::string> kNotPrinted = {"/proc/self/statm", "/proc/self/status",
                                           "CapEff:", "BIKESHARE_CHAOS"};

std::vector<fs::path> files_of(const Program &p) {
    std::vector<fs::path> files;
    for (const char *source : p.sources) {
        const fs::path path = kSource / source;
        if (fs::is_directory(path)) {
            for (const auto &entry : fs::directory_iterator(path))
                if (entry.path().extension() == ".cpp")
                    files.push_back(entry.path());
        } else {
            files.push_back(path);
        }
    }
    std::erase_if(files,
                  [&p](const fs::path &f) { return p.left_out.count(f.filename().string()) != 0; });
    std::sort(files.begin(), files.end());
    return files;
}

// The source as a plain build compiles it: the lines of each
// `#ifdef BIKESHARE_CHAOS` block (up to its #else or #endif) left blank, so
// that the chaos build's own messages and names are not taken for the
// program's, and the line numbers stay.
std::string plain_build_text(const std::string &src) {
    std::istringstream in(src);
    std::string out, line;
    int depth = 0; // nesting of #if inside the chaos block being left out
    bool leaving = false;
    while (std::getline(in, line)) {
        std::string directive = squeezed(line);
        if (directive.rfind("# ", 0) == 0)
            directive = "#" + directive.substr(2);
        if (!leaving && directive == "#ifdef BIKESHARE_CHAOS") {
            leaving = true;
            depth = 0;
        } else if (leaving && directive.rfind("#if", 0) == 0) {
            ++depth;
        } else if (leaving && depth == 0 &&
                   (directive.rfind("#else", 0) == 0 || directive.rfind("#endif", 0) == 0)) {
            leaving = false;
        } else if (leaving && directive.rfind("#endif", 0) == 0) {
            --depth;
        } else if (leaving) {
            line.clear();
        }
        out += line + "\n";
    }
    return out;
}

class ManPageMessages : public testing::TestWithParam<Program> {};

TEST_P(ManPageMessages, ListEveryPieceOfEveryMessage) {
    const Program &p = GetParam();
    const std::string page = rendered(kSource / p.page);
    ASSERT_FALSE(page.empty());
    const std::vector<fs::path> files = files_of(p);
    ASSERT_FALSE(files.empty());
    int pieces = 0;
    for (const fs::path &file : files) {
        const std::string src = plain_build_text(read_file(file));
        ASSERT_FALSE(src.empty()) << "cannot read " << file;
        for (const Literal &literal : literals_of(src)) {
            for (const std::string &piece : pieces_of(literal.text)) {
                if (kNotPrinted.count(piece) != 0)
                    continue;
                ++pieces;
                EXPECT_NE(page.find(piece), std::string::npos)
                    << p.page << " does not show \"" << piece << "\", from "
                    << fs::relative(file, kSource).string() << ":" << literal.line;
            }
        }
    }
    // Reading nothing would pass anything.
    EXPECT_GT(pieces, 20) << "too few messages found in the sources";
}

INSTANTIATE_TEST_SUITE_P(
    Programs, ManPageMessages,
    testing::Values(
        Program{"bikeshare", "man/bikeshare.1", {"src", "common"}, {"help_text.cpp", "chaos.cpp"}},
        Program{"bikeshare_check",
                "man/bikeshare-check.1",
                {"tools/bikeshare-check/main.cpp", "tools/bikeshare-check/trace",
                 "tools/bikeshare-check/page/report_page.cpp", "common/program_text.cpp"},
                {"trace_line.cpp"}}),
    [](const testing::TestParamInfo<Program> &info) { return std::string(info.param.name); });

// The scanner itself, on a source that holds each case it must get right.
TEST(MessagePieces, AreTheFixedTextsOfTheLiteralsAsPrinted) {
    const std::string src = "#include \"not_a_message.h\"\n"
                            "// \"nor this\"\n"
                            "/* \"nor\n this\" */\n"
                            "char quote = '\"';\n"
                            "f(\"cannot open \" + name + \": \" + why);\n"
                            "g(\"joined across \"\n  \"two lines: %d bikes\\n\");\n"
                            "#define LINE(a) a \" %d left in truck)\\n\"\n";
    std::vector<std::string> pieces;
    for (const Literal &literal : literals_of(src))
        for (const std::string &piece : pieces_of(literal.text))
            pieces.push_back(piece);
    EXPECT_EQ(pieces, (std::vector<std::string>{"cannot open", "joined across two lines:", "bikes",
                                                "left in truck)"}));
}

// What a plain build compiles is read, and nothing of a chaos block.
TEST(MessagePieces, LeaveOutWhatOnlyTheChaosBuildCompiles) {
    const std::string src = "a(\"plain one\");\n"
                            "#ifdef BIKESHARE_CHAOS\n"
                            "b(\"chaos only\");\n"
                            "#if X\n"
                            "c(\"chaos inner\");\n"
                            "#endif\n"
                            "#else\n"
                            "d(\"plain two\");\n"
                            "#endif\n"
                            "e(\"plain three\");\n";
    std::vector<std::string> texts;
    std::vector<int> lines;
    for (const Literal &l : literals_of(plain_build_text(src))) {
        texts.push_back(l.text);
        lines.push_back(l.line);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"plain one", "plain two", "plain three"}));
    EXPECT_EQ(lines, (std::vector<int>{1, 8, 10}));
}

} // namespace
