#include "kb/records.h"

NodeList AttributeList, FiredList, IntroList, RuleList;
