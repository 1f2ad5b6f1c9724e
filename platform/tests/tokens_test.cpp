#include "tokens.h"

#include <gtest/gtest.h>
#include <set>
#include <thread>
#include <vector>

using namespace velmora::platform;

TEST(Tokens, IssueLookUpRelease) {
  int a = 0, b = 0;
  EXPECT_EQ(issueToken(nullptr), 0u);
  EXPECT_EQ(tokenTarget(0), nullptr);
  Token ta = issueToken(&a);
  Token tb = issueToken(&b);
  EXPECT_NE(ta, 0u);
  EXPECT_NE(ta, tb);
  EXPECT_EQ(issueToken(&a), ta);  // one token per object while it is issued
  EXPECT_EQ(tokenTarget<int>(ta), &a);
  EXPECT_EQ(tokenTarget<int>(tb), &b);

  EXPECT_TRUE(releaseToken(ta));
  EXPECT_FALSE(releaseToken(ta));
  EXPECT_EQ(tokenTarget(ta), nullptr);  // a stale token finds nothing
  Token again = issueToken(&a);
  EXPECT_NE(again, ta);  // and is not handed out again at once
  EXPECT_TRUE(releaseTokenOf(&a));
  EXPECT_FALSE(releaseTokenOf(&a));
  EXPECT_EQ(tokenTarget(again), nullptr);
  EXPECT_TRUE(releaseToken(tb));
  EXPECT_EQ(tokenTarget(0xFFFFFFF0u), nullptr);
}

TEST(Tokens, ThreadsGetDistinctTokens) {
  constexpr int kThreads = 6, kEach = 500;
  std::vector<int> objects(kThreads * kEach);
  std::vector<std::vector<Token>> issued(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) issued[t].push_back(issueToken(&objects[t * kEach + i]));
    });
  for (auto& th : threads) th.join();
  std::set<Token> all;
  for (int t = 0; t < kThreads; ++t)
    for (int i = 0; i < kEach; ++i) {
      Token tok = issued[t][i];
      EXPECT_NE(tok, 0u);
      all.insert(tok);
      EXPECT_EQ(tokenTarget<int>(tok), &objects[t * kEach + i]);
    }
  EXPECT_EQ(all.size(), objects.size());
  for (Token tok : all) releaseToken(tok);
}
