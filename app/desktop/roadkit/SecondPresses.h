#pragma once

// One press, one action. A press of the road that sent the server a request
// is pressed again at the same point at once (a double click), and again a
// few frames into the action's reveal while the window is still held;
// neither press again may send anything (what the action's result reads
// once it shows is the action's own). A game that holds the window from
// the press until the action's result is shown takes both presses and does
// nothing with them.
//
// The press at once is made while the window is held or the button pressed
// is still the one a finger meets there: a second press on another control
// that came there (the main form's, under a dialog that closed) would set
// off what the road never meant, and the road could not go on. Such a
// press is not made; with the window free, that a press would reach that
// control is the fault.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/desktop/roadkit/PressWatch.h"

namespace roadkit {

class SecondPresses : public PressWatch {
public:
    // Frames after the press at which it is pressed again, when the window
    // is still held then.
    static constexpr int kRevealFrames = 3;
    // Seconds of the game's clock the check waits for the reveal to end
    // before it counts what went out.
    static constexpr double kRevealSeconds = 10.0;

    // A fault of a press: "<panel>: a second press during the action's
    // reveal sent <request> again", or "<panel>: nothing held the window
    // during the action's reveal (it sent <request>): a second press would
    // reach <other panel>'s button"; and where the road was when it pressed.
    struct Fault {
        std::string place;
        std::string line;
    };

    // Set as the road's press watch while it lives. `place`, when given,
    // says where the road is (the visit under way), read at each press
    // that sends a request.
    explicit SecondPresses(std::function<std::string()> place = nullptr);
    ~SecondPresses();
    SecondPresses(const SecondPresses&) = delete;
    SecondPresses& operator=(const SecondPresses&) = delete;

    // The road's tap: a check under way is counted first (the road moved
    // on); a tap that sends a request begins a check and is pressed again.
    void beforePress(const engine::CCPoint& at) override;
    void afterPress(const engine::CCPoint& at) override;
    // After each frame: the press during the reveal, and the count once the
    // reveal is over.
    void afterFrame();
    // A press's check is under way.
    bool checking() const { return m_checking; }
    // The faults found since they were last taken.
    std::vector<Fault> takeFaults();
    // "presses again: N actions pressed twice at once, M of them again
    // during their reveal; K not pressed again, their button gone", after
    // `prefix`.
    std::string summary(const std::string& prefix = "") const;

private:
    void pressAgain();

    using SentCounts = std::map<std::string, unsigned>;
    std::function<std::string()> m_place;
    SentCounts m_beforeTap;  // what had gone out before the road's last tap
    unsigned int m_tappedButton = 0;  // the id of the button it met, 0 for none
    std::string m_tappedPanel;  // what held that button
    bool m_pressing = false;  // the check's own press under way
    bool m_checking = false;
    engine::CCPoint m_at;
    std::string m_panel;
    std::string m_pressPlace;
    int m_frames = 0;
    double m_since = 0;
    std::vector<Fault> m_faults;
    int m_actions = 0;
    int m_revealPresses = 0;
    int m_buttonsGone = 0;
};

}  // namespace roadkit
