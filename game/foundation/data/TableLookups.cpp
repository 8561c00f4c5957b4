#include "game/foundation/data/TableLookups.h"

#include "game/foundation/data/DatModule.h"

#include <cstdlib>
#include <sstream>
#include <unordered_map>
#include <vector>

using JsonBox::JsonArray;
using JsonBox::JsonValue;

namespace {

// Row matching reads members without inserting them: a lookup never changes
// the table it scans.
bool rowMatches(const JsonValue& row, const std::string& key)
{
    return row["ID"].stringOrEmpty() == key || row["id"].stringOrEmpty() == key;
}

// An empty key names no row: a record that lacks the id it should carry
// (an item without "iid", a samurai without "sid") would otherwise read the
// first row whose "ID" or "id" is missing or not text.
long long matchingIndex(const JsonValue& rows, const std::string& key)
{
    if (key.empty())
        return -1;
    const JsonArray& list = rows.arrayOrEmpty();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (rowMatches(list[i], key))
            return static_cast<long long>(i);
    return -1;
}

// The string table is looked up for nearly every text a panel shows: each
// key's first matching row is found through an index made once for the
// rows it was made from (their storage and count), and made anew when the
// table is read again or replaced. A row found is checked to match its key
// and a key the index lacks is searched for as before, so an index left
// behind by rows edited in place never gives another answer than a search.
struct StringRowIndex {
    const JsonValue* rows = nullptr;
    std::size_t count = 0;
    std::unordered_map<std::string, std::size_t> firstRow;
};

long long indexedStringRow(const JsonValue& rows, const std::string& key)
{
    static StringRowIndex index;
    if (key.empty())
        return -1;
    const JsonArray& list = rows.arrayOrEmpty();
    if (list.empty())
        return -1;
    if (index.rows != &list[0] || index.count != list.size()) {
        index.firstRow.clear();
        for (std::size_t i = 0; i < list.size(); ++i) {
            for (const char* member : {"ID", "id"}) {
                const JsonBox::JsonText id = list[i][member].stringOrEmpty();
                if (!id.empty())
                    index.firstRow.emplace(std::string(id), i);
            }
        }
        index.rows = &list[0];
        index.count = list.size();
    }
    const auto found = index.firstRow.find(key);
    if (found != index.firstRow.end() && rowMatches(list[found->second], key))
        return static_cast<long long>(found->second);
    return matchingIndex(rows, key);
}

std::vector<int> versionParts(const std::string& version)
{
    std::vector<int> parts;
    std::size_t start = 0;
    while (start <= version.size()) {
        std::size_t dot = version.find('.', start);
        if (dot == std::string::npos)
            dot = version.size();
        if (dot > start)
            parts.push_back(std::atoi(version.substr(start, dot - start).c_str()));
        start = dot + 1;
    }
    return parts;
}

}  // namespace

JsonValue findRowById(const JsonValue& rows, const std::string& key)
{
    const long long i = matchingIndex(rows, key);
    return i < 0 ? JsonValue() : rows.arrayOrEmpty()[static_cast<std::size_t>(i)];
}

JsonValue findRowById(const JsonValue& rows, int key)
{
    return findRowById(rows, std::to_string(key));
}

JsonValue* getRowById(JsonValue& rows, const std::string& key)
{
    const long long i = matchingIndex(rows, key);
    return i < 0 ? nullptr : &rows.arrayRef()[static_cast<std::size_t>(i)];
}

JsonValue* getRowById(JsonValue& rows, int key)
{
    return getRowById(rows, std::to_string(key));
}

const JsonValue* getRowById(const JsonValue& rows, const std::string& key)
{
    const long long i = matchingIndex(rows, key);
    return i < 0 ? nullptr : &rows.arrayOrEmpty()[static_cast<std::size_t>(i)];
}

const JsonValue* getRowById(const JsonValue& rows, int key)
{
    return getRowById(rows, std::to_string(key));
}

int getRowIndexById(const JsonValue& rows, const std::string& key)
{
    const long long i = matchingIndex(rows, key);
    return static_cast<int>(i < 0 ? static_cast<long long>(rows.arrayOrEmpty().size()) : i);
}

std::string getLocalizedString(const std::string& key)
{
    DatModule* data = DatModule::sharedDatModule();
    data->ensureStringTable();
    const JsonValue& stringList = data->_stringList;
    const JsonValue& rows = stringList["StringList"]["String"];
    const long long i = indexedStringRow(rows, key);
    if (i < 0)
        return std::string();
    const JsonValue* row = &rows.arrayOrEmpty()[static_cast<std::size_t>(i)];
    return (*row)["string" + data->getLanguageSuffix()].stringOrEmpty();
}

std::string itemName(const std::string& id)
{
    DatModule* data = DatModule::sharedDatModule();
    const JsonValue* row = getRowById(static_cast<const JsonValue&>(data->_itemBase)["base"]["base"], id);
    return row ? (*row)["name" + data->getLanguageSuffix()].stringOrEmpty() : std::string();
}

int compareVersion(const std::string& a, const std::string& b)
{
    const std::vector<int> left = versionParts(a);
    const std::vector<int> right = versionParts(b);
    const std::size_t common = left.size() < right.size() ? left.size() : right.size();
    for (std::size_t i = 0; i < common; ++i) {
        if (left[i] > right[i])
            return 1;
        if (left[i] < right[i])
            return -1;
    }
    return 0;
}

int splitUtf8Chars(const char* text, JsonArray& out)
{
    if (!text)
        return 0;
    const std::size_t length = std::char_traits<char>::length(text);
    int appended = 0;
    std::size_t pos = 0;
    while (pos < length) {
        const unsigned char lead = static_cast<unsigned char>(text[pos]);
        std::size_t size = 1;  // ASCII, and a byte that cannot start a character
        if (lead >= 0xFC && lead <= 0xFD)
            size = 6;
        else if (lead >= 0xF8 && lead <= 0xFB)
            size = 5;
        else if (lead >= 0xF0 && lead <= 0xF7)
            size = 4;
        else if (lead >= 0xE0 && lead <= 0xEF)
            size = 3;
        else if (lead >= 0xC0 && lead <= 0xDF)
            size = 2;
        if (size > length - pos)
            size = length - pos;
        out.push_back(JsonValue(std::string(text + pos, size)));
        ++appended;
        pos += size;
    }
    return appended;
}

void logJsonValue(const std::string& label, const JsonValue& value)
{
    std::ostringstream trace;
    trace << label << "=" << value;
}

JsonValue& sharedNullValue()
{
    static JsonValue null;
    null = JsonValue();
    return null;
}
