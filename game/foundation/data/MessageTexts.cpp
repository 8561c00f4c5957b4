// Texts of player messages, broadcasts and player info. Message and broadcast
// contents name a template of the message or board-post table and carry the
// values of its "%key" markers.
#include "game/foundation/data/DatModule.h"

#include <string>

using JsonBox::JsonValue;

namespace {

const std::string kFullStop("\xe3\x80\x82");  // ideographic full stop
const std::string kFullComma("\xef\xbc\x8c");  // fullwidth comma

// Position of `what` at or after `from`, or -1.
long long findFrom(const std::string& text, const std::string& what, long long from)
{
    const std::size_t at = text.find(what, static_cast<std::size_t>(from));
    return at == std::string::npos ? -1 : static_cast<long long>(at);
}

// The text of the row of `rows` whose "id" is `id`, column `column`; "".
std::string templateText(const JsonValue& rows, const std::string& id, const std::string& column)
{
    for (const JsonValue& row : rows.arrayOrEmpty())
        if (row["id"].stringOrEmpty() == id)
            return row[column].stringOrEmpty();
    return std::string();
}

// The localized name of item `itemId` through the item index; an id the
// index lacks names the table's first item, and an empty table names none.
std::string itemName(const JsonValue& items, const std::string& itemId, const std::string& suffix)
{
    const int index = items["dict"][itemId].intOrZero();
    const JsonValue& rows = items["base"]["base"];
    if (index < 0 || static_cast<std::size_t>(index) >= rows.size())
        return std::string();
    return rows[index]["name" + suffix].stringOrEmpty();
}

// Fills the markers of the template of content["id"] in `rows`. A marker is
// "%" and a key: one byte ended by a space, or else running to the next
// "。", or else to the next "，", or else to the end of the template. Every
// marker whose key names a member of the content is replaced by that value;
// any other stays as it is. The inserted values are never searched for
// markers themselves, so a value holding "%" comes out as it went in.
std::string fillTemplate(DatModule* data, const JsonValue& rows, JsonValue& content, bool itemNames)
{
    if (content.holdsString())
        return content.stringOrEmpty();
    // Anything else that is no object names no template.
    if (!content.holdsObject())
        return std::string();
    const std::string suffix = data->getLanguageSuffix();
    const std::string column = "data" + suffix;
    JsonValue& id = content["id"];
    if (id.holdsInt())
        id = std::to_string(id.intOrZero());
    const std::string templateId = id.stringOrEmpty();
    std::string text = templateText(rows, templateId, column);

    long long start = 0;
    for (;;) {
        const long long pos = findFrom(text, "%", start);
        if (pos < 0)
            break;
        long long end = findFrom(text, " ", pos);
        if (end < 0)
            end = static_cast<long long>(text.size());
        if (end - pos >= 3)
            end = findFrom(text, kFullStop, pos);
        if (end - pos >= 3)
            end = findFrom(text, kFullComma, pos);
        const std::size_t keyStart = static_cast<std::size_t>(pos + 1);
        const std::string key =
            end < 0 ? text.substr(keyStart) : text.substr(keyStart, static_cast<std::size_t>(end) - keyStart);

        const JsonValue* value = content.findMember(key);
        if (!value) {
            // No value for this marker: it stays, and the search goes on after it.
            start = pos + 1;
            continue;
        }
        std::string replacement;
        if (value->holdsInt()) {
            replacement = std::to_string(value->intOrZero());
        } else {
            replacement = value->stringOrEmpty();
            if (itemNames && replacement.size() == 6 && templateId == "3")
                replacement = itemName(data->_itemBase, replacement, suffix);
        }
        text.replace(static_cast<std::size_t>(pos), key.size() + 1, replacement);
        start = pos + static_cast<long long>(replacement.size());
    }
    return text;
}

}  // namespace

std::string DatModule::formatMessageText(JsonValue& content)
{
    return fillTemplate(this, static_cast<const JsonValue&>(_message)["base"]["base"], content, true);
}

std::string DatModule::formatBroadcastText(JsonValue& content)
{
    return fillTemplate(this, static_cast<const JsonValue&>(_boardPost)["base"]["base"], content, false);
}

std::string DatModule::getPlayerInfoText(const std::string& id)
{
    return templateText(
        static_cast<const JsonValue&>(_playerInfo)["base"]["base"], id, "data" + _languageSuffix);
}
