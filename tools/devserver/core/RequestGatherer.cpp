#include "tools/devserver/core/RequestGatherer.h"
#include "tools/devserver/core/ServerCommon.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

namespace devserver {

namespace {

bool spaceOrTab(char c)
{
    return c == ' ' || c == '\t';
}

bool sameName(const std::string& text, size_t start, size_t length, const char* name)
{
    return std::strlen(name) == length && ::strncasecmp(text.data() + start, name, length) == 0;
}

// A body piece read from a chunked upload at a time: the pieces must be
// large enough that a fast upload is not read a few bytes a turn.
constexpr size_t kChunkedPiece = 65536;

}  // namespace

RequestGatherer::RequestGatherer(size_t maxBodyBytes, size_t maxGatewayBodyBytes, size_t maxFormBodyBytes)
    : maxBodyBytes_(maxBodyBytes),
      maxGatewayBodyBytes_(maxGatewayBodyBytes),
      maxFormBodyBytes_(maxFormBodyBytes)
{ }

RequestGatherer::State RequestGatherer::add(const char* data, size_t size)
{
    bytes_.append(data, size);
    if (state_ != State::NeedMore || size == 0)
        return state_;
    state_ = headEnd_ ? readBody() : readHead();
    return state_;
}

bool RequestGatherer::takeContinue()
{
    if (!continueDue_ || state_ != State::NeedMore || bodyBytes() > 0)
        return false;
    continueDue_ = false;
    return true;
}

size_t RequestGatherer::room() const
{
    if (state_ != State::NeedMore)
        return 0;
    if (!headEnd_)
        return kMaxHead + 1 - std::min(kMaxHead, bytes_.size());
    if (framing_ == Framing::Length)
        return size_t(contentLength_ - bodyBytes());
    return kChunkedPiece;
}

void RequestGatherer::requestLine(std::string& method, std::string& path) const
{
    const std::string line = bytes_.substr(0, bytes_.find_first_of("\r\n"));
    const size_t space = line.find(' ');
    method = line.substr(0, space);
    path.clear();
    if (space == std::string::npos)
        return;
    const size_t next = line.find(' ', space + 1);
    path = line.substr(space + 1, next == std::string::npos ? std::string::npos : next - space - 1);
}

RequestGatherer::State RequestGatherer::readHead()
{
    for (;;) {
        const size_t end = bytes_.find('\n', lineStart_);
        if (end == std::string::npos) {
            // Measured as the whole line will be: without its CR, which may
            // have come before its LF. However the bytes are cut into reads,
            // a line is refused or taken alike.
            const size_t partial = bytes_.size() - lineStart_ - (bytes_.back() == '\r' ? 1 : 0);
            if (firstLine_ && partial > kMaxRequestLine)
                return State::LineTooLong;
            if (partial > kMaxHeaderLine || bytes_.size() > kMaxHead)
                return State::HeadersTooLarge;
            return State::NeedMore;
        }
        // Lines end in CR LF. A bare LF is refused at once: taken as a line
        // end by some readers and not by others, it would leave this one
        // waiting for a head that has already ended.
        if (end == lineStart_ || bytes_[end - 1] != '\r')
            return State::BareLf;
        const size_t length = end - 1 - lineStart_;
        if (firstLine_ && length > kMaxRequestLine)
            return State::LineTooLong;
        if ((!firstLine_ && length > kMaxHeaderLine) || end + 1 > kMaxHead)
            return State::HeadersTooLarge;
        if (length == 0) {
            if (firstLine_)
                return State::EmptyRequestLine;
            headEnd_ = end + 1;
            return endOfHead();
        }
        bool drop = false;
        if (!firstLine_)
            noteHeader(lineStart_, length, drop);
        firstLine_ = false;
        if (drop)
            bytes_.erase(lineStart_, end + 1 - lineStart_);
        else
            lineStart_ = end + 1;
    }
}

// Reads a header the way the HTTP library will: the name is everything before
// the first colon, the value what follows without the spaces and tabs around
// it. Where the two readings could still differ, the framing the library
// sees fails its check or finds no more bytes, and is refused; it never waits.
void RequestGatherer::noteHeader(size_t start, size_t length, bool& drop)
{
    const size_t colon = bytes_.find(':', start);
    if (colon == std::string::npos || colon >= start + length)
        return;
    size_t valueStart = colon + 1;
    size_t valueEnd = start + length;
    while (valueStart < valueEnd && spaceOrTab(bytes_[valueStart]))
        ++valueStart;
    while (valueEnd > valueStart && spaceOrTab(bytes_[valueEnd - 1]))
        --valueEnd;
    const size_t nameLength = colon - start;
    if (sameName(bytes_, start, nameLength, "Content-Length")) {
        ++lengths_;
        length_ = bytes_.substr(valueStart, valueEnd - valueStart);
    } else if (sameName(bytes_, start, nameLength, "Transfer-Encoding")) {
        ++codings_;
        coding_ = bytes_.substr(valueStart, valueEnd - valueStart);
    } else if (sameName(bytes_, start, nameLength, "Expect") && valueEnd - valueStart == 12 &&
        ::strncasecmp(bytes_.data() + valueStart, "100-continue", 12) == 0) {
        expectsContinue_ = true;
        drop = true;
    }
}

RequestGatherer::State RequestGatherer::endOfHead()
{
    // Two framings, or one the worker does not know, are the worker's to
    // refuse; so is a length past the limit, before a byte of its body.
    std::string method, path;
    requestLine(method, path);
    maxBodyBytes_ = bodyLimitForPath(path, maxBodyBytes_, maxGatewayBodyBytes_, maxFormBodyBytes_);
    if (lengths_ > 1 || codings_ > 1 || (lengths_ && codings_))
        return State::Whole;
    if (codings_) {
        if (::strcasecmp(coding_.c_str(), "chunked") != 0)
            return State::Whole;
        framing_ = Framing::Chunked;
        at_ = headEnd_;
    } else if (lengths_) {
        if (length_.empty() || length_.size() > 19 ||
            length_.find_first_not_of("0123456789") != std::string::npos)
            return State::Whole;
        contentLength_ = std::stoull(length_);
        if (contentLength_ == 0 || contentLength_ > maxBodyBytes_)
            return State::Whole;
        framing_ = Framing::Length;
    } else {
        return State::Whole;
    }
    continueDue_ = expectsContinue_;
    return readBody();
}

RequestGatherer::State RequestGatherer::readBody()
{
    if (framing_ == Framing::Chunked)
        return readChunks();
    return bodyBytes() >= contentLength_ ? State::Whole : State::NeedMore;
}

RequestGatherer::State RequestGatherer::readChunks()
{
    while (at_ < bytes_.size()) {
        switch (chunkPart_) {
        case ChunkPart::SizeLine: {
            const size_t end = bytes_.find('\n', at_);
            if (end == std::string::npos) {
                const size_t partial = bytes_.size() - at_ - (bytes_.back() == '\r' ? 1 : 0);
                return partial > kMaxChunkLine ? State::BadChunk : State::NeedMore;
            }
            if (end == at_ || bytes_[end - 1] != '\r' || end - at_ - 1 > kMaxChunkLine)
                return State::BadChunk;
            const size_t lineEnd = end - 1;
            size_t i = at_;
            unsigned long long size = 0;
            for (; i < lineEnd && hexValue(bytes_[i]) >= 0; ++i) {
                size = size * 16 + unsigned(hexValue(bytes_[i]));
                if (size > (1ULL << 60))
                    return State::BadChunk;
            }
            // At least one digit, then nothing, or an extension after ';'.
            if (i == at_)
                return State::BadChunk;
            while (i < lineEnd && spaceOrTab(bytes_[i]))
                ++i;
            if (i < lineEnd && bytes_[i] != ';')
                return State::BadChunk;
            at_ = end + 1;
            chunkLeft_ = size;
            chunkPart_ = size ? ChunkPart::Data : ChunkPart::Trailers;
            break;
        }
        case ChunkPart::Data: {
            const size_t n = size_t(std::min<unsigned long long>(chunkLeft_, bytes_.size() - at_));
            at_ += n;
            chunkLeft_ -= n;
            chunkData_ += n;
            // Past the limit the worker refuses the body as it decodes it,
            // before it reaches the end of what came.
            if (chunkData_ > maxBodyBytes_)
                return State::Whole;
            if (!chunkLeft_)
                chunkPart_ = ChunkPart::DataEnd;
            break;
        }
        case ChunkPart::DataEnd:
            if (bytes_[at_] != '\r' || (at_ + 1 < bytes_.size() && bytes_[at_ + 1] != '\n'))
                return State::BadChunk;
            if (at_ + 1 >= bytes_.size())
                return State::NeedMore;
            at_ += 2;
            chunkPart_ = ChunkPart::SizeLine;
            break;
        case ChunkPart::Trailers: {
            const size_t end = bytes_.find('\n', at_);
            const size_t partial = (end == std::string::npos ? bytes_.size() : end) - at_;
            if (partial > kMaxHeaderLine || trailerBytes_ + partial > kMaxHead)
                return State::BadChunk;
            if (end == std::string::npos)
                return State::NeedMore;
            if (end == at_ || bytes_[end - 1] != '\r')
                return State::BadChunk;
            const bool last = end - at_ == 1;
            trailerBytes_ += end + 1 - at_;
            at_ = end + 1;
            if (last)
                return State::Whole;
            break;
        }
        }
    }
    return State::NeedMore;
}

}  // namespace devserver
