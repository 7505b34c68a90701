/*
 * Compares words in two ways: by their folding, and by OneSlip, which finds the first difference
 * and checks that the rests agree. MisspeltKeyword applies OneSlip to the reader's keywords under
 * limits of length. SimilarSpellings folds its candidates once and serves the free functions too,
 * which build one for a single word.
 */
#include "kbtool/common/spelling.h"

#include <algorithm>

#include "kbtool/common/findings.h"
#include "reader/keywords.h"
#include "reader/scanner.h"

Slip OneSlip(std::string_view a, std::string_view b) {
  if (a == b || a.size() > b.size() + 1 || b.size() > a.size() + 1) return Slip::None;
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  // At the first difference the extra letter is skipped and the rests must match: "goal" and
  // "goall" part at 4, where both rests are empty, so a letter was Added.
  if (a.size() + 1 == b.size()) return a.substr(i) == b.substr(i + 1) ? Slip::Added : Slip::None;
  if (b.size() + 1 == a.size()) return a.substr(i + 1) == b.substr(i) ? Slip::Dropped : Slip::None;
  if (a.substr(i + 1) == b.substr(i + 1)) return Slip::Changed;
  // The lengths are equal here. "then" and "thne" part at 2, where the two letters cross over and
  // nothing is left to differ.
  const bool swapped =
      i + 1 < a.size() && a[i] == b[i + 1] && a[i + 1] == b[i] && a.substr(i + 2) == b.substr(i + 2);
  return swapped ? Slip::Swapped : Slip::None;
}

std::string_view MisspeltKeyword(std::string_view word) {
  // A short keyword changed or cut is an everyday word ("it", "the", "when", "goa"); the
  // long ones are misspelt every way.
  const auto slipped = [&](std::string_view keyword) {
    const Slip slip = OneSlip(keyword, word);
    // An extra letter counts from keywords of three letters, so "iff" is no slip for "if"; a
    // changed or dropped one counts from five.
    return slip == Slip::Swapped || (slip == Slip::Added && keyword.size() > 2) ||
           (slip != Slip::None && keyword.size() > 4);
  };
  if (slipped(ThenKeyword)) return ThenKeyword;
  for (const StatementKeyword& keyword : StatementKeywords)
    if (slipped(keyword.Word)) return keyword.Word;
  return {};
}

std::string Folded(std::string_view text) {
  std::string folded(LowerCaseCopy(Text(text)).View());
  std::erase_if(folded, [](char c) { return c == ' ' || c == '-'; });
  return folded;
}

bool IsOwnFolding(std::string_view text) {
  // Text longer than MaxLength is sent through Folded even when no character in it would change.
  return text.size() <= static_cast<std::size_t>(Text::MaxLength) &&
         std::none_of(text.begin(), text.end(), [](char c) { return (c >= 'A' && c <= 'Z') || c == ' ' || c == '-'; });
}

SimilarSpellings::SimilarSpellings(std::vector<std::string> candidates) : Candidates(std::move(candidates)) {
  FoldedCandidates.reserve(Candidates.size());
  for (const std::string& candidate : Candidates) FoldedCandidates.push_back(Folded(candidate));
}

const std::string* SimilarSpellings::Similar(std::string_view word) const {
  // A slip in a word of two letters makes another word, not a misspelling.
  constexpr std::size_t ShortestSlip = 3;
  // Most words are their own folding, and are compared without a folded copy.
  const bool ownFolding = IsOwnFolding(word);
  const std::string foldedCopy = ownFolding ? std::string() : Folded(word);
  // The view may point into foldedCopy, which therefore has to live as long as it does.
  const std::string_view folded = ownFolding ? word : foldedCopy;
  // All candidates are tried for an equal folding before any is tried for a slip, so a later
  // "Key-Word" beats an earlier near miss. The word itself is passed over.
  for (std::size_t i = 0; i < Candidates.size(); ++i)
    if (Candidates[i] != word && FoldedCandidates[i] == folded) return &Candidates[i];
  if (folded.size() < ShortestSlip) return nullptr;
  for (std::size_t i = 0; i < Candidates.size(); ++i)
    if (Candidates[i] != word && OneSlip(FoldedCandidates[i], folded) != Slip::None) return &Candidates[i];
  return nullptr;
}

std::string SimilarSpellings::Of(std::string_view word) const {
  const std::string* similar = Similar(word);
  return similar ? *similar : std::string();
}

std::string SimilarSpellings::DidYouMean(std::string_view word) const {
  const std::string* similar = Similar(word);
  return similar ? " (did you mean " + Quoted(*similar) + "?)" : std::string();
}

std::string SimilarSpelling(const std::string& word, const std::vector<std::string>& candidates) {
  return SimilarSpellings(candidates).Of(word);
}

std::string DidYouMean(const std::string& word, const std::vector<std::string>& candidates) {
  return SimilarSpellings(candidates).DidYouMean(word);
}
