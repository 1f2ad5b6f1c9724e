// The C library's sources built with the host's compiler (every name with
// the prefix rt_) and compared with the host's own C library: strings,
// character classes, conversions, sorting, the allocator, the printf
// family and the float library. The target build of the same sources is
// checked on the simulator by libc_target_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

extern "C" {
// The library as the host build names it (size_t is the target's
// unsigned int).
using rt_size = unsigned int;
// C linkage matches these prototypes to their definitions by name alone, so a signature changed in
// the library must be changed here by hand as well.
void* rt_memcpy(void*, const void*, rt_size);
void* rt_memmove(void*, const void*, rt_size);
void* rt_memset(void*, int, rt_size);
int rt_memcmp(const void*, const void*, rt_size);
void* rt_memchr(const void*, int, rt_size);
rt_size rt_strlen(const char*);
char* rt_strcpy(char*, const char*);
char* rt_strncpy(char*, const char*, rt_size);
char* rt_strcat(char*, const char*);
char* rt_strncat(char*, const char*, rt_size);
int rt_strcmp(const char*, const char*);
int rt_strncmp(const char*, const char*, rt_size);
rt_size rt_strxfrm(char*, const char*, rt_size);
char* rt_strchr(const char*, int);
char* rt_strrchr(const char*, int);
rt_size rt_strspn(const char*, const char*);
rt_size rt_strcspn(const char*, const char*);
char* rt_strpbrk(const char*, const char*);
char* rt_strstr(const char*, const char*);
char* rt_strtok(char*, const char*);
int rt_isalnum(int), rt_isalpha(int), rt_iscntrl(int), rt_isdigit(int), rt_isgraph(int), rt_islower(int),
    rt_isprint(int), rt_ispunct(int), rt_isspace(int), rt_isupper(int), rt_isxdigit(int), rt_tolower(int),
    rt_toupper(int);
long rt_strtol(const char*, char**, int);
unsigned long rt_strtoul(const char*, char**, int);
int rt_atoi(const char*);
double rt_strtod(const char*, char**);
void rt_qsort(void*, rt_size, rt_size, int (*)(const void*, const void*));
void* rt_bsearch(const void*, const void*, rt_size, rt_size, int (*)(const void*, const void*));
int rt_rand(void);
void rt_srand(unsigned);
void* rt_malloc(rt_size);
void* rt_calloc(rt_size, rt_size);
void* rt_realloc(void*, rt_size);
void rt_free(void*);
int rt_snprintf(char*, rt_size, const char*, ...);
int rt_sprintf(char*, const char*, ...);
int rt_printf(const char*, ...);
int rt_puts(const char*);
// The stream type stays incomplete: the tests only pass the address of rt___pf_console and never
// look inside it.
struct rt_pf_out;
extern rt_pf_out rt___pf_console;
// In these calls the stream is followed by flags, width and precision, then the value. The test
// below passes -1 for a width or precision that is not given.
void rt___pf_d(rt_pf_out*, int, int, int, long);
void rt___pf_s(rt_pf_out*, int, int, int, const char*);
void rt___pf_c(rt_pf_out*, int, int, int, int);
void rt___pf_f(rt_pf_out*, int, int, int, double);
double rt_fabs(double), rt_floor(double), rt_ceil(double), rt_sqrt(double), rt_exp(double), rt_log(double),
    rt_log10(double), rt_sin(double), rt_cos(double), rt_tan(double), rt_asin(double), rt_acos(double), rt_atan(double),
    rt_sinh(double), rt_cosh(double), rt_tanh(double);
double rt_fmod(double, double), rt_pow(double, double), rt_atan2(double, double), rt_ldexp(double, int),
    rt_frexp(double, int*), rt_modf(double, double*);

// What the library takes from the rest of the run-time: errno, the
// console, the end of the program and the heap's bounds.
int rt_errno;
// Collects what the library prints through rt_putch. It is shared by the whole program, so a test
// clears it before comparing.
std::string consoleOut;
int rt_putch(int c) {
  consoleOut += static_cast<char>(c);
  return c;
}
int rt_getch(void) { return 'x'; }
int exitStatus = -1;
// Unlike a real exit this returns to its caller, so library code that calls it carries on
// afterwards.
void rt_exit(int status) { exitStatus = status; }
// The whole heap of the allocator under test: 8192 bytes, with heapCeiling one past the last of
// them. Requests that do not fit must fail, which the allocator test relies on.
alignas(16) char rt__heapbot[8192];
char* heapCeiling = rt__heapbot + sizeof rt__heapbot;
char* rt___heap_ceiling(void) { return heapCeiling; }
}

namespace {

// The error numbers of the library's errno.h.
constexpr int kRtEdom = 1, kRtErange = 2, kRtEnomem = 4;

// The comparison functions promise only the sign of their result, so -32 from one library and -1
// from the other must both count as -1.
int sign(int v) { return (v > 0) - (v < 0); }

// Length runs from 0 to maxLen inclusive. The small alphabet makes matches between two texts
// frequent, and its bytes 0x80 and 0xff reveal a comparison done on signed characters. The
// terminator is not among the choices, so a text holds no embedded zero.
std::string randomText(std::mt19937& rng, int maxLen, const char* alphabet = "abcXYZ ,;\x80\xff") {
  std::string s;
  int len = std::uniform_int_distribution<int>(0, maxLen)(rng);
  size_t n = std::strlen(alphabet);
  for (int i = 0; i < len; i++) s += alphabet[rng() % n];
  return s;
}

TEST(LibcStrings, AgreeWithTheHostOnRandomStrings) {
  std::mt19937 rng(7);
  for (int round = 0; round < 3000; round++) {
    std::string a = randomText(rng, 12), b = randomText(rng, 12);
    // About one round in four makes b the first half of a ("abcXYZ" gives "abc"), so that prefixes
    // and successful searches are tried often.
    if (rng() % 4 == 0) b = a.substr(0, a.size() / 2);
    const char* pa = a.c_str();
    const char* pb = b.c_str();
    ASSERT_EQ(rt_strlen(pa), std::strlen(pa));
    ASSERT_EQ(sign(rt_strcmp(pa, pb)), sign(std::strcmp(pa, pb))) << a << " / " << b;
    for (rt_size n : {0u, 1u, 3u, 20u}) {
      ASSERT_EQ(sign(rt_strncmp(pa, pb, n)), sign(std::strncmp(pa, pb, n)));
      // The length is capped at the shorter text so neither block is read past its end: n = 20
      // with texts of 12 and 5 characters compares 5 bytes.
      ASSERT_EQ(sign(rt_memcmp(pa, pb, std::min<size_t>(n, std::min(a.size(), b.size())))),
                sign(std::memcmp(pa, pb, std::min<size_t>(n, std::min(a.size(), b.size())))));
    }
    // 0 must find the terminator in strchr and strrchr, but not in memchr, whose length leaves it
    // out. 'q' is not in the alphabet, so it tests the search that fails.
    for (int c : {int('a'), int('X'), int(' '), 0, 0x80, 0xff, int('q')}) {
      ASSERT_EQ(rt_strchr(pa, c), std::strchr(pa, c)) << a << " " << c;
      ASSERT_EQ(rt_strrchr(pa, c), std::strrchr(pa, c)) << a << " " << c;
      ASSERT_EQ(rt_memchr(pa, c, a.size()), std::memchr(pa, c, a.size()));
    }
    ASSERT_EQ(rt_strspn(pa, pb), std::strspn(pa, pb));
    ASSERT_EQ(rt_strcspn(pa, pb), std::strcspn(pa, pb));
    ASSERT_EQ(rt_strpbrk(pa, pb), std::strpbrk(pa, pb));
    ASSERT_EQ(rt_strstr(pa, pb), std::strstr(pa, pb)) << a << " / " << b;
    char x[64], y[64];
    // Both buffers start with the same filler and are compared over all 64 bytes. That checks the
    // zero padding when n exceeds the text, the missing terminator when it does not, and that
    // nothing past n is touched.
    std::memset(x, '#', sizeof x);
    std::memset(y, '#', sizeof y);
    rt_size n = rng() % 16;
    rt_strncpy(x, pa, n);
    std::strncpy(y, pa, n);
    ASSERT_EQ(std::memcmp(x, y, sizeof x), 0);
    // strncpy may have left no terminator, so both buffers get a proper string again before
    // strncat looks for its end.
    std::strcpy(x, pb);
    std::strcpy(y, pb);
    rt_strncat(x, pa, n);
    std::strncat(y, pa, n);
    ASSERT_STREQ(x, y);
    rt_strcat(rt_strcpy(x, pa), pb);
    ASSERT_EQ(std::string(x), a + b);
  }
}

TEST(LibcStrings, BlockMovesOverlapAndStrtokSplits) {
  // 20 bytes move from offset 10 by up to 5 either way, so source and target overlap and stay
  // within the 40. At shift 1 a plain forward copy would repeat byte 10 throughout; at -1 a
  // backward copy would spoil the data.
  for (int shift : {-5, -1, 0, 1, 5}) {
    char buf[40], ref[40];
    for (int i = 0; i < 40; i++) buf[i] = ref[i] = static_cast<char>(i);
    rt_memmove(buf + 10 + shift, buf + 10, 20);
    std::memmove(ref + 10 + shift, ref + 10, 20);
    EXPECT_EQ(std::memcmp(buf, ref, 40), 0) << shift;
  }
  char set[10];
  // The fill value is cut to an unsigned char, so 0x1ab must store 0xab.
  EXPECT_EQ(rt_memset(set, 0x1ab, 10), set);
  EXPECT_EQ(static_cast<unsigned char>(set[9]), 0xab);
  // Leading, doubled and trailing separators must not give empty tokens. The text is an array
  // because strtok writes terminators into it, and the null calls go on from the position the
  // library remembers.
  char text[] = ",,one,,two three;";
  std::vector<std::string> tokens;
  for (char* t = rt_strtok(text, ",; "); t; t = rt_strtok(nullptr, ",; ")) tokens.push_back(t);
  EXPECT_EQ(tokens, (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_EQ(rt_strtok(nullptr, ","), nullptr);
  char small[4] = "zz";
  // The result is the length needed, 6, although only 4 bytes are there. Standard C leaves the
  // buffer's contents open in this case; this library is held to leaving them alone.
  EXPECT_EQ(rt_strxfrm(small, "longer", 4), 6u);
  EXPECT_STREQ(small, "zz");
}

TEST(LibcCtype, ClassesAreThoseOfTheHostsCLocale) {
  // -1 is the host's EOF, which together with 0 to 255 makes up the arguments these functions are
  // defined for. The double negation is needed because a class test may return any nonzero value
  // for true.
  for (int c = -1; c < 256; c++) {
    EXPECT_EQ(!!rt_isalnum(c), !!std::isalnum(c)) << c;
    EXPECT_EQ(!!rt_isalpha(c), !!std::isalpha(c)) << c;
    EXPECT_EQ(!!rt_iscntrl(c), !!std::iscntrl(c)) << c;
    EXPECT_EQ(!!rt_isdigit(c), !!std::isdigit(c)) << c;
    EXPECT_EQ(!!rt_isgraph(c), !!std::isgraph(c)) << c;
    EXPECT_EQ(!!rt_islower(c), !!std::islower(c)) << c;
    EXPECT_EQ(!!rt_isprint(c), !!std::isprint(c)) << c;
    EXPECT_EQ(!!rt_ispunct(c), !!std::ispunct(c)) << c;
    EXPECT_EQ(!!rt_isspace(c), !!std::isspace(c)) << c;
    EXPECT_EQ(!!rt_isupper(c), !!std::isupper(c)) << c;
    EXPECT_EQ(!!rt_isxdigit(c), !!std::isxdigit(c)) << c;
    EXPECT_EQ(rt_tolower(c), std::tolower(c)) << c;
    EXPECT_EQ(rt_toupper(c), std::toupper(c)) << c;
  }
}

// strtol and strtoul with the target's 32-bit long: the host's 64-bit
// conversion clamped to 32 bits is the model.
TEST(LibcConversions, StrtolClampsToThirtyTwoBitsLikeTheHost) {
  // The numbers sit on both sides of the signed and unsigned 32-bit limits, and the last overflows
  // the host's 64 bits too. Others stop early: "0x" in base 16 converts just the 0, and "  -"
  // converts nothing, so the end pointer must go back to the start.
  const char* inputs[] = {
      "0",   "  42x",       "-17",        "+0x1F",       "0x",          "0777",       "z",
      "  -", "2147483647",  "2147483648", "-2147483648", "-2147483649", "4294967295", "4294967296",
      "-1",  "99999999999", "101",        "zz",          "0X7fffffff",  "   \t\n-0",  "1234567890123456789012"};
  for (const char* s : inputs) {
    for (int base : {0, 2, 8, 10, 16, 36}) {
      char* hostEnd;
      // A successful conversion does not clear errno, so it is zeroed before the call whose error
      // is read.
      errno = 0;
      long long v = std::strtoll(s, &hostEnd, base);
      bool hostRange = errno == ERANGE;
      // For "2147483648" in base 10 the host gives that value, the clamp gives 2147483647, and the
      // difference tells that a range error is due. An input too big even for the host is
      // recognised by its ERANGE.
      long long expected = std::clamp<long long>(v, INT32_MIN, INT32_MAX);
      bool range = hostRange || expected != v;
      char* end;
      rt_errno = 0;
      long got = rt_strtol(s, &end, base);
      EXPECT_EQ(got, expected) << s << " base " << base;
      EXPECT_EQ(end, hostEnd) << s << " base " << base;
      EXPECT_EQ(rt_errno == kRtErange, range) << s << " base " << base;

      errno = 0;
      unsigned long long u = std::strtoull(s, &hostEnd, base);
      bool negative = std::strchr(s, '-') != nullptr;
      // strtoull negates in 64 bits, so "-17" arrives as 2^64 - 17. Undoing that gives 17, which
      // can be tested against 32 bits; negating again and cutting to 32 bits gives the expected
      // 4294967279. Looking for '-' anywhere works because the inputs use it only as a sign.
      unsigned long long magnitude = negative ? 0 - u : u;
      bool uRange = errno == ERANGE || magnitude > UINT32_MAX;
      unsigned long expectU = uRange ? UINT32_MAX : static_cast<uint32_t>(negative ? 0 - magnitude : magnitude);
      rt_errno = 0;
      // The host build computes in 64-bit longs: the low 32 bits count.
      EXPECT_EQ(static_cast<uint32_t>(rt_strtoul(s, &end, base)), expectU) << s << " base " << base;
      EXPECT_EQ(end, hostEnd) << s << " base " << base;
    }
  }
  EXPECT_EQ(rt_atoi(" -123abc"), -123);
}

TEST(LibcSorting, QsortSortsAndBsearchFinds) {
  std::mt19937 rng(3);
  auto cmp = [](const void* a, const void* b) {
    int x = *static_cast<const int*>(a), y = *static_cast<const int*>(b);
    // Comparing instead of subtracting cannot overflow, whatever the two values are.
    return (x > y) - (x < y);
  };
  for (int n : {0, 1, 2, 3, 10, 257}) {
    std::vector<int> v(n);
    // Values lie in 0 to 49, so 257 elements must contain duplicates, and the keys -1 and 50 below
    // fall outside at either end.
    for (int& x : v) x = static_cast<int>(rng() % 50);
    std::vector<int> ref = v;
    std::sort(ref.begin(), ref.end());
    rt_qsort(v.data(), n, sizeof(int), cmp);
    EXPECT_EQ(v, ref) << n;
    for (int key = -1; key < 51; key++) {
      void* hit = rt_bsearch(&key, v.data(), n, sizeof(int), cmp);
      bool present = std::binary_search(ref.begin(), ref.end(), key);
      // With duplicates bsearch may return whichever equal element it meets, so the test looks at
      // the value found and not at its position.
      EXPECT_EQ(hit != nullptr, present) << key;
      if (hit) {
        EXPECT_EQ(*static_cast<int*>(hit), key);
      }
    }
  }
  // Seeding again with the same number must restart the sequence, so its first value is kept for
  // comparison after a thousand others.
  rt_srand(1);
  int first = rt_rand();
  for (int i = 0; i < 1000; i++) {
    int r = rt_rand();
    EXPECT_TRUE(r >= 0 && r <= 32767);
  }
  rt_srand(1);
  EXPECT_EQ(rt_rand(), first);
}

// Random allocations, reallocations and frees: blocks never overlap, keep
// their contents, stay below the ceiling; a full heap answers NULL and
// everything freed can be had again as one block.
TEST(LibcAllocator, BlocksStayApartAndComeBackWhole) {
  std::mt19937 rng(11);
  // The test's own record of a block: all its bytes hold fill, so a changed byte shows that
  // something else wrote into it.
  struct Block {
    unsigned char* p;
    rt_size size;
    unsigned char fill;
  };
  std::vector<Block> live;
  // A failed ASSERT here leaves only this lambda; the calling test goes on.
  auto check = [&](const Block& b) {
    for (rt_size i = 0; i < b.size; i++) ASSERT_EQ(b.p[i], b.fill);
  };
  for (int step = 0; step < 4000; step++) {
    // 0 allocates, 1 frees and 2 reallocates; with no live block the step always allocates.
    int what = rng() % 3;
    if (what == 0 || live.empty()) {
      rt_size size = rng() % 200;
      auto* p = static_cast<unsigned char*>(rt_malloc(size));
      if (!p) {
        EXPECT_EQ(rt_errno, kRtEnomem);
        continue;
      }
      ASSERT_GE(p, reinterpret_cast<unsigned char*>(rt__heapbot));
      ASSERT_LE(p + size, reinterpret_cast<unsigned char*>(heapCeiling));
      // Two blocks are apart when one ends at or before the start of the other; touching is
      // allowed.
      for (const Block& b : live) ASSERT_TRUE(p + size <= b.p || b.p + b.size <= p);
      unsigned char fill = static_cast<unsigned char>(rng());
      std::memset(p, fill, size);
      live.push_back({p, size, fill});
    } else if (what == 1) {
      size_t i = rng() % live.size();
      check(live[i]);
      rt_free(live[i].p);
      live.erase(live.begin() + static_cast<long>(i));
    } else {
      size_t i = rng() % live.size();
      rt_size size = rng() % 300;
      // What realloc does with size 0 differs between C libraries, so that case is left out.
      if (!size) continue;
      auto* p = static_cast<unsigned char*>(rt_realloc(live[i].p, size));
      // A failed realloc must leave the old block valid and unchanged, so it stays in the list as
      // it was.
      if (!p) {
        check(live[i]);
        continue;
      }
      // realloc keeps only the bytes common to both sizes: going from 50 to 200, the first 50 are
      // checked. After that the whole new size is filled, ready for later checks.
      Block b{p, std::min(size, live[i].size), live[i].fill};
      check(b);
      std::memset(p, b.fill, size);
      live[i] = {p, size, b.fill};
    }
  }
  for (const Block& b : live) rt_free(b.p);
  // 8128 bytes in one piece can be had only if the freed neighbours were merged again; the other
  // 64 are left for the allocator's own use.
  void* all = rt_malloc(sizeof rt__heapbot - 64);
  EXPECT_NE(all, nullptr);
  rt_errno = 0;
  EXPECT_EQ(rt_malloc(sizeof rt__heapbot), nullptr);
  EXPECT_EQ(rt_errno, kRtEnomem);
  rt_free(all);
  // The product is 2^32, which wraps to 0 in the 32-bit rt_size. Without an overflow check calloc
  // would ask for an empty block and succeed.
  EXPECT_EQ(rt_calloc(0x10000, 0x10000), nullptr);
  auto* zeroed = static_cast<unsigned char*>(rt_calloc(10, 10));
  ASSERT_NE(zeroed, nullptr);
  // Earlier steps wrote fill bytes all over the heap, so calloc cannot count on the array's
  // initial zeros.
  EXPECT_EQ(std::count(zeroed, zeroed + 100, 0), 100);
  rt_free(zeroed);
  rt_free(nullptr);
}

// The model for the printf tests: the text the host's own vsnprintf gives, cut at 599 characters.
std::string host(const char* format, ...) {
  char buf[600];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  return buf;
}

// Formats the same arguments with both libraries and compares text and returned length. The
// arguments are evaluated twice, so they must have no side effects, and they must not be named
// got, n or want, which would mean the macro's own variables.
#define BOTH(...)                                      \
  do {                                                 \
    char got[600];                                     \
    int n = rt_snprintf(got, sizeof got, __VA_ARGS__); \
    std::string want = host(__VA_ARGS__);              \
    EXPECT_EQ(std::string(got), want) << #__VA_ARGS__; \
    EXPECT_EQ(n, static_cast<int>(want.size()));       \
  } while (0)

TEST(LibcPrintf, IntegerAndStringFormatsMatchTheHost) {
  const char* intFormats[] = {"%d", "%5d", "%-5d|", "%05d", "%+d",    "% d", "%.3d", "%8.3d", "%-+8.3d|", "%.0d", "%i",
                              "%x", "%#x", "%#X",   "%08x", "%#010x", "%o",  "%#o",  "%#.0o", "%u",       "%.0x"};
  // Value 0 meets special rules here: "%.0d" prints nothing, while "%#.0o" still prints one 0.
  for (const char* f : intFormats) {
    for (int v : {0, 1, -1, 7, 42, -42, 65535, 8388607, -8388608, 123456}) BOTH(f, v);
  }
  for (long v : {0L, 2147483647L, -2147483647L - 1, 100000L}) {
    BOTH("%ld|%lx|%lu|%12ld", v, v, static_cast<unsigned long>(static_cast<uint32_t>(v)), v);
  }
  // The length modifiers must narrow the value: 70000 becomes 4464 as a short, and 300 becomes 44
  // as a char.
  BOTH("%hd %hu %hhd %hhu", 70000, 70000, 300, 300);
  BOTH("[%s] [%10s] [%-10s] [%.2s] [%10.3s] [%c] [%3c] [%-3c]", "hello", "hi", "hi", "hello", "hello", 'x', 'y', 'z');
  BOTH("%*d|%-*d|%.*d|%*.*s|", 6, 42, 6, 42, 4, 42, 8, 3, "abcdef");
  // A negative width taken from an argument means left-justify in its absolute value, so the
  // result is 42, four spaces and the bar.
  BOTH("%*d|", -6, 42);
  BOTH("100%% %d%%", 5);
  // C leaves the text of %p to the implementation; this holds the library to the host's form.
  BOTH("%p", reinterpret_cast<void*>(0x12ab));
  int count = 0;
  char got[40];
  rt_snprintf(got, sizeof got, "abc%n def", &count);
  EXPECT_EQ(count, 3);
  // Truncation: the result counts what did not fit; the string ends.
  EXPECT_EQ(rt_snprintf(got, 5, "%d", 1234567), 7);
  EXPECT_STREQ(got, "1234");
  // A null buffer of size 0 is allowed and only measures the output.
  EXPECT_EQ(rt_snprintf(nullptr, 0, "%s", "abc"), 3);
  EXPECT_EQ(rt_sprintf(got, "%s-%d", "a", 1), 3);
  EXPECT_STREQ(got, "a-1");
  consoleOut.clear();
  EXPECT_EQ(rt_printf("x=%d\n", 5), 4);
  rt_puts("line");
  EXPECT_EQ(consoleOut, "x=5\nline\n");
  // The optimiser's form of printf("x=%-4d|%.2f\n", -5, 2.5f): one call a piece.
  consoleOut.clear();
  rt___pf_s(&rt___pf_console, 0, -1, -1, "x=");
  // Flag 1 left-justifies, so -5 in width 4 comes out with two spaces behind it.
  rt___pf_d(&rt___pf_console, 1, 4, -1, -5);
  rt___pf_c(&rt___pf_console, 0, -1, -1, '|');
  rt___pf_f(&rt___pf_console, 0, -1, 2, 2.5);
  rt___pf_c(&rt___pf_console, 0, -1, -1, '\n');
  EXPECT_EQ(consoleOut, "x=-5  |2.50\n");
}

// Any 32-bit pattern may come out, so NaNs, infinities, subnormals and huge or tiny numbers all
// occur. The copy through memcpy avoids reading an integer through a float pointer, which the
// language does not allow.
float randomFloat(std::mt19937& rng) {
  uint32_t bits = rng();
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

TEST(LibcPrintf, FloatFormatsMatchTheHostDigitForDigit) {
  const char* formats[] = {"%f", "%e",   "%g",   "%.0f",  "%.1f", "%.10f",  "%#.0f",    "%.0e",     "%.3e", "%E",
                           "%G", "%.1g", "%.0g", "%.10g", "%#g",  "%12.4f", "%-12.3e|", "%+012.3f", "% g",  "%.50f"};
  std::mt19937 rng(5);
  // Rounding and range edges: 0.5 and 2.5 are ties under "%.0f" and go to the even 0 and 2,
  // 9.9999995f carries into a new digit under "%.3e" (1.000e+01), and 1e-45f is the smallest
  // subnormal.
  std::vector<float> values = {0.0f,      -0.0f,      1.0f,  0.5f,    2.5f,    0.125f, 1e-5f,
                               123456.0f, 9.9999995f, 0.95f, FLT_MAX, FLT_MIN, 1e-45f, 1.5e-40f,
                               INFINITY,  -INFINITY,  NAN,   100.0f,  1e10f};
  for (int i = 0; i < 3000; i++) values.push_back(randomFloat(rng));
  for (int i = 0; i < 1000; i++) values.push_back(std::uniform_real_distribution<float>(-1000, 1000)(rng));
  for (const char* f : formats) {
    for (float v : values) {
      if (std::isnan(v)) v = NAN;  // the host prints every NaN alike
      BOTH(f, static_cast<double>(v));
    }
  }
}

TEST(LibcStrtod, GivesTheNearestFloatLikeTheHost) {
  std::mt19937 rng(9);
  // 1.000000059604644775390625 lies exactly between 1 and the next float and goes to the even 1;
  // the longer text just above it must round up. 7e-46 is under half the smallest subnormal and
  // gives 0, while 7.1e-46 gives that subnormal. In "1e" and "1e+" only the 1 is converted.
  std::vector<std::string> texts = {"0",
                                    "-0",
                                    "1",
                                    "0.1",
                                    ".5e1",
                                    "1e38",
                                    "3.4028235e38",
                                    "3.4028236e38",
                                    "1e39",
                                    "1e-38",
                                    "1e-45",
                                    "7e-46",
                                    "7.1e-46",
                                    "1e-50",
                                    "  +2.5x",
                                    "inf",
                                    "-Infinity",
                                    "nan",
                                    "e5",
                                    "1e",
                                    "1e+",
                                    "0x",
                                    "1.00000005960464477539062500001",
                                    "1.000000059604644775390625",
                                    "16777217",
                                    "123456789012345678901234567890"};
  for (int i = 0; i < 4000; i++) {
    float v = randomFloat(rng);
    if (std::isnan(v)) continue;
    char buf[64];
    // Nine significant digits are enough to identify a float; the longer form tests digits beyond
    // those needed.
    std::snprintf(buf, sizeof buf, i % 2 ? "%.9g" : "%.20e", static_cast<double>(v));
    texts.push_back(buf);
  }
  for (int i = 0; i < 2000; i++) {
    // Exponents run from -45 to 44, so some of these texts overflow to infinity and some end among
    // the subnormals or at zero.
    std::string t = std::to_string(rng() % 100000) + "." + std::to_string(rng()) + "e" +
                    std::to_string(static_cast<int>(rng() % 90) - 45);
    texts.push_back(t);
  }
  for (const std::string& t : texts) {
    char* hostEnd;
    // strtof rounds once. Going through the host's strtod would round twice: the text just above
    // the tie would first become the tie itself, then 1 instead of the next float.
    float want = std::strtof(t.c_str(), &hostEnd);
    char* end;
    float got = static_cast<float>(rt_strtod(t.c_str(), &end));
    // Comparing bits tells -0 from 0, which == would not.
    uint32_t a, b;
    std::memcpy(&a, &got, 4);
    std::memcpy(&b, &want, 4);
    if (std::isnan(want)) {
      EXPECT_TRUE(std::isnan(got)) << t;
    } else {
      EXPECT_EQ(a, b) << t;
    }
    EXPECT_EQ(end - t.c_str(), hostEnd - t.c_str()) << t;
  }
}

uint32_t bitsOf(float f) {
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}

// Distance in units in the last place between two floats of one sign.
int64_t ulps(float a, float b) {
  // Also makes 0 and -0 equal, and an infinity equal to itself.
  if (a == b) return 0;
  // Turns sign and magnitude into one ascending integer scale, so a difference counts the floats
  // stepped over: 1.0 is 0x3F800000 and its successor one more, giving 1. Infinity is one step
  // past FLT_MAX.
  auto key = [](float f) {
    int64_t b = bitsOf(f);
    return b & 0x80000000 ? -(b & 0x7FFFFFFF) : b;
  };
  return std::llabs(key(a) - key(b));
}

TEST(LibcMath, ExactFunctionsAreBitIdenticalToTheHost) {
  std::mt19937 rng(13);
  for (int i = 0; i < 100000; i++) {
    float x = randomFloat(rng), y = randomFloat(rng);
    // Only 23 of the 256 exponent values give a float with both a whole and a fractional part, so
    // every third x comes from a range where floor, ceil and modf have work to do.
    if (i % 3 == 0) x = std::uniform_real_distribution<float>(-100, 100)(rng);
    auto same = [&](float got, float want, const char* what) {
      if (std::isnan(want)) {
        ASSERT_TRUE(std::isnan(got)) << what << " " << x << " " << y;
      } else {
        ASSERT_EQ(bitsOf(got), bitsOf(want)) << what << " " << x << " " << y;
      }
    };
    same(static_cast<float>(rt_sqrt(x)), std::sqrt(x), "sqrt");
    same(static_cast<float>(rt_fabs(x)), std::fabs(x), "fabs");
    same(static_cast<float>(rt_floor(x)), std::floor(x), "floor");
    same(static_cast<float>(rt_ceil(x)), std::ceil(x), "ceil");
    same(static_cast<float>(rt_fmod(x, y)), std::fmod(x, y), "fmod");
    int n = static_cast<int>(rng() % 400) - 200;
    same(static_cast<float>(rt_ldexp(x, n)), std::ldexp(x, n), "ldexp");
    int e1, e2;
    same(static_cast<float>(rt_frexp(x, &e1)), std::frexp(x, &e2), "frexp");
    // C leaves the exponent unspecified for infinities and NaNs, so it is compared for finite x
    // only.
    if (std::isfinite(x)) {
      ASSERT_EQ(e1, e2) << x;
    }
    double w1;
    float w2;
    same(static_cast<float>(rt_modf(x, &w1)), std::modf(x, &w2), "modf");
    same(static_cast<float>(w1), w2, "modf whole");
  }
}

struct Unary {
  const char* name;
  double (*ours)(double);
  double (*host)(double);
  float low, high;
};

// Each function within 2 units in the last place of the host's double
// result, over its domain's usual range and random bit patterns.
TEST(LibcMath, FunctionsLieWithinTwoUlpsOfTheHost) {
  // The limits reach past the points where a float result gives out: exp(-104) rounds to 0,
  // exp(89) overflows, and sinh and cosh overflow before 90. The lambdas select the double
  // overload and convert to plain function pointers.
  const Unary table[] = {
      {"exp", rt_exp, [](double x) { return std::exp(x); }, -104, 89},
      {"log", rt_log, [](double x) { return std::log(x); }, 0, 1e6},
      {"log10", rt_log10, [](double x) { return std::log10(x); }, 0, 1e6},
      {"sin", rt_sin, [](double x) { return std::sin(x); }, -10000, 10000},
      {"cos", rt_cos, [](double x) { return std::cos(x); }, -10000, 10000},
      {"tan", rt_tan, [](double x) { return std::tan(x); }, -10000, 10000},
      {"asin", rt_asin, [](double x) { return std::asin(x); }, -1, 1},
      {"acos", rt_acos, [](double x) { return std::acos(x); }, -1, 1},
      {"atan", rt_atan, [](double x) { return std::atan(x); }, -50, 50},
      {"sinh", rt_sinh, [](double x) { return std::sinh(x); }, -90, 90},
      {"cosh", rt_cosh, [](double x) { return std::cosh(x); }, -90, 90},
      {"tanh", rt_tanh, [](double x) { return std::tanh(x); }, -12, 12},
  };
  std::mt19937 rng(17);
  for (const Unary& f : table) {
    int64_t worst = 0;
    float worstAt = 0;
    for (int i = 0; i < 100000; i++) {
      float x = i % 2 ? std::uniform_real_distribution<float>(f.low, f.high)(rng) : randomFloat(rng);
      // The host computes in double and rounds to float at the end, so its own error hardly counts
      // in the distance measured.
      float want = static_cast<float>(f.host(x));
      float got = static_cast<float>(f.ours(x));
      if (std::isnan(want)) {
        EXPECT_TRUE(std::isnan(got)) << f.name << "(" << x << ")";
        continue;
      }
      int64_t d = ulps(got, want);
      // Keeping the worst case with its argument gives one message per function instead of one per
      // sample.
      if (d > worst) worst = d, worstAt = x;
    }
    EXPECT_LE(worst, 2) << f.name << " worst at " << worstAt;
  }
}

TEST(LibcMath, PowAndAtan2WithinTwoUlpsAndTheirSpecialCases) {
  std::mt19937 rng(19);
  int64_t worstPow = 0, worstAtan2 = 0;
  for (int i = 0; i < 100000; i++) {
    float x = std::uniform_real_distribution<float>(0, i % 2 ? 4 : 1000)(rng);
    float y = std::uniform_real_distribution<float>(-60, 60)(rng);
    // A negative base has a real power only for a whole exponent, so both are changed together.
    if (i % 5 == 0) y = std::floor(y), x = -x;
    float want = static_cast<float>(std::pow(static_cast<double>(x), static_cast<double>(y)));
    float got = static_cast<float>(rt_pow(x, y));
    if (std::isnan(want)) {
      EXPECT_TRUE(std::isnan(got)) << x << " " << y;
    } else {
      worstPow = std::max(worstPow, ulps(got, want));
    }
    float a = randomFloat(rng), b = randomFloat(rng);
    want = static_cast<float>(std::atan2(static_cast<double>(a), static_cast<double>(b)));
    got = static_cast<float>(rt_atan2(a, b));
    if (std::isnan(want)) {
      EXPECT_TRUE(std::isnan(got));
    } else {
      worstAtan2 = std::max(worstAtan2, ulps(got, want));
    }
  }
  EXPECT_LE(worstPow, 2);
  EXPECT_LE(worstAtan2, 2);
  // All 144 pairs are tried, among them the cases where a NaN argument still gives a number:
  // pow(1, NaN) and pow(NaN, 0) are 1.
  const float special[] = {0.0f, -0.0f, 1.0f, -1.0f, 2.0f, -2.0f, 0.5f, 3.0f, -3.0f, INFINITY, -INFINITY, NAN};
  for (float x : special) {
    for (float y : special) {
      float want = std::pow(x, y);
      float got = static_cast<float>(rt_pow(x, y));
      if (std::isnan(want)) {
        EXPECT_TRUE(std::isnan(got)) << x << " ^ " << y;
      } else {
        EXPECT_EQ(bitsOf(got), bitsOf(want)) << x << " ^ " << y;
      }
      want = std::atan2(x, y);
      got = static_cast<float>(rt_atan2(x, y));
      if (std::isnan(want)) {
        EXPECT_TRUE(std::isnan(got)) << x << " atan2 " << y;
      } else {
        EXPECT_LE(ulps(got, want), 1) << x << " atan2 " << y;
      }
    }
  }
  rt_errno = 0;
  EXPECT_TRUE(std::isnan(rt_sqrt(-1)));
  EXPECT_EQ(rt_errno, kRtEdom);
  rt_errno = 0;
  // e^100 is about 2.7e43, beyond the largest float of about 3.4e38, so the result must be
  // infinite and reported as a range error.
  EXPECT_TRUE(std::isinf(rt_exp(100)));
  EXPECT_EQ(rt_errno, kRtErange);
}

}  // namespace
