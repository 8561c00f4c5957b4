#pragma once

// Links between features. A feature may not link another one, so what it
// offers the others (set up a panel it owns, refresh something it shows,
// answer a question) is declared here, one header per feature, as a class
// whose every operation answers "not available": `false`, an empty answer,
// and one log line. The feature derives its own implementation and installs
// it from its registration function, which game/flow calls at start; tests
// install recording ones. A caller always gets a link and carries on when
// the answer is "not available".
class FeatureLink {
public:
    virtual ~FeatureLink() = default;

protected:
    // Logs that `operation` of `feature` was asked for with no link
    // installed; returns false, the answer of an operation that did nothing.
    static bool notAvailable(const char* feature, const char* operation);
};

// The installed link of one feature (not owned), or the class's own
// "not available" answers when none is installed.
template <class Link> class LinkSlot {
public:
    static Link& get()
    {
        static Link absent;
        return s_installed ? *s_installed : absent;
    }
    // Installs `link` (null removes it); the feature keeps it alive.
    static void install(Link* link) { s_installed = link; }
    static bool isInstalled() { return s_installed != nullptr; }

private:
    static inline Link* s_installed = nullptr;
};
