// Words that differ a little: a misspelt keyword, a value spelt two ways.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// How B is made from A by one slip of the pen, if it is.
enum class Slip { None, Swapped, Added, Dropped, Changed };
Slip OneSlip(std::string_view a, std::string_view b);

// The keyword that Word (already in lower case) is a slip of the pen for, or empty. Only
// slips that make no everyday word count: "fi", "thne", "promt", "gaol", but not "it",
// "the", "when" or "coal".
std::string_view MisspeltKeyword(std::string_view word);

// Text (code page 437) with case, blanks and hyphens set aside.
std::string Folded(std::string_view text);
// Whether Folded(Text) is Text, found without making it.
bool IsOwnFolding(std::string_view text);

// The first of Candidates that Word differs from only in case, blanks or hyphens, or else
// (from three letters on) by one slip of the pen; empty when none does.
std::string SimilarSpelling(const std::string& word, const std::vector<std::string>& candidates);

// " (did you mean "NAME"?)" for the SimilarSpelling of Word, or empty.
std::string DidYouMean(const std::string& word, const std::vector<std::string>& candidates);

// Candidates folded once, for the similar spelling of many words among the same ones.
class SimilarSpellings {
 public:
  explicit SimilarSpellings(std::vector<std::string> candidates);
  std::string Of(std::string_view word) const;  // as SimilarSpelling
  std::string DidYouMean(std::string_view word) const;  // as ::DidYouMean

 private:
  const std::string* Similar(std::string_view word) const;  // of Candidates, or none
  std::vector<std::string> Candidates, FoldedCandidates;
};
