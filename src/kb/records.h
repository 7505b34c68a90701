// The knowledge base: its records and its four lists.
#pragma once

#include "kb/lists.h"

extern NodeList AttributeList, FiredList, IntroList, RuleList;
