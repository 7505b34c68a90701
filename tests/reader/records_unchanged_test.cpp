// A rule file without an answers statement loads into the records and heap it loaded into
// before the statement existed: the examples, the fixtures and the benchmarks' generated
// files, against digests recorded then.
#include <gtest/gtest.h>

#include <cstdint>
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
  const std::string spec = name.substr(10);
  const std::string workload = spec.substr(0, spec.find('-'));
  const long rules = std::stol(spec.substr(spec.find('-') + 1));
  const std::string path = dir.Path + "/" + spec + ".rules";
  if (workload == "pool") {
    dir.Write(spec + ".rules", workloads::PoolFile(static_cast<int>(rules)));
    return path;
  }
  for (const workloads::Workload& w : workloads::All) {
    if (workload != w.Name) continue;
    workloads::Writer out(path);
    w.Write(out, rules);
  }
  return path;
}

TEST(RecordsWithoutAnswers, AreTheRecordsAndHeapOfBeforeTheStatement) {
  const reader_test::TempDir dir;
  for (const Recorded& r : Before) {
    SCOPED_TRACE(r.Name);
    const record_digest::Digest d = record_digest::DigestOf(PathOf(r.Name, dir));
    EXPECT_EQ(d.ExitCode, r.ExitCode);
    EXPECT_EQ(d.Rules, r.Rules);
    EXPECT_EQ(d.Attributes, r.Attributes);
    EXPECT_EQ(d.LegalValues, r.LegalValues);
    EXPECT_EQ(d.HeapInUse, r.HeapInUse);
    EXPECT_EQ(d.Hash, r.Hash);
  }
}

}  // namespace
