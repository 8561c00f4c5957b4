/*
 * Reduces the screen to a digest before a tap and compares it with the digest of a picture taken
 * later. A touch runs through beforeFingerDown, which hands pictureDigest's result to the watch
 * set by watchTaps; judge then makes the comparison, once for each tap remembered. afterTouch
 * marks the frame buffer as out of date, so the next digest draws the scene first. The watch and
 * the innermost UnwatchedTaps are plain global pointers, neither owned nor locked.
 */
#include "app/desktop/roadkit/TapPictures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include <GLES2/gl2.h>

#include "engine/scene/CCDirector.h"

using namespace engine;

void PictureHasher::addRows(const unsigned char* rgba, int rows)
{
    if (!rgba || rows <= 0 || m_width <= 0)
        return;
    // FNV-1a over the colours; the alpha byte is skipped.
    const std::size_t pixels = static_cast<std::size_t>(m_width) * static_cast<std::size_t>(rows);
    // The hash carries on from the last call, so the size of the bands does not matter but the
    // order of the rows does: 100 rows given as 32, 32, 32 and 4 hash the same as 100 at once.
    std::uint64_t hash = m_hash;
    for (std::size_t i = 0; i < pixels; ++i, rgba += 4)
        for (int c = 0; c < 3; ++c) {
            hash ^= rgba[c];
            hash *= 1099511628211ull;
        }
    m_hash = hash;
    m_rows += rows;
}

PictureDigest PictureHasher::digest() const
{
    PictureDigest digest;
    digest.hash = m_hash;
    digest.width = m_width;
    // The height is the count of rows added, so a hasher that was given none yields an empty
    // digest.
    digest.height = m_rows;
    return digest;
}

PictureDigest digestOfPixels(const unsigned char* rgba, int width, int height)
{
    PictureHasher hasher(width);
    hasher.addRows(rgba, height);
    return hasher.digest();
}

void TapPictures::tapped(const PictureDigest& before, std::string what)
{
    // A second tap before the next look replaces the first; only the last one is judged.
    m_before = before;
    m_what = std::move(what);
    m_tapped = true;
}

std::string TapPictures::judge(const PictureDigest& after)
{
    // Read before forget() clears it. forget() drops only this flag, so m_before and m_what are
    // still there for the comparison below.
    const bool tapped = m_tapped;
    forget();
    if (!tapped)
        return "";
    ++m_judged;
    // An empty digest on either side proves nothing about the screen, so it gives no fault, though
    // the look has been counted.
    if (after.empty() || m_before.empty() || after != m_before)
        return "";
    return std::string(kUnchanged) + (m_what.empty() ? "" : " (" + m_what + ")");
}

void TapPictures::leftUnwatched(const std::string& why)
{
    ++m_unwatched;
    if (std::find(m_unwatchedWhy.begin(), m_unwatchedWhy.end(), why) == m_unwatchedWhy.end())
        m_unwatchedWhy.push_back(why);
}

std::string TapPictures::summary(const std::string& prefix) const
{
    std::string why;
    for (const std::string& reason : m_unwatchedWhy)
        why += (why.empty() ? "" : "; ") + reason;
    return prefix + "pictures after a tap: " + std::to_string(m_judged) +
        " held against the picture before it; " + std::to_string(m_unwatched) + " taps left unwatched" +
        (why.empty() ? "" : " (" + why + ")");
}

void TapPictures::forget()
{
    m_tapped = false;
}

namespace roadkit {

namespace {

TapPictures* g_tapWatch = nullptr;
// The innermost UnwatchedTaps alive, null while none is.
const UnwatchedTaps* g_unwatched = nullptr;
// A road's touch came after the picture in the frame buffer was drawn.
bool g_touchedSinceDrawn = false;

}  // namespace

void drawPictureAsItStands()
{
    CCDirector* director = CCDirector::sharedDirector();
    // Either reason alone calls for a drawing: the last frame left the pixels out, or a touch came
    // after it.
    if (director->isPictureStale() || g_touchedSinceDrawn)
        director->drawCurrentPicture();
    g_touchedSinceDrawn = false;
}

PictureDigest pictureDigest()
{
    drawPictureAsItStands();
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const int width = viewport[2];
    const int height = viewport[3];
    if (width <= 0 || height <= 0)
        return PictureDigest();
    // A band at a time: the digest costs a few rows of memory, not a
    // picture's.
    constexpr int kBandRows = 32;
    std::vector<unsigned char> band(static_cast<std::size_t>(width) * 4 * kBandRows);
    PictureHasher hasher(width);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (int row = 0; row < height; row += kBandRows) {
        const int rows = std::min(kBandRows, height - row);
        // GL counts rows from the bottom, so the picture is hashed bottom row first. A digest of
        // the same picture stored top row first would in general differ, so compare only digests
        // built in the same order.
        glReadPixels(viewport[0], viewport[1] + row, width, rows, GL_RGBA, GL_UNSIGNED_BYTE, band.data());
        hasher.addRows(band.data(), rows);
    }
    return hasher.digest();
}

void watchTaps(TapPictures* watch)
{
    g_tapWatch = watch;
}

void unwatchTaps(const TapPictures* watch)
{
    // An older watch that signs off late must not remove one set after it.
    if (g_tapWatch == watch)
        g_tapWatch = nullptr;
}

UnwatchedTaps::UnwatchedTaps(std::string why)
    : m_watch(g_tapWatch), m_why(std::move(why)), m_outer(g_unwatched)
{
    // The initialiser list has already kept the pointer in m_watch. Inside another UnwatchedTaps
    // that pointer is normally null, hence the outer one's is taken below.
    g_tapWatch = nullptr;
    // Inside another, the outer one's watch is the one set aside.
    if (m_outer)
        m_watch = m_outer->setAside();
    g_unwatched = this;
}

UnwatchedTaps::~UnwatchedTaps()
{
    // Nested ones must end in the reverse order of their making. Only the outermost puts the watch
    // back; an inner one leaves it null.
    g_unwatched = m_outer;
    g_tapWatch = m_outer ? nullptr : m_watch;
}

void beforeFingerDown(const CCPoint& at, const char* what)
{
    if (!g_tapWatch) {
        // With no watch set, the tap is still counted if one was set aside, and no picture is
        // drawn or read.
        if (g_unwatched && g_unwatched->setAside())
            g_unwatched->setAside()->leftUnwatched(g_unwatched->why());
        return;
    }
    char where[96];
    std::snprintf(where, sizeof where, "%s at (%ld, %ld)", what, std::lround(at.x), std::lround(at.y));
    // The digest has to be taken before the touch reaches the scene, or it would already show the
    // tap's effect.
    g_tapWatch->tapped(pictureDigest(), where);
}

void afterTouch()
{
    // Only a note: the drawing waits until a picture is asked for, so several touches in a row
    // cost one drawing at most.
    g_touchedSinceDrawn = true;
}

}  // namespace roadkit
