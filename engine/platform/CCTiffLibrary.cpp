/*
 * Opens libtiff at run time and fills one table with the entry points the decoder calls. The first
 * ccTiffLibrary call loads the library, then silences its message handlers; later calls return the
 * stored result.
 */
#include "engine/platform/CCTiffLibrary.h"

#include "engine/base/CCSharedLibrary.h"

namespace engine {

namespace {

void silent(const char*, const char*, va_list)
{ }

}  // namespace

const CCTiffLibrary* ccTiffLibrary()
{
    // A local static is initialised once even when threads race here. A null result is stored too,
    // so a failed load is not tried again.
    static const CCTiffLibrary* const library = []() -> const CCTiffLibrary* {
        // Static because the returned pointer must stay valid after the lambda ends.
        static CCTiffLibrary table;
        const CCLibrarySymbol symbols[] = {
            {"TIFFClientOpen", ccSymbolSlot(&table.ClientOpen)},
            {"TIFFClose", ccSymbolSlot(&table.Close)},
            {"TIFFRGBAImageBegin", ccSymbolSlot(&table.RGBAImageBegin)},
            {"TIFFRGBAImageEnd", ccSymbolSlot(&table.RGBAImageEnd)},
            {"TIFFRGBAImageGet", ccSymbolSlot(&table.RGBAImageGet)},
            {"TIFFRGBAImageOK", ccSymbolSlot(&table.RGBAImageOK)},
            {"TIFFSetErrorHandler", ccSymbolSlot(&table.SetErrorHandler)},
            {"TIFFSetWarningHandler", ccSymbolSlot(&table.SetWarningHandler)},
        };
        if (!ccLoadSharedLibrary(
                "libtiff.so.6", symbols, sizeof symbols / sizeof symbols[0], "TIFF (libtiff)"))
            return nullptr;
        // libtiff prints its complaints to standard error unless told
        // otherwise; a failed decode gets one log line of ours instead.
        table.SetErrorHandler(silent);
        table.SetWarningHandler(silent);
        return &table;
    }();
    return library;
}

}  // namespace engine
