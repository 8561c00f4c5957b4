// The account logins' select tokens: good on their own server until they
// run out or later logins of the account end them, and never more than a
// few for each account and server however often anyone logs in.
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

// An account keeps its newest tokens on each server: a later login ends
// the oldest past them, there alone.
TEST(SelectTokens, LaterLoginsEndTheAccountsOldestTokenOfEachServer)
{
    SelectTokens tokens;
    const size_t kept = devserver::kSelectTokensPerAccount;
    tokens.give("old-2", "20001", 2, kGiven);
    tokens.give("other", "20002", 1, kGiven);
    for (size_t login = 0; login <= kept; ++login)
        tokens.give("t" + std::to_string(login), "20001", 1, kGiven + (long long)login);
    EXPECT_EQ(tokens.holder("t0", 1, kGiven + 10), "") << "the oldest, past the newest " << kept;
    for (size_t login = 1; login <= kept; ++login)
        EXPECT_EQ(tokens.holder("t" + std::to_string(login), 1, kGiven + 10), "20001") << login;
    EXPECT_EQ(tokens.holder("old-2", 2, kGiven + 10), "20001") << "another server's token stays";
    EXPECT_EQ(tokens.holder("other", 1, kGiven + 10), "20002") << "another account's token stays";
    EXPECT_EQ(tokens.size(), kept + 2);
    // Each runs out from its own login.
    EXPECT_EQ(tokens.holder("t1", 1, kGiven + kSelectTokenSeconds + 1), "");
    EXPECT_EQ(tokens.holder("t2", 1, kGiven + kSelectTokenSeconds + 1), "20001");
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
    EXPECT_EQ(tokens.size(), 3 * devserver::kSelectTokensPerAccount);
    EXPECT_EQ(tokens.holder("t4999-2", 2, kGiven + 50), "20001");
    EXPECT_EQ(tokens.holder("t0-2", 2, kGiven + 50), "");

    tokens.clear();
    const int accounts = 100;
    for (int a = 0; a < accounts; ++a)
        tokens.give("a" + std::to_string(a), std::to_string(30000 + a), 1, kGiven + a);
    EXPECT_EQ(tokens.size(), size_t(accounts));
    // Every one of them ran out: each new login, of another account each,
    // sweeps a few, until none is left but the new ones.
    const long long later = kGiven + accounts + kSelectTokenSeconds;
    const int swept = devserver::kSelectTokensSweptPerGiven;
    int logins = 0;
    for (; logins * swept < accounts; ++logins) {
        tokens.give("b" + std::to_string(logins), std::to_string(40000 + logins), 1, later);
        EXPECT_EQ(tokens.size(), size_t(std::max(accounts - swept * (logins + 1), 0) + logins + 1))
            << "login " << logins;
    }
    EXPECT_EQ(tokens.size(), size_t(logins));
    EXPECT_EQ(tokens.holder("b0", 1, later), "40000");
}

}  // namespace
