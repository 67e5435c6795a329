// The examples of tools/bikeshare-check/README.md are the checker's own
// verdicts: each ```trace N P T S block, given to the built checker, gets
// exactly the ```verdict block that follows it, with status 1. Every rule
// of the README (a "### K." section) has at least one example.
#include "checker_run.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Example {
    std::string rule; // the "### K. ..." heading it stands under
    std::vector<std::string> args;
    std::string trace;
    std::string verdict;
};

void PrintTo(const Example &e, std::ostream *os) {
    *os << e.rule;
}

struct Readme {
    std::vector<std::string> rules;
    std::vector<Example> examples;
};

Readme read_readme() {
    Readme out;
    std::ifstream in(BIKESHARE_CHECKER_README);
    std::string line, rule;
    // The text of a fenced block, from the line after its opening fence.
    auto block = [&in] {
        std::string text, l;
        while (std::getline(in, l) && l != "```")
            text += l + "\n";
        return text;
    };
    while (std::getline(in, line)) {
        if (line.rfind("### ", 0) == 0) {
            rule = line;
            out.rules.push_back(rule);
        } else if (line.rfind("```trace ", 0) == 0) {
            Example e;
            e.rule = rule;
            std::istringstream args(line.substr(9));
            for (std::string a; args >> a;)
                e.args.push_back(a);
            e.trace = block();
            out.examples.push_back(e);
        } else if (line == "```verdict" && !out.examples.empty()) {
            out.examples.back().verdict = block();
        }
    }
    return out;
}

class ReadmeExample : public testing::TestWithParam<Example> {};

TEST_P(ReadmeExample, GetsTheVerdictShown) {
    const Example &e = GetParam();
    ASSERT_EQ(e.args.size(), 4u) << e.rule;
    ASSERT_FALSE(e.verdict.empty()) << e.rule << ": no ```verdict block after the trace";
    RunResult r = check(e.args, e.trace);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, e.verdict);
}

INSTANTIATE_TEST_SUITE_P(Readme, ReadmeExample, testing::ValuesIn(read_readme().examples),
                         [](const testing::TestParamInfo<Example> &info) {
                             std::string name = "Rule";
                             for (char c : info.param.rule)
                                 if (c >= '0' && c <= '9')
                                     name += c;
                                 else if (c == '.')
                                     break;
                             return name + "_" + std::to_string(info.index);
                         });

TEST(ReadmeExamples, EveryRuleHasOne) {
    const Readme readme = read_readme();
    ASSERT_FALSE(readme.rules.empty());
    for (const std::string &rule : readme.rules) {
        bool found = false;
        for (const Example &e : readme.examples)
            found = found || e.rule == rule;
        EXPECT_TRUE(found) << rule << " has no example";
    }
}

} // namespace
