/*
 * Converts each pair in both directions, W2A from wide text to UTF-8 and A2W back, and expects
 * exact equality.
 */
#include "platform/windows/Utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Text {
    std::string utf8;
    std::wstring wide;
};

TEST(Utf8, ConvertsBothWaysAndKeepsEmptyTextEmpty) {
    // The last pair gives its length, 3, because a bare literal would end at the null and leave
    // only "a".
    const std::vector<Text> cases = {
        {"", L""},
        {"C:\\Plugins\\Limnex", L"C:\\Plugins\\Limnex"},
        {u8"C:\\Users\\Anné\\Modelle für Kunden", L"C:\\Users\\Anné\\Modelle für Kunden"},
        {u8"D:\\設計\\Limnex", L"D:\\設計\\Limnex"},
        {u8"E:\\\U0001F3E0", L"E:\\\U0001F3E0"}, // outside the basic plane
        {std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
    };
    for (const Text& c : cases) {
        EXPECT_EQ(win::W2A(c.wide), c.utf8);
        EXPECT_EQ(win::A2W(c.utf8), c.wide);
    }
}

} // namespace
