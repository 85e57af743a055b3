// The key set of the order list's look-ups: every key found once kept, through the table's
// growth and across the text blocks, and nothing else found.
#include "rdm/keyset.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string chave(int i)
{
    return "0001\x01" + std::to_string(i) + "\x01" + std::string(size_t(i % 40), 'k');
}

TEST(KeySet, EmptyFindsNothing)
{
    sup::rdm::KeySet s;
    EXPECT_FALSE(s.contains(""));
    EXPECT_FALSE(s.contains("0001"));
    EXPECT_EQ(s.size(), 0u);
}

TEST(KeySet, KeepsEachKeyOnceThroughGrowthAndBlocks)
{
    // Enough keys to grow the table several times and fill more than one 64 KiB block.
    constexpr int kChaves = 20000;
    sup::rdm::KeySet s;
    for (int i = 0; i < kChaves; ++i) {
        std::string k = chave(i);
        s.insert(k);
        k.assign(k.size(), '#'); // the set keeps its own copy
    }
    for (int i = 0; i < kChaves; i += 2)
        s.insert(chave(i));
    EXPECT_EQ(s.size(), size_t(kChaves));
    for (int i = 0; i < kChaves; ++i)
        ASSERT_TRUE(s.contains(chave(i))) << i;
    for (int i = kChaves; i < kChaves + 1000; ++i)
        EXPECT_FALSE(s.contains(chave(i))) << i;
}

TEST(KeySet, TellsApartKeysThatDifferOnlyInLengthOrLastByte)
{
    struct Caso
    {
        std::string guardada, procurada;
        bool achada;
    };
    const Caso casos[] = {
        {"ABC", "ABC", true},
        {"ABC", "AB", false},
        {"ABC", "ABCD", false},
        {"ABC", "ABD", false},
        {std::string("A\0B", 3), std::string("A\0C", 3), false},
        {"", "", true},
        {std::string(70000, 'x'), std::string(70000, 'x'), true},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.procurada.substr(0, 8));
        sup::rdm::KeySet s;
        s.insert(c.guardada);
        EXPECT_EQ(s.contains(c.procurada), c.achada);
    }
}

} // namespace
