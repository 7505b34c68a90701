/*
 * Gives the reader rule texts through LoadText and compares the knowledge base it builds, written
 * out as text, along with its messages, line counts, exit codes and use of the heap. Two tables
 * drive the bulk of it: Statements holds texts that load, ParsingErrors texts that stop at a wrong
 * token. The written form lists rules first, then attributes, the goal and the introduction. An
 * exit code of -1 goes with a finished load, 1 with one that ended in an error.
 */
#include <gtest/gtest.h>

#include "rule_files.h"

namespace {

using namespace reader_test;

// Attributes come out in the reverse order of their first mention: the rules name main course,
// sauce, colour, drink and strength, and the list starts with strength. The values of an attribute
// keep the order in which they were met.
const std::string DrinkAdvisor =
    "rule 1: [main course=fish] & [sauce=cream] => [colour=white]\n"
    "rule 2: [main course=beef] => [colour=red]\n"
    "rule 3: [colour=white] => [drink=dry white wine]\n"
    "rule 4: [colour=red] => [drink=red wine] & [strength=full]\n"
    "attr strength (concluded): full\n"
    "attr drink (concluded): dry white wine, red wine\n"
    "attr colour (concluded): white, red\n"
    "attr sauce: cream\n"
    "attr main course: fish, beef | prompt What is the main course , roughly\n"
    "goal drink\n"
    "intro Answer a few questions about your dinner\n"
    "intro and I will suggest a drink\n";

TEST(Loader, DrinkAdvisorRecordsItsTables) {
  Loaded r = LoadText(Fixture("drink.rul"));
  EXPECT_EQ(r.ExitCode, -1);
  EXPECT_EQ(r.KnowledgeBase, DrinkAdvisor);
  EXPECT_TRUE(r.IntroDefined);
  EXPECT_EQ(r.Rules, 4);
  EXPECT_EQ(r.Lines, 13);
}

TEST(Loader, LineEndsOfEveryKindAndCharacter26) {
  std::string lf = Fixture("drink.rul");
  // Both variants are made from the one fixture, so the three files differ in nothing but their
  // line ends.
  std::string crlf, cr;
  for (char c : lf) {
    crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    cr += c == '\n' ? '\r' : c;
  }
  // In the last file a rule follows the character 1Ah. It would show up as a fifth rule, so an
  // unchanged knowledge base and 13 lines prove that reading ends at that character. The same 13
  // for the second file shows that a carriage return and line feed count as one line end.
  for (const std::string& file : {lf, crlf, cr, crlf + "\x1A" + "if a = b then c = d.\r\n"}) {
    Loaded r = LoadText(file);
    EXPECT_EQ(r.KnowledgeBase, DrinkAdvisor);
    EXPECT_EQ(r.Lines, 13);
  }
}

// A text that must load without an error, and the knowledge base it must give.
struct StatementCase {
  const char* Name;
  std::string Content;
  // "(concluded)" marks an attribute that a conclusion sets, "(listed)" one whose values come from
  // an answers statement. A listed attribute takes no more values from rules: with dry, damp and
  // soggy listed, a premise on muddy stays in its rule but adds nothing to the list.
  std::string KnowledgeBase;
};
// GoogleTest calls this to name the case in its output; otherwise it would print the struct's
// bytes.
void PrintTo(const StatementCase& c, std::ostream* os) { *os << c.Name; }


class Statements : public testing::TestWithParam<StatementCase> {};

TEST_P(Statements, Record) {
  Loaded r = LoadText(GetParam().Content);
  // A parsing error is reported on row 20, so a failure here prints the reason with it.
  EXPECT_EQ(r.ExitCode, -1) << Trimmed(r.Shot, 20);
  EXPECT_EQ(r.KnowledgeBase, GetParam().KnowledgeBase);
}

// Where a value ends explains many rows. A premise value runs to "&" or "then", a conclusion value
// to "&" or the full stop. So "size = 3.5" is kept as "3 . 5" in the premise but as "3" in the
// conclusion, and the "5." left behind is passed over as free text. Likewise "then" inside a
// conclusion is an ordinary word. Between two "!" stands a comment: "big ! so ! red" gives "big
// red". Introduction lines are raw text, where "!" and double blanks stay.
INSTANTIATE_TEST_SUITE_P(
    Loader, Statements,
    testing::Values(
        StatementCase{"KeywordsInAnyCase", "IF a = b THEN c = d.\nPrompt (a) = Which?\nGOAL (c)\nINTRO = Hi.",
                      "rule 1: [a=b] => [c=d]\nattr c (concluded): d\nattr a: b | prompt Which\ngoal c\nintro Hi\n"},
        StatementCase{"NamesAndValuesKeepTheirCase",
                      "if Colour = Red & colour = red & colour = Red then X = y.\ngoal (X)",
                      "rule 1: [Colour=Red] & [colour=red] & [colour=Red] => [X=y]\n"
                      "attr X (concluded): y\nattr colour: red, Red\nattr Colour: Red\ngoal X\n"},
        StatementCase{"LegalValuesOnceInOrderOfFirstMention",
                      "if a = 1 then b = 2.\nif a = 1 & b = 3 then b = 2.\ngoal (b)",
                      "rule 1: [a=1] => [b=2]\nrule 2: [a=1] & [b=3] => [b=2]\n"
                      "attr b (concluded): 2, 3\nattr a: 1\ngoal b\n"},
        StatementCase{"DecimalPointInPremiseAndConclusion", "if size = 3.5 then size = 3.5.\ngoal (size)",
                      "rule 1: [size=3 . 5] => [size=3]\nattr size (concluded): 3 . 5, 3\ngoal size\n"},
        StatementCase{"ThenEndsOnlyAPremiseValue", "if a = b then c = if x THEN y.\ngoal (c)",
                      "rule 1: [a=b] => [c=if x THEN y]\nattr c (concluded): if x THEN y\nattr a: b\ngoal c\n"},
        StatementCase{"BlanksAreNormalised", "if  dry   white  = a, b(c) then p = q.\ngoal (p)",
                      "rule 1: [dry white=a , b ( c )] => [p=q]\nattr p (concluded): q\n"
                      "attr dry white: a , b ( c )\ngoal p\n"},
        StatementCase{"NamesRunOverLinesAndHoldKeywords", "if the\ngoal = x then\nprompt = y.\ngoal(prompt)",
                      "rule 1: [the goal=x] => [prompt=y]\nattr prompt (concluded): y\nattr the goal: x\n"
                      "goal prompt\n"},
        StatementCase{"EmptyNamesAndValues", "if = & a = then b = .\ngoal (b)",
                      "rule 1: [=] & [a=] => [b=]\nattr b (concluded): \nattr a: \nattr : \ngoal b\n"},
        StatementCase{"TabBeforeAKeywordMakesItAWord", "\tif a = b then c = d.\n\tgoal (x)\ngoal (g)", "goal g\n"},
        StatementCase{"FreeTextIsPassedOver", "Rules for a test, by me.\nif a = b then c = d.\nThat is all!\ngoal (c)",
                      "rule 1: [a=b] => [c=d]\nattr c (concluded): d\nattr a: b\ngoal c\n"},
        StatementCase{"LoneMarkInAValueOpensAComment",
                      "if a = big ! so ! red then c = d.\nprompt (a) = Is it ! really ! big?\ngoal (c)",
                      "rule 1: [a=big red] => [c=d]\nattr c (concluded): d\nattr a: big red | prompt Is it big\n"
                      "goal c\n"},
        StatementCase{"StatementAfterAnotherOnTheLastLine", "goal (g) if a = b then c = d.",
                      "rule 1: [a=b] => [c=d]\nattr c (concluded): d\nattr a: b\ngoal g\n"},
        StatementCase{"PromptReplacesAnEarlierOneAndAddsNoValue",
                      "prompt (a b) = one?\nprompt (a b) = two, & three. really?\ngoal (x)",
                      "attr a b: | prompt two , & three . really\ngoal x\n"},
        StatementCase{"DuplicateGoalKeepsTheFirst", "goal (first)\ngoal (second)", "goal first\n"},
        StatementCase{"IntroLastLineDropsTheRest", "intro = Welcome. goal (x)\ngoal (g)", "goal g\nintro Welcome\n"},
        StatementCase{"IntroStartsAtTheNextLineWithCharacters",
                      "intro =\n\n   first line  \n\nsecond e.g. more\ngoal (g)",
                      "goal g\nintro first line  \nintro \nintro second e\n"},
        StatementCase{"IntroRestOfBlanksIsAnEmptyLine", "intro =   \n next.\ngoal (g)",
                      "goal g\nintro \nintro next\n"},
        StatementCase{"IntroIsRawText", "intro = ! no comment ! Keep  CASE, then.\ngoal (g)",
                      "goal g\nintro ! no comment ! Keep  CASE, then\n"},
        StatementCase{"IntroRunsToTheEndOfTheFile", "goal (g)\nintro = a\n  b", "goal g\nintro a\nintro b\n"},
        StatementCase{"AnswersAreTheValuesInTheirOrderAndRulesAfterThemAddNone",
                      "answers (soil) = dry & damp & soggy.\nif soil = damp then w = no.\nif soil = muddy then w = yes.\n"
                      "goal (w)",
                      "rule 1: [soil=damp] => [w=no]\nrule 2: [soil=muddy] => [w=yes]\nattr w (concluded): no, yes\n"
                      "attr soil (listed): dry, damp, soggy\ngoal w\n"},
        StatementCase{"AnswersAfterTheRulesReplaceTheirValues",
                      "if soil = wet then w = no.\nif soil = damp then w = no.\nanswers (soil) = damp & dry.\ngoal (w)",
                      "rule 1: [soil=wet] => [w=no]\nrule 2: [soil=damp] => [w=no]\nattr w (concluded): no\n"
                      "attr soil (listed): damp, dry\ngoal w\n"},
        StatementCase{"ARepeatedAnswerIsListedOnce", "answers (a) = x & y & x.\ngoal (g)",
                      "attr a (listed): x, y\ngoal g\n"},
        StatementCase{"ALaterAnswersStatementReplacesAnEarlierOne",
                      "answers (a) = x & y.\nif a = w then g = v.\nANSWERS (a) = z.\ngoal (g)",
                      "rule 1: [a=w] => [g=v]\nattr g (concluded): v\nattr a (listed): z\ngoal g\n"},
        StatementCase{"AnswersAreReadAsConclusionValues",
                      "answers ( dry   white ) = a, b & wait then  try & If = x & .\ngoal (g)",
                      "attr dry white (listed): a , b, wait then try, If = x, \ngoal g\n"},
        StatementCase{"ADerivedAttributesAnswers",
                      "answers (g) = yes & no & maybe.\nif a = 1 then g = yes & g = never.\ngoal (g)",
                      "rule 1: [a=1] => [g=yes] & [g=never]\nattr a: 1\nattr g (concluded) (listed): yes, no, maybe\n"
                      "goal g\n"}),
    [](const auto& info) { return std::string(info.param.Name); });

// The values an answers statement replaces give their heap back: the knowledge base takes
// what it would take had the list come first.
TEST(Loader, ReplacedValuesGiveTheirHeapBack) {
  // The rule gives a the values x and w, which the answers statement has to throw away when it
  // comes later. In the second file a longer list, p, q and r, is thrown away instead.
  const std::string rule = "if a = x & a = w then g = z.\n", goal = "goal (g)\n";
  // With the list first, the rule adds no values, so this run shows the heap that the result
  // needs. Measuring against it keeps sizes of records out of the test.
  const Loaded first = LoadText("answers (a) = y.\n" + rule + goal);
  for (const std::string& file : {rule + "answers (a) = y.\n" + goal,
                                  "answers (a) = p & q & r.\n" + rule + "answers (a) = y.\n" + goal}) {
    const Loaded later = LoadText(file);
    EXPECT_EQ(later.KnowledgeBase, first.KnowledgeBase) << file;
    // Equal texts are not enough: values that were dropped but not released would show in the heap
    // alone.
    EXPECT_EQ(later.HeapInUse, first.HeapInUse) << file;
  }
}

TEST(Loader, LongNamesAndValuesKeepTheirFirst255Characters) {
  // The line end between the two parts counts as one blank. The name is 200 + 1 + 100 = 301
  // characters and is cut to 200 x, the blank and 54 y; the value keeps 100 y, the blank and 154
  // x. The prompt text of 401 characters is cut in the same way.
  std::string x(200, 'x'), y(100, 'y');
  Loaded r = LoadText("if " + x + "\n" + y + " = " + y + "\n" + x + " then c = d.\nprompt (c) = " + x +
                      "\n" + x + "?\ngoal (c)");
  std::string cut = (x + " " + y).substr(0, 255);
  std::string cutValue = (y + " " + x).substr(0, 255);
  std::string cutPrompt = (x + " " + x).substr(0, 255);
  EXPECT_EQ(r.KnowledgeBase, "rule 1: [" + cut + "=" + cutValue + "] => [c=d]\nattr c (concluded): d | prompt " +
                                 cutPrompt + "\nattr " + cut + ": " + cutValue + "\ngoal c\n");
}

// The euro sign has no place in code page 437 and comes out as ■, which is the byte FEh of the
// second file, so both files must give the same text. The second literal is split after \x82
// because the e that follows would be read as one more hexadecimal digit.
TEST(Loader, Utf8FileShowsItsCharactersInCodePage437) {
  // A file that is not UTF-8 is taken byte for byte: 82h is é in code page 437.
  for (const std::string& file :
       {std::string("prompt (café) = Crème brûlée?\nif café = 5 € then b = c.\ngoal (b)"),
        std::string("prompt (caf\x82) = Cr\x8Ame br\x96l\x82" "e?\nif caf\x82 = 5 \xFE then b = c.\ngoal (b)")}) {
    Loaded r = LoadText(file);
    EXPECT_EQ(r.ExitCode, -1) << file;
    EXPECT_EQ(r.KnowledgeBase,
              "rule 1: [café=5 ■] => [b=c]\nattr b (concluded): c\nattr café: 5 ■ | prompt Crème brûlée\ngoal b\n");
  }
}

TEST(Loader, ReleasesItsReadBuffer) {
  // A goal statement records nothing on the heap: whatever is left would be the reader's.
  EXPECT_EQ(LoadText("goal (g)\n").HeapInUse, 0u);
}

TEST(Loader, DuplicateGoalWarnsOnceAndGoesOn) {
  Loaded r = LoadText("goal (a)\ngoal (b)\ngoal (c)\n");
  EXPECT_EQ(r.ExitCode, -1);
  // Three goals give two warnings, one for each goal after the first. The first warning starts in
  // column 14, where the loading text left the cursor, and the next in column 1 of the row below.
  EXPECT_EQ(Trimmed(r.Shot, 19), "             Warning: duplicate goal statement!");
  EXPECT_EQ(Trimmed(r.Shot, 20), "Warning: duplicate goal statement!");
  EXPECT_EQ(Trimmed(r.Shot, 21), "");
  EXPECT_EQ(r.KnowledgeBase, "goal a\n");
}

TEST(Loader, EndsAtOnceWithoutAGoalOrWithASecondIntro) {
  struct {
    std::string Content, Message;
    std::int32_t Lines;
    std::string KnowledgeBase;
  } cases[] = {
      {"if a = b then c = d.\n! the end !\n\n", "No goal statement found!", 3,
       "rule 1: [a=b] => [c=d]\nattr c (concluded): d\nattr a: b\n"},
      {"goal (g)\nintro = one.\nintro = two.\nif a = b then c = d.", "Error: introduction already defined", 3,
       "goal g\nintro one\n"},
  };
  for (auto& c : cases) {
    Loaded r = LoadText(c.Content);  // no key in the script: a key wait would fail the run
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(Trimmed(r.Shot, 19), "             " + c.Message);
    EXPECT_EQ(r.Shot.CursorColumn, 1);
    // The message ends its row: the cursor stands at the start of the next one.
    EXPECT_EQ(r.Shot.CursorRow, 20);
    EXPECT_EQ(r.Lines, c.Lines);
    EXPECT_EQ(r.KnowledgeBase, c.KnowledgeBase);
  }
}

TEST(Loader, ParsingErrorReportsInRedAndWaitsForAKey) {
  // The snapshot shows the screen while the reader waits, and the x then ends the wait.
  Loaded r = LoadText(Fixture("drink-line10.rul"), {keys::Snap(), keys::Char('x')});
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_EQ(r.KeysLeft, 0u);
  ASSERT_EQ(r.Snapshots.size(), 1u);
  const Screen& s = r.Snapshots[0];
  EXPECT_EQ(Trimmed(s, 18), "             Loading file rules.txt");
  // The report leaves row 19 blank and starts in column 1 of row 20.
  EXPECT_EQ(Trimmed(s, 19), "");
  EXPECT_EQ(Trimmed(s, 20), "Parsing error: = expected, not \".\"");
  EXPECT_EQ(Trimmed(s, 21), "Error occurred at line 10");
  EXPECT_EQ(s.Row(22).substr(0, 27), "Press any key to continue  ");
  // The prompt is 25 characters and a blank, so the cursor stands in column 27.
  EXPECT_EQ(s.CursorColumn, 27);
  EXPECT_EQ(s.CursorRow, 22);
  // The report's first row is 34 characters long. The colour is checked under each of them, and
  // under the 26 columns of the prompt.
  for (int x = 1; x <= 34; ++x) EXPECT_EQ(s.Attr(x, 20), 0x14) << x;
  for (int x = 1; x <= 26; ++x) EXPECT_EQ(s.Attr(x, 22), 0x14) << x;
  // Reading goes no further than the error, so the count of lines equals the line reported.
  EXPECT_EQ(r.Lines, 10);
  EXPECT_EQ(r.Rules, 2);
}

// A text that must fail, with the token that was wanted and the one that was found in its report.
struct ErrorCase {
  const char* Name;
  std::string Content;
  std::string Report;  // the report's first row
  std::int32_t Line;
};
// Puts the case's name in GoogleTest's output in place of the struct's bytes.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.Name; }


class ParsingErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(ParsingErrors, ReportTheTokenAndTheLine) {
  // Enter answers the wait after the report; were there no wait, KeysLeft would not be 0.
  Loaded r = LoadText(GetParam().Content, {keys::Enter()});
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_EQ(r.KeysLeft, 0u);
  EXPECT_EQ(Trimmed(r.Shot, 20), GetParam().Report);
  EXPECT_EQ(Trimmed(r.Shot, 21), "Error occurred at line " + std::to_string(GetParam().Line));
}

// The end of the file is reported as an empty token, "". Keywords count in free text too: in the
// heading "The goal of this file" the word goal opens a statement, which wants "(" and finds "of".
// A name in a premise runs to "=", so a parenthesis or "&" inside it is an error. An unclosed
// comment swallows the full stop on the next line, and the report is that of a conclusion without
// an end.
INSTANTIATE_TEST_SUITE_P(
    Loader, ParsingErrors,
    testing::Values(
        ErrorCase{"GoalOfTwoWords", "goal (best drink)", "Parsing error: ) expected, not \"drink\"", 1},
        ErrorCase{"ParenthesisInAName", "goal (x)\nif size (cm) = 3 then a = b.", "Parsing error: = expected, not \"(\"", 2},
        ErrorCase{"AmpersandInAName", "if salt & pepper = yes then a = b.", "Parsing error: = expected, not \"&\"", 1},
        ErrorCase{"KeywordInAHeading", "\n\nThe goal of this file\ngoal (x)", "Parsing error: ( expected, not \"of\"", 3},
        ErrorCase{"PromptWithoutEquals", "prompt (a) Which?", "Parsing error: = expected, not \"Which\"", 1},
        ErrorCase{"IntroWithoutEquals", "intro\nHello.", "Parsing error: = expected, not \"Hello\"", 2},
        ErrorCase{"EndInAConclusion", "goal (g)\nif a = b then c = d\n\n", "Parsing error: . expected, not \"\"", 3},
        ErrorCase{"EndInAPremise", "goal (g)\nif a = b", "Parsing error: . expected, not \"\"", 2},
        ErrorCase{"EndInAName", "goal (g)\nif a b", "Parsing error: = expected, not \"\"", 2},
        ErrorCase{"EndInAnUnclosedComment", "goal (g)\nif a = b then c = d ! no end\n.\n",
                  "Parsing error: . expected, not \"\"", 3},
        ErrorCase{"EndInAPromptText", "goal (g)\nprompt (a) = Which one", "Parsing error: ? expected, not \"\"", 2},
        ErrorCase{"EndInAPromptName", "goal (g)\nprompt (a b", "Parsing error: ) expected, not \"\"", 2},
        ErrorCase{"EndInAGoal", "goal (g", "Parsing error: ) expected, not \"\"", 1},
        ErrorCase{"EndAfterIntro", "goal (g)\nintro", "Parsing error: = expected, not \"\"", 2},
        ErrorCase{"AnswersWithoutParentheses", "goal (g)\nanswers soil = dry.", "Parsing error: ( expected, not \"soil\"", 2},
        ErrorCase{"AnswersWithoutEquals", "answers (a)\ndry & wet.", "Parsing error: = expected, not \"dry\"", 2},
        ErrorCase{"AnswersInAHeading", "The answers below\ngoal (g)", "Parsing error: ( expected, not \"below\"", 1},
        ErrorCase{"EndInAnswers", "goal (g)\nanswers (a) = x &\n y", "Parsing error: . expected, not \"\"", 3}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
