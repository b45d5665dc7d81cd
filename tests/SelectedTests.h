#pragma once
// For test programs run with a name filter of their own (the Wine runs): a pattern of the filter that selects
// no test fails the run, since a renamed test would otherwise drop out of it without a word.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace limnex::test {

// GoogleTest's name patterns: '*' stands for any run of characters, '?' for any one.
inline bool matchesPattern(const char* pattern, const char* name) {
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' || *pattern == *name) {
            ++pattern;
            ++name;
        } else if (star) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*')
        ++pattern;
    return !*pattern;
}

// The patterns of the filter's positive part ("A.*:B.*-C.*" has A.* and B.*) that select none of the names.
inline std::vector<std::string> idlePatterns(const std::string& filter,
                                             const std::vector<std::string>& names) {
    std::string positive = filter.substr(0, filter.find('-'));
    if (positive.empty()) positive = "*";
    std::vector<std::string> idle;
    size_t start = 0;
    while (start <= positive.size()) {
        size_t end = positive.find(':', start);
        if (end == std::string::npos) end = positive.size();
        const std::string pattern = positive.substr(start, end - start);
        bool selects = pattern.empty();
        for (const std::string& name : names)
            selects = selects || matchesPattern(pattern.c_str(), name.c_str());
        if (!selects) idle.push_back(pattern);
        start = end + 1;
    }
    return idle;
}

// RUN_ALL_TESTS after InitGoogleTest, unless a pattern of --gtest_filter selects no test of the program:
// then it names the patterns and fails without running any.
inline int runSelectedTests() {
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    std::vector<std::string> names;
    for (int i = 0; i < unit.total_test_suite_count(); ++i) {
        const ::testing::TestSuite& suite = *unit.GetTestSuite(i);
        for (int j = 0; j < suite.total_test_count(); ++j)
            names.push_back(std::string(suite.name()) + "." + suite.GetTestInfo(j)->name());
    }
    const std::vector<std::string> idle = idlePatterns(GTEST_FLAG_GET(filter), names);
    for (const std::string& pattern : idle)
        std::fprintf(stderr, "The filter's pattern \"%s\" selects no test.\n", pattern.c_str());
    return idle.empty() ? RUN_ALL_TESTS() : 1;
}

} // namespace limnex::test
