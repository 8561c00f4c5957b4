#pragma once

// Private to the platform sources (and their tests): keeps the library's
// headers out of the engine's public ones.

#include <tiffio.h>

namespace engine {

// The functions of libtiff the image decoder calls. libtiff and the codecs it
// brings (WebP, JBIG, LERC, deflate) are opened when the first TIFF image is
// decoded, not at start-up.
struct CCTiffLibrary {
    decltype(&::TIFFClientOpen) ClientOpen = nullptr;
    decltype(&::TIFFClose) Close = nullptr;
    decltype(&::TIFFRGBAImageBegin) RGBAImageBegin = nullptr;
    decltype(&::TIFFRGBAImageEnd) RGBAImageEnd = nullptr;
    decltype(&::TIFFRGBAImageGet) RGBAImageGet = nullptr;
    decltype(&::TIFFRGBAImageOK) RGBAImageOK = nullptr;
    decltype(&::TIFFSetErrorHandler) SetErrorHandler = nullptr;
    decltype(&::TIFFSetWarningHandler) SetWarningHandler = nullptr;
};

// The table, opened on the first call from any thread; null when libtiff or
// one of its functions is missing (logged once), and TIFF images do not
// decode.
const CCTiffLibrary* ccTiffLibrary();

}  // namespace engine
