#pragma once

// The picture before a road's tap, held against the picture the road takes
// after it: a tap that should change the screen and a picture taken of it
// that shows what was there before (taken too early, or of a panel whose
// change was undone, drawn off the screen or under something) are told
// apart from a look that saw the change. Only a digest of each picture is
// kept, never its pixels.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/CCGeometry.h"

// A picture's size and a digest of its pixels' colours (alpha left out: the
// pictures written are opaque).
struct PictureDigest {
    std::uint64_t hash = 0;
    int width = 0;
    int height = 0;

    bool empty() const { return width <= 0 || height <= 0; }
    bool operator==(const PictureDigest& other) const
    {
        return hash == other.hash && width == other.width && height == other.height;
    }
    bool operator!=(const PictureDigest& other) const { return !(*this == other); }
};

// Builds a digest from RGBA pixels a band of rows at a time, so that no
// whole copy of the picture is needed.
class PictureHasher {
public:
    explicit PictureHasher(int width) : m_width(width) { }
    void addRows(const unsigned char* rgba, int rows);
    PictureDigest digest() const;

private:
    int m_width;
    int m_rows = 0;
    std::uint64_t m_hash = 14695981039346656037ull;
};

// The digest of a whole picture of RGBA pixels.
PictureDigest digestOfPixels(const unsigned char* rgba, int width, int height);

// The last tap's picture before it, until the road's next picture.
class TapPictures {
public:
    static constexpr const char* kUnchanged = "the picture after the tap equals the one before it";

    // A tap (or a finger put down) described by `what`, with the picture
    // the screen showed just before it.
    void tapped(const PictureDigest& before, std::string what);
    // A tap came since the last picture was judged (or forgotten).
    bool tappedSinceLook() const { return m_tapped; }
    // The fault of a picture taken after a tap: "" when it differs from the
    // picture before the last tap or when no tap came since the last
    // picture. The tap is forgotten either way: the next picture is held
    // against the next tap.
    std::string judge(const PictureDigest& after);
    // Forgets the tap unjudged (a visit over, a picture of a failure).
    void forget();
    // A tap made while the watch was set aside (UnwatchedTaps), for `why`.
    void leftUnwatched(const std::string& why);

    // The pictures judged after a tap, and the taps left unwatched.
    int judged() const { return m_judged; }
    int unwatched() const { return m_unwatched; }
    // "pictures after a tap: N held against the picture before it; M taps
    // left unwatched (why; ...)", after `prefix` ("tour: ").
    std::string summary(const std::string& prefix = "") const;

private:
    PictureDigest m_before;
    std::string m_what;
    bool m_tapped = false;
    int m_judged = 0;
    int m_unwatched = 0;
    std::vector<std::string> m_unwatchedWhy;  // each reason once, in the order met
};

namespace roadkit {

// The picture in the frame buffer made to stand for the scene as it is
// now: drawn anew when the last frame left the pixels out or a road's
// touch has come since it was drawn.
void drawPictureAsItStands();
// The digest of the picture as the scene stands now (drawn first when
// needed), read back a band of rows at a time.
PictureDigest pictureDigest();
// While `watch` is set, every tap and every finger put down by the road
// (tap, press, drag) first hands it the picture before it; unwatchTaps
// stops it when `watch` is still the one set.
void watchTaps(TapPictures* watch);
void unwatchTaps(const TapPictures* watch);
// While one lives, the road's touches hand the watch no picture: a tap after
// which no picture is taken (a panel's close at the visit's end), or one
// that truly changes nothing a player sees, is spared the drawing. `why`
// says which, where the tap is made; the watch counts the taps so left.
class UnwatchedTaps {
public:
    explicit UnwatchedTaps(std::string why);
    ~UnwatchedTaps();
    UnwatchedTaps(const UnwatchedTaps&) = delete;
    UnwatchedTaps& operator=(const UnwatchedTaps&) = delete;

    const std::string& why() const { return m_why; }
    // The watch set aside, which counts the taps left unwatched; null when
    // none was set.
    TapPictures* setAside() const { return m_watch; }

private:
    TapPictures* m_watch;
    std::string m_why;
    const UnwatchedTaps* m_outer;
};
// Called by the road's touches: the picture before a finger goes down at
// `at` (design points) for the watch, and a note that the scene may differ
// from the picture drawn.
void beforeFingerDown(const engine::CCPoint& at, const char* what);
void afterTouch();

}  // namespace roadkit
