// Every trace listed in a verdict manifest gets its recorded verdict from the
// built checker: status 0 for a trace a run can print, status 1 and the
// recorded line for one no run can. A manifest line reads
//     FILE N P T S possible
//     FILE N P T S impossible LINE
// with FILE relative to the manifest; blank lines and lines starting with #
// are skipped. Each gets the same verdict, word for word, with every one of
// the exact search's reductions switched off in turn.
#include "checker_run.h"
#include "search_variants.h"
#include "trace_fixture.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Fixture {
    std::string manifest; // where it is listed, for messages
    std::string file;     // path of the trace
    std::vector<std::string> args;
    bool possible = false;
    long long line = 0;
};

void PrintTo(const Fixture &f, std::ostream *os) {
    *os << f.file;
}

std::vector<Fixture> read_manifest(const std::string &path) {
    std::vector<Fixture> out;
    std::ifstream in(path);
    const std::string dir = path.substr(0, path.rfind('/') + 1);
    std::string text;
    while (std::getline(in, text)) {
        if (text.empty() || text[0] == '#')
            continue;
        std::istringstream fields(text);
        Fixture f;
        f.manifest = path;
        std::string file, verdict;
        fields >> file;
        for (int k = 0; k < 4; ++k) {
            std::string arg;
            fields >> arg;
            f.args.push_back(arg);
        }
        fields >> verdict;
        f.file = dir + file;
        f.possible = verdict == "possible";
        if (!f.possible) {
            // A malformed line leaves line 0, which no verdict matches.
            if (verdict != "impossible" || !(fields >> f.line))
                f.line = 0;
        }
        out.push_back(f);
    }
    return out;
}

std::vector<Fixture> all_fixtures() {
    std::vector<Fixture> out;
    for (const char *manifest : {BIKESHARE_CHECKER_FIXTURES}) {
        std::vector<Fixture> some = read_manifest(manifest);
        out.insert(out.end(), some.begin(), some.end());
    }
    return out;
}

class FixtureTrace : public testing::TestWithParam<Fixture> {};

TEST_P(FixtureTrace, GetsItsRecordedVerdict) {
    const Fixture &f = GetParam();
    std::vector<std::string> args = f.args;
    args.push_back(f.file);
    RunResult r = check(args);
    ASSERT_FALSE(r.timed_out);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.err, "");
    if (f.possible) {
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out.rfind("valid trace: ", 0), 0u) << r.out;
    } else {
        ASSERT_GT(f.line, 0) << "malformed entry in " << f.manifest;
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_EQ(r.out.rfind("line " + std::to_string(f.line) + ": ", 0), 0u) << r.out;
    }
}

// The fixture's four numbers, as the checker reads them.
bool params_of(const Fixture &f, tracecheck::Params *out) {
    std::string err;
    const char *args[4] = {f.args[0].c_str(), f.args[1].c_str(), f.args[2].c_str(),
                           f.args[3].c_str()};
    const bool ok = tracecheck::parse_params(args, out, &err);
    EXPECT_TRUE(ok) << f.file << ": " << err;
    return ok;
}

std::vector<std::string> lines_of(const std::string &path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// The fixtures on networks the exact search is made for.
std::vector<Fixture> search_fixtures() {
    std::vector<Fixture> out;
    for (const Fixture &f : all_fixtures()) {
        tracecheck::Params params;
        if (params_of(f, &params) && tracecheck::StateSearch::used_for(params))
            out.push_back(f);
    }
    return out;
}

class SearchFixtureTrace : public testing::TestWithParam<Fixture> {};

TEST_P(SearchFixtureTrace, GetsTheSameVerdictWithEachReductionOff) {
    const Fixture &f = GetParam();
    tracecheck::Params params;
    ASSERT_TRUE(params_of(f, &params));
    const std::vector<std::string> lines = lines_of(f.file);
    const tracecheck::TraceChecker all = check_lines(params, lines);
    for (const SearchVariant &v : reductions_off()) {
        const tracecheck::TraceChecker one =
            check_lines(params, lines, tracecheck::Engines::Both, v.options);
        if (!one.decided_exactly() || !all.decided_exactly())
            continue; // without it the search cannot follow this trace
        EXPECT_EQ(one.violation(), all.violation()) << v.name << " off";
    }
}

// The traces of traces/large/ show the count rules' closed blind spots: the
// rules alone, the exact search off, must give them their verdicts too.
class BlindSpotTrace : public testing::TestWithParam<Fixture> {};

TEST_P(BlindSpotTrace, GetsItsRecordedVerdictFromTheRulesAlone) {
    const Fixture &f = GetParam();
    tracecheck::Params params;
    ASSERT_TRUE(params_of(f, &params));
    const tracecheck::TraceChecker rules =
        check_lines(params, lines_of(f.file), tracecheck::Engines::CountOnly);
    if (f.possible) {
        EXPECT_TRUE(rules.ok()) << rules.violation();
    } else {
        EXPECT_EQ(rules.violation().rfind("line " + std::to_string(f.line) + ": ", 0), 0u)
            << rules.violation();
    }
}

TEST(FixtureManifests, ListTraces) {
    EXPECT_FALSE(all_fixtures().empty());
}

std::string fixture_name(const testing::TestParamInfo<Fixture> &info) {
    std::string name = info.param.file.substr(info.param.file.rfind('/') + 1);
    for (char &c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name + "_" + std::to_string(info.index);
}

std::vector<Fixture> blind_spot_fixtures() {
    std::vector<Fixture> out;
    for (const Fixture &f : all_fixtures())
        if (f.manifest.find("/large/") != std::string::npos)
            out.push_back(f);
    return out;
}

INSTANTIATE_TEST_SUITE_P(Listed, FixtureTrace, testing::ValuesIn(all_fixtures()), fixture_name);
INSTANTIATE_TEST_SUITE_P(Listed, SearchFixtureTrace, testing::ValuesIn(search_fixtures()),
                         fixture_name);
INSTANTIATE_TEST_SUITE_P(Listed, BlindSpotTrace, testing::ValuesIn(blind_spot_fixtures()),
                         fixture_name);

} // namespace
