// What run prints of a consultation: plain text, or one JSON object holding the same facts.
// Only while the knowledge base stands: the rules' texts come from it.
#pragma once

#include <string>
#include <vector>

#include "kbtool/common/consultation_by_value.h"
#include "kbtool/run/explanations.h"

struct ConsultationReport {
  std::string File;
  const RuleLines& Lines;
  const Consultation& C;
  bool Reasoning = false;  // the fired rules
  bool ShowHow = false;
  std::vector<WhyNot> WhyNots;
  std::vector<Derivation> How;
};

std::string TextReport(const ConsultationReport& report);
std::string JsonReport(const ConsultationReport& report);
// The stop at a question without an answer, as one JSON object: {"stop": "no answer",
// "question": {...}} with the question as the report writes it.
std::string NoAnswerJson(const Question& q, const RuleLines& lines);
