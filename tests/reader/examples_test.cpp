/*
 * Loads the example knowledge bases from the source tree and checks their rule counts,
 * introductions, goals and screens.
 */
#include <gtest/gtest.h>

#include "reader/rule_files.h"

namespace {

using namespace reader_test;

// The knowledge bases that come with the program load without a message.
TEST(Examples, LoadWithoutAMessage) {
  // The counts belong to the files: adding a rule to an example means changing its number here.
  const struct {
    const char* file;
    std::int32_t rules;
    bool intro;
    const char* goal;
  } examples[] = {
      {"umbrella.rules", 3, false, "goal umbrella\n"},
      {"drinks.rules", 15, true, "goal drink\n"},
      {"car.rules", 26, false, "goal advice\n"},
  };
  for (const auto& e : examples) {
    Loaded r = Load({.Args = {e.file}, .WorkingDirectory = QUIMBREL_SOURCE_DIR "/examples"});
    EXPECT_EQ(r.ExitCode, -1) << e.file;
    EXPECT_EQ(r.Rules, e.rules) << e.file;
    EXPECT_EQ(r.IntroDefined, e.intro) << e.file;
    EXPECT_NE(r.KnowledgeBase.find(e.goal), std::string::npos) << e.file;
    EXPECT_EQ(Trimmed(r.Shot, 18), "             Loading file " + std::string(e.file)) << e.file;
    // The reader's first message would start on row 19, so a blank row means there was none.
    EXPECT_EQ(Trimmed(r.Shot, 19), "") << e.file;
  }
}

}  // namespace
