/*
 * Feeds handwritten HTTP requests to a RequestGatherer and checks when it calls a request settled,
 * how many bytes it still asks for and which bytes it ends up holding. The framing table sends
 * each request through feed() whole, byte by byte and in sevens, so an answer that depends on
 * where the bytes are cut shows up. The other two tests follow the order of use: add() bytes
 * first, then ask room(), takeContinue(), bytes() or requestLine() about what has come. State
 * carries over from one add() to the next, so each request gets a gatherer of its own.
 */
#include "tools/devserver/core/RequestGatherer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include <string>
#include <vector>

namespace {

using devserver::RequestGatherer;
using State = RequestGatherer::State;

// Stops before the blank line that closes a head, so a case can append its own headers and then
// close the head or leave it open on purpose.
const std::string kPost = "POST /router.php HTTP/1.1\r\nHost: x\r\n";

// Feeds `request` in pieces of `piece` bytes (all at once for 0) and
// returns the state after each piece.
std::vector<State> feed(RequestGatherer& gatherer, const std::string& request, size_t piece)
{
    std::vector<State> states;
    // A step of 0 would keep the loop below at the first byte for ever.
    if (piece == 0)
        piece = request.size();
    // The last piece is cut to what remains: 10 bytes in sevens go as 7 and 3. Feeding goes on
    // after the request is settled, so later pieces must get the same answer again.
    for (size_t at = 0; at < request.size(); at += piece)
        states.push_back(gatherer.add(request.data() + at, std::min(piece, request.size() - at)));
    return states;
}

TEST(RequestGatherer, ARequestIsWholeExactlyWhenItsFramingSaysSo)
{
    // Named because one case counts from its size: the chunk line "800\r\n" is 5 bytes and
    // announces 2048, and byte 1025 of the data is the first past the limit of 1024, so that
    // request settles at the head's size + 5 + 1025.
    const std::string chunkedHead = kPost + "Transfer-Encoding: chunked\r\n\r\n";
    struct Case {
        const char* name;
        std::string request;
        State last;
        // Bytes after which the request is settled (whole or refused), when
        // more follow; 0: at its last byte.
        size_t wholeAfter;
    } cases[] = {
        {"no body", "GET /hot/hot_update_file.json HTTP/1.1\r\nHost: x\r\n\r\n", State::Whole, 0},
        {"a length", kPost + "Content-Length: 5\r\n\r\nver=1", State::Whole, 0},
        {"a length, name in any case and spaces around the value",
            kPost + "content-LENGTH: \t5 \r\n\r\nver=1", State::Whole, 0},
        {"a zero length", kPost + "Content-Length: 0\r\n\r\n", State::Whole, 0},
        {"chunks with an extension and a trailer",
            kPost + "Transfer-Encoding: chunked\r\n\r\n3;x=y\r\nver\r\n2\r\n=1\r\n0\r\nTrailer: t\r\n\r\n",
            State::Whole, 0},
        {"chunks, sizes in any case",
            kPost + "Transfer-Encoding: Chunked\r\n\r\nA\r\n0123456789\r\n0\r\n\r\n", State::Whole, 0},
        {"chunks not ended", kPost + "Transfer-Encoding: chunked\r\n\r\n3\r\nver\r\n0\r\n", State::NeedMore,
            0},
        {"a body still short of its length", kPost + "Content-Length: 1000\r\n\r\nver=1", State::NeedMore, 0},
        {"a head not ended", kPost + "Content-Length: 5\r\n", State::NeedMore, 0},
        // The head settles these: the worker refuses them before any body.
        {"two lengths", kPost + "Content-Length: 5\r\nContent-Length: 5\r\n\r\n", State::Whole, 0},
        {"a length and chunks", kPost + "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n",
            State::Whole, 0},
        {"a coding other than chunks", kPost + "Transfer-Encoding: gzip\r\n\r\n", State::Whole, 0},
        {"a length that is no number", kPost + "Content-Length: 5, 5\r\n\r\n", State::Whole, 0},
        {"a length past the limit", kPost + "Content-Length: 1025\r\n\r\n", State::Whole, 0},
        {"a length past any integer", kPost + "Content-Length: 99999999999999999999999\r\n\r\n", State::Whole,
            0},
        {"chunks past the limit, handed over at the first byte past it",
            chunkedHead + "800\r\n" + std::string(2048, 'v') + "\r\n0\r\n\r\n", State::Whole,
            chunkedHead.size() + 5 + 1025},
        {"a chunk size that is no number", kPost + "Transfer-Encoding: chunked\r\n\r\nzz\r\n",
            State::BadChunk, 0},
        {"a chunk size with garbage after it", chunkedHead + "3 x\r\n", State::BadChunk, 0},
        {"a chunk size past any integer", kPost + "Transfer-Encoding: chunked\r\n\r\nfffffffffffffffffff\r\n",
            State::BadChunk, 0},
        {"a chunk longer than its size", chunkedHead + "3\r\nver=", State::BadChunk, 0},
        {"a chunk size line ending in LF", chunkedHead + "3\n", State::BadChunk, 0},
        {"an endless chunk size line",
            kPost + "Transfer-Encoding: chunked\r\n\r\n" +
                std::string(RequestGatherer::kMaxChunkLine + 1, '0'),
            State::BadChunk, 0},
        {"a head line ending in LF", "GET / HTTP/1.1\r\nHost: x\n", State::BareLf, 0},
        {"an empty request line", "\r\n", State::EmptyRequestLine, 0},
        {"a request line past its limit", std::string(RequestGatherer::kMaxRequestLine + 1, 'G'),
            State::LineTooLong, 0},
        {"a header line past its limit",
            "GET / HTTP/1.1\r\n" + std::string(RequestGatherer::kMaxHeaderLine + 1, 'X'),
            State::HeadersTooLarge, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Single bytes part every CR from its LF; sevens cut lines and chunks at uneven places.
        for (size_t piece : {size_t(0), size_t(1), size_t(7)}) {
            SCOPED_TRACE(piece);
            // 1024 is the body limit the table is written for: a Content-Length of 1025 is the
            // smallest one past it.
            RequestGatherer gatherer(1024);
            const std::vector<State> states = feed(gatherer, c.request, piece);
            EXPECT_EQ(states.back(), c.last);
            // Never settled early or late, however the bytes are cut.
            const size_t wholeAfter = c.wholeAfter ? c.wholeAfter : c.request.size();
            for (size_t i = 0; i < states.size(); ++i) {
                // Bytes handed over after piece i, capped at the request's size: a request of 50
                // bytes in sevens has had 50 after the eighth piece, not 56.
                const size_t fed = std::min(c.request.size(), (i + 1) * (piece ? piece : c.request.size()));
                if (fed < wholeAfter)
                    EXPECT_EQ(states[i], State::NeedMore) << "after " << fed << " bytes";
                else
                    EXPECT_EQ(states[i], c.last) << "after " << fed << " bytes";
            }
            // A settled request leaves no room, whether it is whole or refused, so a caller that
            // reads by room() stops there.
            if (c.last != State::NeedMore)
                EXPECT_EQ(gatherer.room(), 0u);
        }
    }
}

TEST(RequestGatherer, ReadsNoMoreThanTheLimitsAllow)
{
    // A body limit of 1 MiB, far above the 10 bytes of body used here, so the request's own length
    // is what bounds the reading.
    RequestGatherer gatherer(1 << 20);
    // Before the head is whole the room is one byte more than a head may have, enough for an
    // oversized head to show itself.
    EXPECT_EQ(gatherer.room(), RequestGatherer::kMaxHead + 1);
    const std::string head = kPost + "Content-Length: 10\r\n\r\n";
    gatherer.add(head.data(), head.size());
    EXPECT_TRUE(gatherer.headWhole());
    EXPECT_EQ(gatherer.room(), 10u) << "the body's length, not a byte past it";
    gatherer.add("ver=", 4);
    // The head's bytes are not counted, and the room shrinks by the same amount: 10 - 4 = 6.
    EXPECT_EQ(gatherer.bodyBytes(), 4u);
    EXPECT_EQ(gatherer.room(), 6u);
    EXPECT_EQ(gatherer.add("123456", 6), State::Whole);
    EXPECT_EQ(gatherer.bytes(), head + "ver=123456");
    std::string method, path;
    gatherer.requestLine(method, path);
    EXPECT_EQ(method, "POST");
    EXPECT_EQ(path, "/router.php");
}

TEST(RequestGatherer, AClientWaitingForContinueIsAnsweredOnceAndTheWorkerNeverAgain)
{
    // The two flags are independent: the Expect line can be taken out of the head although no
    // continue is due, as when the request has no body.
    struct Case {
        const char* name;
        std::string head;
        std::string afterHead;  // sent with the head
        bool continues;
        bool lineKept;
    } cases[] = {
        {"a length", kPost + "Expect: 100-continue\r\nContent-Length: 5\r\n\r\n", "", true, false},
        {"chunks", kPost + "Transfer-Encoding: chunked\r\nEXPECT:  100-Continue\r\n\r\n", "", true, false},
        {"a body sent without waiting", kPost + "Expect: 100-continue\r\nContent-Length: 5\r\n\r\n", "ve",
            false, false},
        {"no body", "GET / HTTP/1.1\r\nExpect: 100-continue\r\n\r\n", "", false, false},
        {"a body past the limit", kPost + "Expect: 100-continue\r\nContent-Length: 5000\r\n\r\n", "", false,
            false},
        {"another expectation", kPost + "Expect: something\r\nContent-Length: 5\r\n\r\n", "", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RequestGatherer gatherer(1024);
        const std::string sent = c.head + c.afterHead;
        gatherer.add(sent.data(), sent.size());
        // A continue is due only if a body within the limit is announced and none of it has come:
        // the "ve" sent along with the head already makes it pointless.
        EXPECT_EQ(gatherer.takeContinue(), c.continues);
        EXPECT_FALSE(gatherer.takeContinue()) << "answered once";
        // The head as sent, less the line the gatherer answers itself.
        std::string expected = sent;
        if (!c.lineKept) {
            // Header names come in any case, so the line is looked up in a lower-case copy.
            // Lowering keeps the length, so the position found fits the original too.
            std::string lower = sent;
            for (char& ch : lower)
                ch = char(std::tolower(static_cast<unsigned char>(ch)));
            const size_t at = lower.find("expect:");
            // The + 2 takes the line's CR LF along: "Expect: 100-continue" is 20 characters, so 22
            // are erased and no blank line is left to end the head early.
            expected.erase(at, sent.find("\r\n", at) + 2 - at);
        }
        EXPECT_EQ(gatherer.bytes(), expected);
    }
}

}  // namespace
