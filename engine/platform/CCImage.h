#ifndef ENGINE_BASE_CCIMAGE_H
#define ENGINE_BASE_CCIMAGE_H

#include "engine/base/CCObject.h"

#include <string>

namespace engine {

// A decoded bitmap: width x height pixels of 4 bytes, R, G, B, A. Decoded images
// and rendered text have their top row first; raw pixels keep the row order
// they were given in.
class CCImage : public CCObject {
public:
    // Format codes of initWithEncodedData. Every code but kFormatRawData decodes
    // by content (PNG, JPEG or TIFF magic bytes); the code is only a hint.
    enum EImageFormat {
        kFormatJPEG = 0,
        kFormatPNG = 1,
        kFormatTIFF = 2,
        kFormatRawData = 3,
        kFormatUnknown = 4,
    };

    // Alignment code for text: high four bits vertical (1 top, 3 centre,
    // otherwise bottom), low four bits horizontal (2 right, 3 centre,
    // otherwise left).
    enum ETextAlign {
        kAlignCenter = 0x33,
        kAlignTop = 0x13,
        kAlignTopRight = 0x12,
        kAlignRight = 0x32,
        kAlignBottomRight = 0x22,
        kAlignBottom = 0x23,
        kAlignBottomLeft = 0x21,
        kAlignLeft = 0x31,
        kAlignTopLeft = 0x11,
    };

    CCImage();
    ~CCImage() override;

    virtual unsigned short getPixelWidth() const { return m_nWidth; }
    virtual unsigned short getPixelHeight() const { return m_nHeight; }
    virtual int getComponentBits() const { return m_nBitsPerComponent; }

    unsigned char* getPixelData() const { return m_pData; }
    bool hasAlphaChannel() const { return m_bHasAlpha; }
    bool isPremultipliedAlpha() const { return m_bPremultiplied; }

    // Raw pixels for kFormatRawData (width, height and bits then describe them);
    // otherwise a PNG, JPEG or TIFF file image decoded into RGBA8888,
    // premultiplied when the source has alpha (opaque pixels get alpha 255).
    // False for null or empty data and for anything that does not decode.
    bool initWithEncodedData(const void* data, int length, EImageFormat format, int width = 0, int height = 0,
        int bitsPerComponent = 8);

    // Copies width x height x 4 bytes. False when a side is 0 or above 65535,
    // or when `length` is too short for them. Leaves the premultiplied flag.
    bool initWithPixels(const void* data, int length, int width, int height, int bitsPerComponent = 8);

    // PNG when the path contains ".png" anywhere (the pixels taken as
    // premultiplied RGBA, or RGB when toRGB), JPEG at full quality otherwise
    // (alpha dropped). Written to a temporary file and renamed into place:
    // true only when the whole file is on disk.
    bool writeToFile(const char* path, bool toRGB = true);

    // ---- Text rendering (defined in CCImageText.cpp) ----------------------
    // White text, alpha = glyph coverage, premultiplied, on a transparent
    // background. A width or height of 0 lets the text's measured size decide.
    bool initWithText(const char* text, int width = 0, int height = 0, ETextAlign alignment = kAlignCenter,
        const char* fontName = nullptr, int fontSize = 0);
    // What a text in `fontName` is drawn with now: its resource file (a font
    // file may arrive later) or the system font of that name. Texts alike in
    // all else draw the same picture while this answers the same.
    static std::string textFontIdentity(const char* fontName);
    // A file where the system font chosen for each font name is kept between
    // runs, so that later starts draw text without starting fontconfig; null
    // or empty keeps nothing (the default). Read when set.
    static void setFontLookupCache(const char* path);
    // Opens the font files of that list on a thread of its own, for the
    // first text drawn not to wait for them; meant to be called once the
    // first frame, if it shows no text, is out (not to add the faces to the
    // start's memory and work). Only the first call has an effect.
    static void prepareKeptFonts();
    // Readies, on a thread of its own, what the first Chinese text in each
    // of those fonts needs (fontconfig started, its fallbacks ranked, the
    // face that draws the characters opened); meant to be called once the
    // first frame is out, as it competes with the start-up. Only the first
    // call has an effect.
    static void prepareKeptFontFallbacks();

protected:
    // Takes ownership of a new[] buffer of width x height x 4 bytes.
    void adoptPixels(unsigned char* pixels, unsigned short width, unsigned short height, bool premultiplied);

    unsigned short m_nWidth;
    unsigned short m_nHeight;
    int m_nBitsPerComponent;
    unsigned char* m_pData;  // new[], owned
    bool m_bHasAlpha;
    bool m_bPremultiplied;
};

}  // namespace engine

#endif
