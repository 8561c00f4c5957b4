/*
 * Runs a visit's steps in order, at most one for each call of poll, until one fails, skips or runs
 * out of time or the last is done. Once over, a visit stays over and keeps its first outcome.
 * visitLine turns that outcome into the tour's line.
 */
#include "app/desktop/roadkit/Visit.h"

#include <cstdio>

Visit& Visit::then(std::string name, std::function<Result(double elapsed)> poll, double seconds)
{
    m_steps.push_back({std::move(name), std::move(poll), seconds});
    return *this;
}

Visit& Visit::needs(std::function<std::string()> lacking)
{
    m_needs = std::move(lacking);
    return *this;
}

void Visit::skipWith(std::string why)
{
    if (m_over)
        return;
    m_why = std::move(why);
    m_skipped = true;
    m_over = true;
}

bool Visit::poll(double now)
{
    if (m_over)
        return true;
    if (m_needs) {
        std::string lacking = m_needs();
        // Cleared once asked, so the question is put on the first poll only.
        m_needs = nullptr;
        if (!lacking.empty()) {
            skipWith(std::move(lacking));
            return true;
        }
    }
    if (m_at >= m_steps.size()) {
        m_over = true;
        return true;
    }
    // A negative value means the step has not begun. Its time starts at its first poll, which
    // therefore sees 0 seconds elapsed; now must not be negative.
    if (m_stepSince < 0)
        m_stepSince = now;
    // A reference into m_steps: a step's poll must not add steps to its own visit, as the vector
    // could move them while one is running.
    const Step& step = m_steps[m_at];
    const double elapsed = now - m_stepSince;
    const Result result = step.poll(elapsed);
    switch (result.kind) {
    case Result::kFail:
        m_why = step.name + ": " + (result.why.empty() ? "failed" : result.why);
        m_over = true;
        break;
    case Result::kSkip:
        m_why = result.why.empty() ? step.name : result.why;
        m_skipped = true;
        m_over = true;
        break;
    case Result::kNext:
        m_stepSince = -1;
        if (++m_at >= m_steps.size())
            m_over = true;
        break;
    case Result::kWait:
        // Checked after the poll, so a step that finishes late still counts. With a limit of 5, a
        // step still waiting at 5 goes on, and at 5.2 it ends as "not within 5 s".
        if (elapsed > step.seconds) {
            char seconds[32];
            std::snprintf(seconds, sizeof seconds, "%g", step.seconds);
            m_why = step.name + ": not within " + seconds + " s";
            m_over = true;
        }
        break;
    }
    return m_over;
}

std::string visitLine(const std::string& what, const std::string& figures, const std::string& failure)
{
    if (!failure.empty())
        return "tour: action failed  " + what + ": " + failure + "\n";
    return "tour: action ok  " + what + ": " + figures + "\n";
}

std::string visitLine(const Visit& action)
{
    if (action.skipped())
        return "tour: action skipped  " + action.what() + ": " + action.why() + "\n";
    // Meant for a visit that is over: failed() is false before that, and the line would read as
    // ok.
    return visitLine(action.what(), action.figures(), action.failed() ? action.why() : std::string());
}

std::string figureChange(const std::string& name, long long before, long long after)
{
    return name + " " + std::to_string(before) + " -> " + std::to_string(after);
}
