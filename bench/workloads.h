// The generated knowledge bases of the benchmarks. Each has one question, answered with
// its first legal value, and a known result:
//   chain:    rule i concludes a<i> from a<i-1> (i = 1..N), the goal is a<N>: solving it
//             goes through every rule, N attributes deep, and a0 is asked.
//   fan:      N candidate rules conclude the goal g, each from its own value of key, and
//             only the last one holds; one rule more gives key that value from start,
//             which is asked.
//   wide:     N independent rules, rule i concluding q<i> from p<i> (2N attributes); the
//             goal is the last one's, q<N>, and p<N> is asked.
//   premises: one rule of N premises p1..pN concludes g; one rule more gives all N of
//             them their values from s, which is asked.
// bench/workloads.py writes the same files for the scripts (premises there as "deep").
#pragma once

#include <charconv>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace workloads {

// Buffered writing of generated lines.
class Writer {
 public:
  explicit Writer(const std::string& path) : File(std::fopen(path.c_str(), "wb")) {
    if (!File) throw std::runtime_error("cannot write " + path);
  }
  ~Writer() {
    Flush();
    std::fclose(File);
  }
  Writer& operator<<(const char* s) {
    while (*s) Put(*s++);
    return *this;
  }
  Writer& operator<<(long n) {
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    for (char* p = digits; p < end; ++p) Put(*p);
    return *this;
  }

 private:
  void Put(char c) {
    if (Used == sizeof Buffer) Flush();
    Buffer[Used++] = c;
  }
  void Flush() {
    std::fwrite(Buffer, 1, Used, File);
    Used = 0;
  }
  std::FILE* File;
  char Buffer[1 << 16];
  std::size_t Used = 0;
};

struct Workload {
  const char* Name;
  void (*Write)(Writer& out, long n);
  std::string (*Result)(long n);  // the result line's text after "Result ==> "
  long (*Rules)(long n);          // how many rules the file holds
};

inline void Chain(Writer& out, long n) {
  out << "goal (a" << n << ")\n";
  for (long i = 1; i <= n; ++i) out << "if a" << i - 1 << " = y then a" << i << " = y.\n";
}

inline void Fan(Writer& out, long n) {
  out << "goal (g)\nif start = yes then key = k" << n << ".\n";
  for (long i = 1; i <= n; ++i) out << "if key = k" << i << " then g = yes.\n";
}

inline void Wide(Writer& out, long n) {
  out << "goal (q" << n << ")\n";
  for (long i = 1; i <= n; ++i) out << "if p" << i << " = y then q" << i << " = y.\n";
}

inline void Premises(Writer& out, long n) {
  out << "goal (g)\nif s = y then p1 = y";
  for (long i = 2; i <= n; ++i) out << "\n& p" << i << " = y";
  out << ".\nif p1 = y";
  for (long i = 2; i <= n; ++i) out << "\n& p" << i << " = y";
  out << "\nthen g = y.\n";
}

// Two premises and two conclusions a rule, over a pool of 220 attributes with up to 17
// values each, the way a large hand-written file reuses its names (so that rules repeat
// one another and many are shadowed); with comments, a prompt and an intro so that every
// statement kind is read.
inline std::string PoolFile(int rules) {
  std::string s = "! generated rule file !\nintro = A generated file.\ngoal (c0)\n";
  s += "prompt (a0) = What is the first attribute?\n";
  for (int i = 0; i < rules; ++i) {
    auto n = [i](int m) { return std::to_string(i % m); };
    s += "if a" + n(53) + " = v" + n(17) + " & b" + n(41) + " = w" + n(13) + "\n";
    s += "then c" + n(97) + " = x" + n(11) + " & d" + n(29) + " = y" + n(7) + ".  ! rule " +
         std::to_string(i + 1) + " !\n";
  }
  return s;
}

// "Name<n> = Value".
inline std::string Numbered(const char* name, long n, const char* value) {
  std::string s(name);
  s.append(std::to_string(n)).append(" = ").append(value);
  return s;
}

inline const Workload All[] = {
    {"chain", Chain, [](long n) { return Numbered("a", n, "y"); }, [](long n) { return n; }},
    {"fan", Fan, [](long) { return std::string("g = yes"); }, [](long n) { return n + 1; }},
    {"wide", Wide, [](long n) { return Numbered("q", n, "y"); }, [](long n) { return n; }},
    {"premises", Premises, [](long) { return std::string("g = y"); }, [](long) { return 2L; }},
};

}  // namespace workloads
