#pragma once

// One request as it arrives on a connection, gathered before any worker sees
// it: the head line by line, then as much body as its framing announces. The
// connection thread feeds it whatever the socket gives; a worker gets the
// request only once it is whole, so a client that trickles its head or its
// body never holds one.
//
// Where the head alone settles the answer (a framing the worker refuses, a
// body announced past the limit) the request is whole at once: the worker
// refuses it without reading on. The worker never reads past what was
// gathered.

#include <cstddef>
#include <string>

namespace devserver {

class RequestGatherer {
public:
    enum class State {
        NeedMore,
        Whole,  // hand bytes() to a worker
        LineTooLong,  // 414
        HeadersTooLarge,  // 431
        BareLf,  // 400: a line of the head ends in LF alone
        EmptyRequestLine,  // 400
        BadChunk,  // 400: a chunked body that is no chunked body
    };

    // Limits of a request's line and headers. The HTTP library has its own,
    // but refuses without saying what was asked; these are checked first, so
    // every refusal is logged with the method and the path.
    static constexpr size_t kMaxRequestLine = 8192;
    static constexpr size_t kMaxHeaderLine = 8192;
    static constexpr size_t kMaxHead = 65536;
    // A chunk-size line: a size in hex and perhaps an extension.
    static constexpr size_t kMaxChunkLine = 1024;

    // `maxBodyBytes`: a body announced or sent past it is handed over at
    // once, for the worker to refuse.
    // A gateway post and a form post have their own, smaller bounds, known
    // from the request line (bodyLimitForPath).
    explicit RequestGatherer(
        size_t maxBodyBytes, size_t maxGatewayBodyBytes = size_t(-1), size_t maxFormBodyBytes = size_t(-1));

    // The next bytes from the connection. Bytes that come once the state is
    // no longer NeedMore are kept but not read.
    State add(const char* data, size_t size);
    State state() const { return state_; }

    // The request to hand over: the head (without an "Expect: 100-continue"
    // line, see takeContinue) and the body, perhaps more.
    const std::string& bytes() const { return bytes_; }
    std::string takeBytes() { return std::move(bytes_); }

    bool headWhole() const { return headEnd_ != 0; }
    bool hasStarted() const { return !bytes_.empty(); }
    // Body bytes so far, chunk framing included.
    size_t bodyBytes() const { return headEnd_ ? bytes_.size() - headEnd_ : 0; }
    // True once, when the head has ended, its body is still to come and the
    // client waits for "100 Continue" before sending it. The line is taken
    // out of the head: the worker must not answer it a second time.
    bool takeContinue();
    // How many bytes to read next at most, so that what is held stays within
    // the limits: the head's, the body's announced length, a piece of chunks.
    size_t room() const;

    // The method and the path of the request line, as far as they arrived.
    void requestLine(std::string& method, std::string& path) const;

private:
    enum class Framing { None, Length, Chunked };
    enum class ChunkPart { SizeLine, Data, DataEnd, Trailers };

    State readHead();
    State readBody();
    State readChunks();
    void noteHeader(size_t start, size_t length, bool& drop);
    State endOfHead();

    size_t maxBodyBytes_;
    size_t maxGatewayBodyBytes_;
    size_t maxFormBodyBytes_;
    std::string bytes_;
    State state_ = State::NeedMore;

    // The head: lines are checked once, when each ends.
    size_t lineStart_ = 0;
    bool firstLine_ = true;
    size_t headEnd_ = 0;  // 0 until the empty line; then where the body starts
    int lengths_ = 0;
    int codings_ = 0;
    std::string length_;
    std::string coding_;
    bool expectsContinue_ = false;
    bool continueDue_ = false;

    // The body.
    Framing framing_ = Framing::None;
    unsigned long long contentLength_ = 0;
    size_t at_ = 0;  // next byte of a chunked body to read
    ChunkPart chunkPart_ = ChunkPart::SizeLine;
    unsigned long long chunkLeft_ = 0;
    unsigned long long chunkData_ = 0;  // data bytes of every chunk so far
    size_t trailerBytes_ = 0;
};

}  // namespace devserver
