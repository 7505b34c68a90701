#include "kbtool/common/keyed_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Keys added in turn keep their numbers through every growth of the table, and a text
// is a key of its own under each number.
TEST(KeyedTexts, KeysKeepTheirNumbersAsTheTableGrows) {
  std::vector<std::string> texts;
  for (int i = 0; i < 1000; ++i) texts.push_back("v" + std::to_string(i));
  KeyedTexts table;
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(table.Find(i % 7, texts[i]), -1) << texts[i];
    ASSERT_EQ(table.Add(i % 7, texts[i]), i);
  }
  const struct {
    const char* Name;
    int Number;
    std::string Text;
    int Found;
  } cases[] = {
      {"the first key", 0, "v0", 0},
      {"a key added after growing", 999 % 7, "v999", 999},
      {"its text under another number", 1, "v0", -1},
      {"a text never added", 0, "v1000", -1},
      {"the empty text", 0, "", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(table.Find(c.Number, c.Text), c.Found) << c.Name;
  EXPECT_EQ(table.Add(1, "v0"), 1000);  // the same text, another number
  EXPECT_EQ(table.Find(1, "v0"), 1000);
  EXPECT_EQ(table.Find(0, "v0"), 0);
}

}  // namespace
