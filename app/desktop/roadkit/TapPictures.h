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
    // picture before the last tap, when no tap came since the last picture,
    // or when `unchangedBecause` says why the visit leaves the screen as it
    // was. The tap is forgotten either way: the next picture is held
    // against the next tap.
    std::string judge(const PictureDigest& after, const std::string& unchangedBecause);
    // Forgets the tap unjudged (a visit over, a picture of a failure).
    void forget();

    // The pictures judged after a tap, and those of them a visit's word let
    // pass unheld.
    int judged() const { return m_judged; }
    int declaredUnchanged() const { return m_declared; }
    // "tour: pictures after a tap: N held against the picture before it, M
    // let pass by their visit's word".
    std::string summary() const;

private:
    PictureDigest m_before;
    std::string m_what;
    bool m_tapped = false;
    int m_judged = 0;
    int m_declared = 0;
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
// which its visit takes none (a panel's close at the visit's end) is spared
// the drawing.
class UnwatchedTaps {
public:
    UnwatchedTaps();
    ~UnwatchedTaps();
    UnwatchedTaps(const UnwatchedTaps&) = delete;
    UnwatchedTaps& operator=(const UnwatchedTaps&) = delete;

private:
    TapPictures* m_watch;
};
// Called by the road's touches: the picture before a finger goes down at
// `at` (design points) for the watch, and a note that the scene may differ
// from the picture drawn.
void beforeFingerDown(const engine::CCPoint& at, const char* what);
void afterTouch();

}  // namespace roadkit
