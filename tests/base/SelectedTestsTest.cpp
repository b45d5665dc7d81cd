// The guard of the test programs run with a name filter of their own: the patterns that select no test,
// and the program's own run, which fails on them (see dead-filter-test).
#include "tests/SelectedTests.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using limnex::test::idlePatterns;
using limnex::test::matchesPattern;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(SelectedTests, PatternsMatchAsGoogleTestsDo) {
    const struct {
        const char* pattern;
        const char* name;
        bool matches;
    } cases[] = {
        {"HostWindowsTest.*", "HostWindowsTest.DisablesTheOwners", true},
        {"HostWindowsTest.*", "HostWindowsTests.DisablesTheOwners", false},
        {"*.Disables*", "HostWindowsTest.DisablesTheOwners", true},
        {"Utf8.?ide", "Utf8.Wide", true},
        {"Utf8.?ide", "Utf8.ide", false},
        {"*", "", true},
        {"", "Utf8.Wide", false},
        {"Utf8.Wide", "Utf8.Wider", false},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYcZ", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.matches, matchesPattern(c.pattern, c.name)) << c.pattern << " on " << c.name;
}

TEST(SelectedTests, EachPositivePatternMustSelectATest) {
    const std::vector<std::string> names = {"HostWindowsTest.DisablesTheOwners",
                                            "IdleHookTest.RunsTheLibrary", "Utf8.Wide"};
    EXPECT_THAT(idlePatterns("", names), IsEmpty());
    EXPECT_THAT(idlePatterns("*", names), IsEmpty());
    EXPECT_THAT(idlePatterns("HostWindowsTest.*:IdleHookTest.*:Utf8.*", names), IsEmpty());
    // One renamed suite among several patterns is the case that a count of the selected tests misses.
    EXPECT_THAT(idlePatterns("HostWindowsTest.*:IdleHook.*:Utf8.*", names), ElementsAre("IdleHook.*"));
    EXPECT_THAT(idlePatterns("WindowsLoaderTest.*", names), ElementsAre("WindowsLoaderTest.*"));
    // What follows the '-' leaves tests out; it need not match anything.
    EXPECT_THAT(idlePatterns("Utf8.*-Utf8.Gone", names), IsEmpty());
    EXPECT_THAT(idlePatterns("-Utf8.*", names), IsEmpty());
    EXPECT_THAT(idlePatterns("Gone.*-Utf8.*", names), ElementsAre("Gone.*"));
    EXPECT_THAT(idlePatterns("Utf8.*:", names), IsEmpty());
    EXPECT_THAT(idlePatterns("A.*:B.*", {}), ElementsAre("A.*", "B.*"));
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return limnex::test::runSelectedTests();
}
