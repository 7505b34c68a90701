// A rule file without an answers statement loads into the records and heap it loaded into
// before the statement existed: the examples, the fixtures and the benchmarks' generated
// files, against digests recorded then.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "../bench/workloads.h"
#include "reader/record_digest.h"
#include "rule_files.h"

namespace {

struct Recorded {
  const char* Name;  // examples/..., fixtures/..., or generated/WORKLOAD-RULES
  int ExitCode;
  long Rules, Attributes, LegalValues;
  std::size_t HeapInUse;
  std::uint64_t Hash;
};

const Recorded Before[] = {
#include "records_before_answers.inc"
};

// The file a row names, generated into Dir where it is one of the benchmarks'.
std::string PathOf(const std::string& name, const reader_test::TempDir& dir) {
  if (name.rfind("examples/", 0) == 0) return std::string(QUIMBREL_SOURCE_DIR) + "/" + name;
  if (name.rfind("fixtures/", 0) == 0) return std::string(QUIMBREL_FIXTURES) + name.substr(8);
  const std::string generated = name.substr(10);
  const std::string workload = generated.substr(0, generated.find('-'));
  const long rules = std::stol(generated.substr(generated.find('-') + 1));
  const std::string path = dir.Path + "/" + generated + ".rules";
  if (workload == "pool") {
    dir.Write(generated + ".rules", workloads::PoolFile(static_cast<int>(rules)));
    return path;
  }
  for (const workloads::Workload& w : workloads::All) {
    if (workload != w.Name) continue;
    workloads::Writer out(path);
    w.Write(out, rules);
  }
  return path;
}

// One row as a line, so that a difference reads at once.
std::string Described(int exitCode, long rules, long attributes, long legal, std::size_t heap, std::uint64_t hash) {
  char digest[17];
  std::snprintf(digest, sizeof digest, "%016llx", static_cast<unsigned long long>(hash));
  return "exit " + std::to_string(exitCode) + ", " + std::to_string(rules) + " rules, " + std::to_string(attributes) +
         " attributes, " + std::to_string(legal) + " legal values, heap " + std::to_string(heap) + ", records " + digest;
}

TEST(RecordsWithoutAnswers, AreTheRecordsAndHeapOfBeforeTheStatement) {
  const reader_test::TempDir dir;
  for (const Recorded& r : Before) {
    const record_digest::Digest d = record_digest::DigestOf(PathOf(r.Name, dir));
    EXPECT_EQ(Described(d.ExitCode, d.Rules, d.Attributes, d.LegalValues, d.HeapInUse, d.Hash),
              Described(r.ExitCode, r.Rules, r.Attributes, r.LegalValues, r.HeapInUse, r.Hash))
        << r.Name;
  }
}

}  // namespace
