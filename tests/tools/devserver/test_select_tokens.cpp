// The account logins' select tokens: good on their own server until they
// run out or a later login of the account replaces them, and never more
// than the accounts times the servers however often anyone logs in.
#include "tools/devserver/SelectTokens.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using devserver::kSelectTokenSeconds;
using devserver::SelectTokens;

constexpr long long kGiven = 1800000000;

TEST(SelectTokens, ATokenIsGoodOnItsServerUntilItRunsOut)
{
    SelectTokens tokens;
    tokens.give("t1", "20001", 1, kGiven);
    tokens.give("t2", "20001", 2, kGiven);
    EXPECT_EQ(tokens.holder("t1", 1, kGiven), "20001");
    EXPECT_EQ(tokens.holder("t1", 1, kGiven + kSelectTokenSeconds - 1), "20001");
    EXPECT_EQ(tokens.holder("t1", 1, kGiven + kSelectTokenSeconds), "") << "ran out";
    EXPECT_EQ(tokens.holder("t1", 2, kGiven), "") << "another server's";
    EXPECT_EQ(tokens.holder("t2", 2, kGiven), "20001");
    EXPECT_EQ(tokens.holder("nope", 1, kGiven), "");
    EXPECT_EQ(tokens.holder("", 1, kGiven), "");
    // Asked again (a game login tried again) it is still good.
    EXPECT_EQ(tokens.holder("t1", 1, kGiven + 5), "20001");
    tokens.clear();
    EXPECT_EQ(tokens.holder("t2", 2, kGiven), "");
    EXPECT_EQ(tokens.size(), 0u);
}

TEST(SelectTokens, ALaterLoginReplacesTheAccountsTokenOfEachServer)
{
    SelectTokens tokens;
    tokens.give("old-1", "20001", 1, kGiven);
    tokens.give("old-2", "20001", 2, kGiven);
    tokens.give("other", "20002", 1, kGiven);
    tokens.give("new-1", "20001", 1, kGiven + 10);
    EXPECT_EQ(tokens.holder("old-1", 1, kGiven + 10), "") << "replaced";
    EXPECT_EQ(tokens.holder("new-1", 1, kGiven + 10), "20001");
    EXPECT_EQ(tokens.holder("old-2", 2, kGiven + 10), "20001") << "another server's token stays";
    EXPECT_EQ(tokens.holder("other", 1, kGiven + 10), "20002") << "another account's token stays";
    EXPECT_EQ(tokens.size(), 3u);
    // The new token runs out from its own login, not from the one it replaced.
    EXPECT_EQ(tokens.holder("new-1", 1, kGiven + kSelectTokenSeconds + 5), "20001");
}

// A flood of logins of one account keeps one token a server; tokens that
// ran out go a few at each new one.
TEST(SelectTokens, TheTokensKeptAreBoundedAndThoseThatRanOutSwept)
{
    SelectTokens tokens;
    for (int login = 0; login < 5000; ++login)
        for (int server = 1; server <= 3; ++server)
            tokens.give("t" + std::to_string(login) + "-" + std::to_string(server), "20001", server,
                kGiven + login / 100);
    EXPECT_EQ(tokens.size(), 3u);
    EXPECT_EQ(tokens.holder("t4999-2", 2, kGiven + 50), "20001");

    tokens.clear();
    const int accounts = 100;
    for (int a = 0; a < accounts; ++a)
        tokens.give("a" + std::to_string(a), std::to_string(30000 + a), 1, kGiven + a);
    EXPECT_EQ(tokens.size(), size_t(accounts));
    // Every one of them ran out: each new login sweeps a few, until none is
    // left but the newest.
    const long long later = kGiven + accounts + kSelectTokenSeconds;
    const int swept = devserver::kSelectTokensSweptPerGiven;
    for (int login = 0; login * swept < accounts; ++login) {
        tokens.give("b" + std::to_string(login), "40000", 1, later);
        EXPECT_EQ(tokens.size(), size_t(std::max(accounts - swept * (login + 1), 0) + 1))
            << "login " << login;
    }
    EXPECT_EQ(tokens.size(), 1u);
    EXPECT_EQ(tokens.holder("b" + std::to_string((accounts - 1) / swept), 1, later), "40000");
}

}  // namespace
