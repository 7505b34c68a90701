/*
 * Checks the drawings that the graph command makes of a rule file, as an indented text tree and as
 * Graphviz DOT. Most tests run the tool through RunTool on a fixture or a file written by
 * TempFile, then compare its exit code, output and error text. The last test instead loads the
 * rules within the test and calls CheckRules, WriteTree and WriteDot directly. Expected rule
 * numbers, line numbers and node names follow from the order of statements in the rules, so
 * changing a fixture or a rule string changes them too.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "kbtool/check/checks.h"
#include "kbtool/graph/drawings.h"
#include "tool_process.h"

namespace {

const std::string Fixtures = std::string(QUIMBREL_FIXTURES) + "/check/";

// Attributes and rules alternate, two blanks deeper at each level. Rule 1 unfolds sound and lights
// with their questions; rules 2 and 3 need them again and only refer back, which keeps shared
// premises from being written out each time.
TEST(Graph, TextIsATreeFromTheGoalWithEachAttributeUnfoldedOnce) {
  const ToolRun r = RunTool({"graph", "--format=text", Fixtures + "clean.rules"});
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_EQ(r.Out,
            "fault: the goal\n"
            "  rule 1, line 5: if sound = silent & lights = dim then fault = battery.\n"
            "    sound: asked \"What does the engine sound like?\"\n"
            "    lights: asked \"How bright are the lights?\"\n"
            "  rule 2, line 6: if sound = clicks then fault = starter.\n"
            "    sound (see above)\n"
            "  rule 3, line 7: if sound = silent & lights = bright then fault = switch.\n"
            "    sound (see above)\n"
            "    lights (see above)\n");
  EXPECT_EQ(r.Err, "");
}

// A rule that concludes several attributes is written once, under the first; each later
// place refers back to it, so that a rule of N conclusions and one of N premises give
// lines in proportion to N, not N times N.
const std::string TwoConclusions = "goal (g)\n"
                                   "if s = y then p1 = y & p2 = y.\n"
                                   "if p1 = y & p2 = y then g = y.\n"
                                   "if q = y then p2 = n.\n"
                                   "if t = y then u = y.\n";

TEST(Graph, TextRefersBackToARuleItHasWritten) {
  const ToolRun r = RunTool({"graph", "--format=text", TempFile("two.rules", TwoConclusions)});
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_EQ(r.Out,
            "g: the goal\n"
            "  rule 2, line 3: if p1 = y & p2 = y then g = y.\n"
            "    p1\n"
            "      rule 1, line 2: if s = y then p1 = y & p2 = y.\n"
            "        s: asked\n"
            "    p2\n"
            "      rule 1, line 2 (see above)\n"
            "      rule 3, line 4: if q = y then p2 = n.\n"
            "        q: asked\n"
            "not reached from the goal:\n"
            "  rule 4, line 5: if t = y then u = y.\n");
}

TEST(Graph, FromDrawsThePartBelowOneAttribute) {
  const std::string file = TempFile("two.rules", TwoConclusions);
  // With --from the tree starts at p2, without the goal's label and without the section on
  // unreached rules. Rule 1 is unfolded here, since p1 isn't drawn and so can't have shown it
  // already.
  const ToolRun text = RunTool({"graph", "--format=text", "--from", "p2", file});
  EXPECT_EQ(text.ExitCode, 0);
  EXPECT_EQ(text.Out,
            "p2\n"
            "  rule 1, line 2: if s = y then p1 = y & p2 = y.\n"
            "    s: asked\n"
            "  rule 3, line 4: if q = y then p2 = n.\n"
            "    q: asked\n");
  // The option takes its value after an equals sign as well as in the next argument. In the DOT
  // text a0 is s, a2 is p2 and a4 is q. An edge from attribute to rule ranks the attribute first,
  // while dir=back puts the arrowhead at the attribute, so that arrows still run from rule to
  // conclusion.
  const ToolRun dot = RunTool({"graph", "--from=p2", "--rankdir=LR", file});
  EXPECT_EQ(dot.ExitCode, 0);
  for (const char* part : {"graph [rankdir=LR,", "  a2 -> r1 [label=\"y\", dir=back];\n", "  r1 -> a0 [label=\"y\"];\n",
                           "  r3 -> a4 [label=\"y\"];\n", "  { rank=source; a2; }\n"})
    EXPECT_NE(dot.Out.find(part), std::string::npos) << part << "\nin\n" << dot.Out;
  // Neither the goal, nor p1, nor the rules outside the part.
  for (const char* outside : {"a1 ", "a3 ", "r2 ", "r4 ", "-> a1", "a1 ->"})
    EXPECT_EQ(dot.Out.find(outside), std::string::npos) << outside << "\nin\n" << dot.Out;
}

TEST(Graph, TextEndsWithWhatTheGoalNeverReaches) {
  const ToolRun r = RunTool({"graph", "--format=text", Fixtures + "unreached.rules"});
  EXPECT_EQ(r.ExitCode, 0);
  // The leading newline makes the heading start a line, and the rule must follow it directly.
  EXPECT_NE(r.Out.find("\nnot reached from the goal:\n  rule 4, line 10: if tyres = flat then advice = pump them up.\n"),
            std::string::npos)
      << r.Out;
}

TEST(Graph, DotHasTheGoalAttributesRulesAndPremiseValues) {
  // Without --format the output is DOT.
  const ToolRun r = RunTool({"graph", Fixtures + "unreached.rules"});
  EXPECT_EQ(r.ExitCode, 0);
  const std::string& dot = r.Out;
  // rfind with position 0 can match only at the start, so this asks whether the text begins with
  // the header. The graph is named after the file without its directory.
  EXPECT_EQ(dot.rfind("digraph \"unreached.rules\" {\n", 0), 0u) << dot;
  EXPECT_EQ(dot.substr(dot.size() - 2), "}\n");
  // Shapes tell the kinds apart: a double octagon for the goal, an ellipse for an attribute that
  // is only asked, a rounded box for one that rules conclude. What the goal doesn't reach, such as
  // advice and the edge from rule 4, is grey. The doubled backslash leaves a backslash and n in
  // the DOT text, which Graphviz shows as a line break.
  for (const char* line : {
           "  a4 [label=\"fault\", shape=doubleoctagon, style=filled, fillcolor=\"#ffe8a0\"];\n",
           "  a0 [label=\"sound\", shape=ellipse, style=filled, fillcolor=\"#e4f4dc\", "
           "tooltip=\"What does the engine sound like?\\nanswers: silent, clicks\"];\n",
           "  a5 [label=\"advice\", shape=box, style=\"rounded,filled\", fillcolor=\"#dde8ff\", color=grey, "
           "fontcolor=grey];\n",
           "  r1 [label=\"rule 1\\nline 7\", shape=box, fontsize=9, margin=\"0.04,0.02\", "
           "tooltip=\"if sound = silent & lights = dim then fault = battery.\"];\n",
           "  a4 -> r1 [label=\"battery\", dir=back];\n",
           "  r1 -> a0 [label=\"silent\"];\n",
           "  r4 -> a2 [label=\"flat\", color=grey, fontcolor=grey];\n",
           "  { rank=source; a4; }\n",
       }) {
    EXPECT_NE(dot.find(line), std::string::npos) << line << "\nin\n" << dot;
  }
}

// The menu of every attribute that can be asked, an answers statement's list included.
TEST(Graph, AnAttributesTooltipShowsItsAnswers) {
  const ToolRun r = RunTool({"graph", std::string(QUIMBREL_SOURCE_DIR) + "/examples/houseplant.rules"});
  EXPECT_EQ(r.ExitCode, 0);
  // Node numbers are left out, so the match doesn't depend on the order of attributes in the
  // example. The label of thirst is matched together with its box shape and tooltip: an attribute
  // that rules conclude can have a question too. The entry for watering closes right after its
  // colour, which shows that it has no tooltip.
  for (const char* tooltip : {
           "tooltip=\"Push a finger into the soil: how does it feel?\\nanswers: soggy, damp, dry one finger deep, "
           "bone dry, I would rather not look\"",
           "label=\"thirst\", shape=box, style=\"rounded,filled\", fillcolor=\"#dde8ff\", tooltip=\"Neither the soil nor "
           "the leaves tell: how thirsty does it look to you?\\nanswers: none, a little, a lot\"",
           "label=\"watering\", shape=doubleoctagon, style=filled, fillcolor=\"#ffe8a0\"];",
       }) {
    EXPECT_NE(r.Out.find(tooltip), std::string::npos) << tooltip << "\nin\n" << r.Out;
  }
  // A prompt with no answers to choose from says "typed" in place of a list. The goal itself is
  // what is asked here, and the file has no rules at all.
  const ToolRun typed = RunTool({"graph", TempFile("typed.rules", "goal (g)\nprompt (g) = Say something?\n")});
  EXPECT_NE(typed.Out.find("tooltip=\"Say something?\\nanswers: typed\"]"), std::string::npos) << typed.Out;
}

// Rules that fail to load give 1; wrong arguments and a file that can't be opened give 2. Standard
// output must stay empty in each case, even for the unknown attribute, which can be noticed only
// once the rules are loaded, so a redirected drawing is never left half written.
TEST(Graph, ExitCodes) {
  const struct {
    const char* Name;
    std::vector<std::string> Arguments;
    int ExitCode;
    const char* Err;
  } cases[] = {
      {"a file that does not load", {"graph", Fixtures + "second-intro.rules"}, 1, "error: second introduction"},
      {"no file", {"graph"}, 2, "no rule file given"},
      {"two files", {"graph", Fixtures + "clean.rules", Fixtures + "cycle.rules"}, 2, "one rule file at a time"},
      {"an unknown format", {"graph", "--format=svg", Fixtures + "clean.rules"}, 2, "--format is dot or text, not 'svg'"},
      {"an unknown option", {"graph", "--colour", Fixtures + "clean.rules"}, 2, "unknown option --colour"},
      {"an unknown attribute", {"graph", "--from", "engine", Fixtures + "clean.rules"}, 2, "has no attribute 'engine'"},
      {"an unknown direction", {"graph", "--rankdir=UP", Fixtures + "clean.rules"}, 2, "--rankdir is TB, LR, BT or RL"},
      {"a file that does not exist", {"graph", Fixtures + "missing.rules"}, 2, "No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const ToolRun r = RunTool(c.Arguments);
    EXPECT_EQ(r.ExitCode, c.ExitCode);
    EXPECT_EQ(r.Out, "");
    EXPECT_NE(r.Err.find(c.Err), std::string::npos) << r.Err;
  }
}

}  // namespace

namespace {

// Rule n stands at depth 2n - 1 and the attribute it tests at depth 2n. Indentation stops at 60
// blanks, which is depth 30; beyond that the depth is written out instead. Rule 16 is the first
// rule past it, at depth 31, and c40 ends the chain at depth 80.
TEST(Graph, ALongChainKeepsItsLinesShort) {
  std::string rules = "goal (c0)\n";
  for (int i = 0; i < 40; ++i) rules += "if c" + std::to_string(i + 1) + " = yes then c" + std::to_string(i) + " = yes.\n";
  const ToolRun r = RunTool({"graph", "--format=text", TempFile("chain.rules", rules)});
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_NE(r.Out.find("\n" + std::string(60, ' ') + "(depth 31) rule 16, line 17: if c16 = yes then c15 = yes.\n"),
            std::string::npos)
      << r.Out;
  EXPECT_NE(r.Out.find("\n" + std::string(60, ' ') + "(depth 80) c40: asked\n"), std::string::npos);
}

}  // namespace

namespace {

// In the rule text the attribute is a"b and its value c\d, both plain characters there. Inside a
// quoted DOT string each needs a backslash before it, or the quote would end the label early.
TEST(Graph, DotQuotesNamesAndValuesThatHoldQuotesAndBackslashes) {
  const ToolRun r = RunTool({"graph", TempFile("quotes.rules", "goal (x)\nif a\"b = c\\d then x = y.\n")});
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_NE(r.Out.find("[label=\"a\\\"b\", shape=ellipse"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("r1 -> a0 [label=\"c\\\\d\"];"), std::string::npos) << r.Out;
}

}  // namespace

namespace {

// Every walk of the tool keeps its own stack: a chain far deeper than a thread's stack
// would allow a recursion is checked and drawn.
TEST(Graph, AChainOfAHundredThousandRulesIsCheckedAndDrawn) {
  constexpr int Depth = 100000;
  std::string rules = "goal (c0)\nprompt (c" + std::to_string(Depth) + ") = Is it so?\n";
  for (int i = 0; i < Depth; ++i) rules += "if c" + std::to_string(i + 1) + " = yes then c" + std::to_string(i) + " = yes.\n";
  const TracedLoad load(TempFile("deep.rules", rules));
  ASSERT_EQ(load.Outcome.ExitCode, 0);
  FileFindings findings;
  CheckRules(load.Kb, findings);
  ASSERT_EQ(findings.Found.size(), 1u);
  EXPECT_EQ(findings.Found[0].Code, "single-answer");
  EXPECT_EQ(findings.Found[0].At.Line, Depth + 2);
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* to = open_memstream(&text, &size);
  // With -1 the tree starts at the goal, so c100000 comes at depth 200,000, two levels for each
  // rule. Full indentation would need about 40 GB of blanks here, so the test also relies on the
  // limit of 60.
  WriteTree(load.Kb, -1, to);
  WriteDot(load.Kb, "deep.rules", {}, to);
  std::fclose(to);
  const std::string drawn(text, size);
  std::free(text);
  EXPECT_NE(drawn.find("(depth 200000) c100000: asked \"Is it so?\"\n"), std::string::npos);
  // Only the DOT drawing has such an edge, so this shows that the second writer also reached the
  // last rule. The attribute's number is left open.
  EXPECT_NE(drawn.find("r100000 -> a"), std::string::npos);
}

}  // namespace
