#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

// A visit of the tour: what a player does with a panel (opens it by a tap,
// waits for it, looks at it, acts in it: a purchase, a sale, ...; closes
// it), written as named steps taken one after the other, each polled once a
// frame until it is done (the shared steps of visits/VisitSteps.h). A step
// that fails, or is not done within its seconds, ends the visit as failed
// with its reason. A step that finds the player without what the visit
// needs (a new player holds no stack to sell) ends it as skipped with its
// reason, which is no fault. Its line is the tour's action line.
class Visit {
public:
    struct Result {
        enum Kind { kWait, kNext, kFail, kSkip } kind = kWait;
        std::string why;
    };
    static Result wait() { return {Result::kWait, ""}; }
    static Result next() { return {Result::kNext, ""}; }
    static Result fail(std::string why) { return {Result::kFail, std::move(why)}; }
    static Result skip(std::string why) { return {Result::kSkip, std::move(why)}; }

    explicit Visit(std::string what) : m_what(std::move(what)) { }

    // Adds a step: `poll` is called with the seconds since the step began.
    Visit& then(std::string name, std::function<Result(double elapsed)> poll, double seconds);
    // What the action needs of the player, asked before its first step:
    // "" when the player has it, else why the action is skipped.
    Visit& needs(std::function<std::string()> lacking);
    // Ends the action as skipped, before or between its steps.
    void skipWith(std::string why);

    // Polls the step due at `now` (seconds of any clock); true once the
    // action is over, done or failed. An action with no step is done.
    bool poll(double now);

    bool over() const { return m_over; }
    bool failed() const { return m_over && !m_why.empty() && !m_skipped; }
    bool skipped() const { return m_skipped; }
    const std::string& what() const { return m_what; }
    const std::string& why() const { return m_why; }
    // What the action changed, for its line: "coins 10 -> 8".
    void setFigures(std::string figures) { m_figures = std::move(figures); }
    const std::string& figures() const { return m_figures; }

private:
    struct Step {
        std::string name;
        std::function<Result(double)> poll;
        double seconds = 0;
    };
    std::string m_what;
    std::vector<Step> m_steps;
    std::function<std::string()> m_needs;
    std::size_t m_at = 0;
    double m_stepSince = -1;
    bool m_over = false;
    bool m_skipped = false;
    std::string m_why;
    std::string m_figures;
};

// "tour: action ok  <what>: <figures>" or, when `failure` is not empty,
// "tour: action failed  <what>: <failure>"; for a skipped action
// "tour: action skipped  <what>: <why>".
std::string visitLine(const std::string& what, const std::string& figures, const std::string& failure);
std::string visitLine(const Visit& action);

// "<name> <before> -> <after>".
std::string figureChange(const std::string& name, long long before, long long after);
