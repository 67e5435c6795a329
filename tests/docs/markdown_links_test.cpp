// Every link between the project's Markdown files leads somewhere: the file
// it names exists (a page, an image, a source), and the heading its #anchor
// names is in that file, its anchor made the way GitHub makes it. Links
// with a scheme (https:, mailto:) are left alone, and so is text in code.
#include "text_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kSource = BIKESHARE_SOURCE_DIR;

// The tree's Markdown files, outside build directories (/build*/, which git
// ignores) and hidden ones.
std::vector<fs::path> markdown_files() {
    std::vector<fs::path> out;
    for (auto it = fs::recursive_directory_iterator(kSource);
         it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().filename().string();
        if (it->is_directory() &&
            (name.starts_with(".") || (it.depth() == 0 && name.starts_with("build")))) {
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file() && it->path().extension() == ".md")
            out.push_back(it->path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The text outside fenced code blocks, each line kept (empty inside them).
std::vector<std::string> prose_lines(const std::string &text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    bool fenced = false;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("```")) {
            fenced = !fenced;
            out.push_back("");
            continue;
        }
        out.push_back(fenced ? "" : line);
    }
    return out;
}

// A heading's anchor as GitHub makes it: lower case, every character but
// letters, digits, spaces, hyphens and underscores dropped, spaces made
// hyphens; a heading met again gets -1, -2, ...
std::vector<std::string> anchors_of(const std::string &text) {
    std::vector<std::string> out;
    std::map<std::string, int> seen;
    for (const std::string &line : prose_lines(text)) {
        const std::size_t hashes = line.find_first_not_of('#');
        if (hashes == 0 || hashes == std::string::npos || line[hashes] != ' ')
            continue;
        std::string anchor;
        for (char c : line.substr(hashes + 1)) {
            const unsigned char u = static_cast<unsigned char>(c);
            if (std::isalnum(u) || c == '-' || c == '_' || u >= 0x80)
                anchor += static_cast<char>(std::tolower(u));
            else if (c == ' ')
                anchor += '-';
        }
        while (!anchor.empty() && anchor.front() == '-')
            anchor.erase(anchor.begin());
        const int n = seen[anchor]++;
        out.push_back(n == 0 ? anchor : anchor + "-" + std::to_string(n));
    }
    return out;
}

struct Link {
    fs::path from;
    int line;
    std::string target;
};

// Every link target outside code: [text](target) and ![alt](target).
std::vector<Link> links_of(const fs::path &file) {
    static const std::regex link(R"(\]\(([^)\s]+)(?:\s+"[^"]*")?\))");
    static const std::regex code("`[^`]*`");
    std::vector<Link> out;
    int number = 0;
    for (const std::string &line : prose_lines(read_file(file))) {
        ++number;
        const std::string text = std::regex_replace(line, code, "");
        for (std::sregex_iterator it(text.begin(), text.end(), link), end; it != end; ++it)
            out.push_back({file, number, (*it)[1]});
    }
    return out;
}

TEST(MarkdownLinks, EveryLinkBetweenTheFilesLeadsSomewhere) {
    const std::vector<fs::path> files = markdown_files();
    ASSERT_GE(files.size(), 2u);
    static const std::regex scheme("^[a-z][a-z0-9+.-]*:");
    int checked = 0;
    for (const fs::path &file : files) {
        for (const Link &l : links_of(file)) {
            if (std::regex_search(l.target, scheme))
                continue;
            ++checked;
            const std::size_t hash = l.target.find('#');
            const std::string path = l.target.substr(0, hash);
            const fs::path to =
                path.empty() ? file : (file.parent_path() / path).lexically_normal();
            const std::string where = fs::relative(file, kSource).string() + ":" +
                                      std::to_string(l.line) + ": " + l.target;
            if (!fs::exists(to)) {
                ADD_FAILURE() << where << ": no such file";
                continue;
            }
            if (hash == std::string::npos)
                continue;
            const std::string anchor = l.target.substr(hash + 1);
            const std::vector<std::string> anchors = anchors_of(read_file(to));
            EXPECT_NE(std::find(anchors.begin(), anchors.end(), anchor), anchors.end())
                << where << ": no heading with that anchor in " << fs::relative(to, kSource);
        }
    }
    EXPECT_GT(checked, 10);
}

// The anchors as GitHub makes them, on headings like the project's.
TEST(MarkdownLinks, AnchorsAreMadeAsGitHubMakesThem) {
    EXPECT_EQ(anchors_of("## Checking a trace and drawing its page\n"),
              std::vector<std::string>{"checking-a-trace-and-drawing-its-page"});
    EXPECT_EQ(anchors_of("### 10. Persons waiting are bounded\n"),
              std::vector<std::string>{"10-persons-waiting-are-bounded"});
    EXPECT_EQ(anchors_of("# bikeshare-check: the rules\n## Tests\n## Tests\n"),
              (std::vector<std::string>{"bikeshare-check-the-rules", "tests", "tests-1"}));
    EXPECT_EQ(anchors_of("```\n# not a heading\n```\n#nor this\n"), std::vector<std::string>{});
}

} // namespace
