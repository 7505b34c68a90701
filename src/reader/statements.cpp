// The statements of the rule file: rules, prompts, the goal, the introduction and the
// answers.
#include "kb/index.h"
#include "kb/records.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "reader/keywords.h"
#include "reader/loader.h"

namespace {

bool IsSingleCharToken(const Text& token) {
  return token.Length() == 1 && SingleCharTokens.Contains(token[0]);
}

// Adds Word to Collected, one blank between words; beyond 255 characters the rest is
// dropped.
void AddWord(Text& collected, std::string_view word) {
  if (!collected.IsEmpty()) collected += Blank;
  collected.Append(word);
}

// The words from the next token on up to the next single-character token, which is then
// the current Token (or up to the end of input).
Text CollectName(RuleScanner& scanner) {
  Text name;
  for (;;) {
    for (std::string_view word; TakeWord(scanner, word);) AddWord(name, word);
    NextToken(scanner);
    if (scanner.Token.IsEmpty() || IsSingleCharToken(scanner.Token)) return name;
    AddWord(name, scanner.Token.View());
  }
}

// The tokens from the next one on up to "&" or Terminator ("then" or "."), which is then
// the current Token, joined by single blanks.
Text CollectValue(RuleScanner& scanner, const Text& terminator) {
  Text value;
  for (;;) {
    std::string_view word;
    while (TakeWord(scanner, word)) {
      if (IsKeyword(word, terminator.View())) {
        scanner.Token.Assign(word);
        return value;
      }
      AddWord(value, word);
    }
    NextToken(scanner);
    if (scanner.Token.IsEmpty() || scanner.Token == "&" || IsKeyword(scanner.Token, terminator.View())) return value;
    AddWord(value, scanner.Token.View());
  }
}

void AddLegalValue(Attribute& attribute, const Text& value) {
  kb_index::LegalValueHeldOrAdded(attribute.LegalValues, value, [](NodeList& legalValues, const Text& v) {
    auto* legal = new TextItem;
    legal->Init(v);
    legalValues.Append(legal);
    return legal;
  });
}

// The file ended before the token that ends the collected text: report the character
// the statement still needs.
void ExpectMore(RuleScanner& scanner, char wanted) {
  if (scanner.Token.IsEmpty()) Expect(scanner, wanted);
}

// "( name ) =" after a prompt's or an answers statement's keyword: the attribute named,
// made new if no attribute has that name.
Attribute* ReadAttributeHeading(RuleScanner& scanner, Text& name) {
  NextToken(scanner);
  Expect(scanner, '(');
  name = CollectName(scanner);
  Expect(scanner, ')');
  Attribute* attribute = FindAttribute(name, true);
  NextToken(scanner);
  Expect(scanner, '=');
  return attribute;
}

void RecordClause(NodeList& list, const Text& name, std::uint64_t nameHash, const Text& value, bool isConclusion) {
  Attribute* attribute = FindOrCreateAttribute(name, nameHash);
  if (isConclusion) attribute->Concluded = 1;
  if (!attribute->Listed) AddLegalValue(*attribute, value);
  auto* clause = new Clause;
  clause->Init(name, value);
  list.Append(clause);
}

}  // namespace

void ParseClauseList(RuleScanner& scanner, NodeList& list, const Text& terminator,
                     bool isConclusion) {
  list.Init();
  do {
    Text name = CollectName(scanner);
    const std::uint64_t nameHash = kb_index::NameHash(name.View());
    kb_index::WillFind(nameHash);  // while the value is read
    Expect(scanner, '=');
    Text value = CollectValue(scanner, terminator);
    ExpectMore(scanner, '.');  // a rule always ends with "."
    RecordClause(list, name, nameHash, value, isConclusion);
    if (LoadListener* listener = CurrentLoadListener()) listener->ClauseRead(name, value, isConclusion);
  } while (scanner.Token == "&");
}

void ParseRule(RuleScanner& scanner) {
  NodeList premises, conclusions;
  ParseClauseList(scanner, premises, Text(ThenKeyword), false);
  ParseClauseList(scanner, conclusions, ".", true);
  ++RuleCount;
  auto* rule = new Rule;
  rule->Init(RuleCount, premises, conclusions);
  RuleList.Append(rule);
  kb_index::RuleAppended(rule);
  if (LoadListener* listener = CurrentLoadListener()) listener->RuleRead(*rule, scanner.StatementLine);
}

void ParsePrompt(RuleScanner& scanner) {
  Text name;
  Attribute* attribute = ReadAttributeHeading(scanner, name);
  NextToken(scanner);
  Text prompt;
  while (!scanner.Token.IsEmpty() && !(scanner.Token == "?")) {
    AddWord(prompt, scanner.Token.View());
    NextToken(scanner);
  }
  ExpectMore(scanner, '?');
  if (attribute->Prompt) ReleaseHeapText(attribute->Prompt);
  attribute->Prompt = HeapCopy(prompt.View());
  if (LoadListener* listener = CurrentLoadListener()) listener->PromptRead(name);
}

void ParseAnswers(RuleScanner& scanner) {
  Text name;
  Attribute* attribute = ReadAttributeHeading(scanner, name);
  // The list replaces whatever the rules before it, or an earlier list, gave.
  attribute->LegalValues.Clear();
  kb_index::LegalValuesEmptied(attribute->LegalValues);
  attribute->Listed = 1;
  do {
    Text value = CollectValue(scanner, ".");
    ExpectMore(scanner, '.');
    AddLegalValue(*attribute, value);
    if (LoadListener* listener = CurrentLoadListener()) listener->AnswerListed(value);
  } while (scanner.Token == "&");
  if (LoadListener* listener = CurrentLoadListener()) listener->AnswersRead(name);
}

void ParseGoal(RuleScanner& scanner) {
  NextToken(scanner);
  Expect(scanner, '(');
  NextToken(scanner);
  if (LoadListener* listener = CurrentLoadListener()) listener->GoalRead(scanner.Token, GoalDefined);
  if (!GoalDefined) {
    GoalName = scanner.Token;
  } else {
    WriteLine("Warning: duplicate goal statement!");
  }
  GoalDefined = true;
  NextToken(scanner);
  Expect(scanner, ')');
}

void ParseIntro(RuleScanner& scanner) {
  if (IntroDefined) {
    ReportLoadFailure({.What = LoadFailure::SecondIntro,
                       .Statement = StatementKind::Intro,
                       .StatementLine = scanner.StatementLine,
                       .Line = scanner.StatementLine});
    WriteLine("Error: introduction already defined");
    Halt(1);
  }
  IntroDefined = true;
  NextToken(scanner);
  Expect(scanner, '=');
  // The text begins right after the "=", or on the next line that has any characters.
  KeepRestOfLine(scanner);
  while (scanner.Line.IsEmpty() && !EndOfFile(scanner.RuleFile)) ReadRuleLine(scanner);
  for (;;) {
    StripLeadingBlanks(scanner.Line);
    int dot = scanner.Line.Find('.');
    if (dot >= 0) {
      if (LoadListener* listener = CurrentLoadListener())
        listener->IntroEnded(LineNumber, ColumnInLine(scanner, dot),
                             scanner.Line.Copy(dot + 1, scanner.Line.Length()));
      scanner.Line.Truncate(dot);
    }
    auto* line = new TextItem;
    line->Init(scanner.Line);
    IntroList.Append(line);
    bool moreLines = !EndOfFile(scanner.RuleFile);
    ReadRuleLine(scanner);
    if (dot >= 0) return;
    if (!moreLines) {
      if (LoadListener* listener = CurrentLoadListener()) listener->IntroEnded(LineNumber, 0, Text());
      return;
    }
  }
}
