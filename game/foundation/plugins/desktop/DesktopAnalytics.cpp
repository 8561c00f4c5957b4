/*
 * Keeps one in-memory list of analytics calls for the whole process, in the order they were
 * recorded. The list is handed out by reference, so a caller sees later recordings too, and must
 * copy what it wants to keep across a clear.
 */
#include "game/foundation/plugins/desktop/DesktopAnalytics.h"

namespace {

std::vector<DesktopAnalytics::Call>& log()
{
    static std::vector<DesktopAnalytics::Call> calls;
    return calls;
}

}  // namespace

void DesktopAnalytics::record(const std::string& service, const std::string& operation,
    std::vector<std::string> arguments, const std::map<std::string, std::string>* attributes)
{
    Call call;
    call.service = service;
    call.operation = operation;
    call.arguments = std::move(arguments);
    // A null pointer leaves hasAttributes false, which tells a call without attributes from one
    // with an empty map.
    if (attributes) {
        call.hasAttributes = true;
        call.attributes = *attributes;
    }
    log().push_back(std::move(call));
}

std::string DesktopAnalytics::Call::describe() const
{
    std::string line = service + " " + operation;
    for (const std::string& argument : arguments)
        line += " [" + argument + "]";
    return line;
}

const std::vector<DesktopAnalytics::Call>& DesktopAnalytics::calls()
{
    return log();
}

void DesktopAnalytics::clear()
{
    log().clear();
}
