#include "engine/platform/CCXmlLibrary.h"

#include "engine/base/CCSharedLibrary.h"

namespace engine {

const CCXmlLibrary* ccXmlLibrary()
{
    static const CCXmlLibrary* const library = []() -> const CCXmlLibrary* {
        static CCXmlLibrary table;
        xmlFreeFunc* freeVariable = nullptr;
        const CCLibrarySymbol symbols[] = {
            {"xmlAddChild", ccSymbolSlot(&table.AddChild)},
            {"xmlCheckUTF8", ccSymbolSlot(&table.CheckUTF8)},
            {"xmlCheckVersion", ccSymbolSlot(&table.CheckVersion)},
            {"xmlCtxtReadFile", ccSymbolSlot(&table.CtxtReadFile)},
            {"xmlDocDumpMemory", ccSymbolSlot(&table.DocDumpMemory)},
            {"xmlDocGetRootElement", ccSymbolSlot(&table.DocGetRootElement)},
            {"xmlDocSetRootElement", ccSymbolSlot(&table.DocSetRootElement)},
            {"xmlFreeDoc", ccSymbolSlot(&table.FreeDoc)},
            {"xmlFreeNode", ccSymbolSlot(&table.FreeNode)},
            {"xmlFreeParserCtxt", ccSymbolSlot(&table.FreeParserCtxt)},
            {"xmlNewChild", ccSymbolSlot(&table.NewChild)},
            {"xmlNewDoc", ccSymbolSlot(&table.NewDoc)},
            {"xmlNewNode", ccSymbolSlot(&table.NewNode)},
            {"xmlNewParserCtxt", ccSymbolSlot(&table.NewParserCtxt)},
            {"xmlNewText", ccSymbolSlot(&table.NewText)},
            {"xmlNodeGetContent", ccSymbolSlot(&table.NodeGetContent)},
            {"xmlReadMemory", ccSymbolSlot(&table.ReadMemory)},
            {"xmlSAXUserParseMemory", ccSymbolSlot(&table.SAXUserParseMemory)},
            {"xmlStopParser", ccSymbolSlot(&table.StopParser)},
            {"xmlUnlinkNode", ccSymbolSlot(&table.UnlinkNode)},
            {"xmlValidateNameValue", ccSymbolSlot(&table.ValidateNameValue)},
            // A variable, not a function: the slot receives its address.
            {"xmlFree", ccSymbolSlot(&freeVariable)},
        };
        if (!ccLoadSharedLibrary(
                "libxml2.so.2", symbols, sizeof symbols / sizeof symbols[0], "XML (libxml2)"))
            return nullptr;
        table.Free = *freeVariable;
        // Sets the library up (once, here rather than on a worker thread in
        // the middle of a parse) and warns when the installed library is
        // older than the headers we were built with.
        table.CheckVersion(LIBXML_VERSION);
        return &table;
    }();
    return library;
}

}  // namespace engine
