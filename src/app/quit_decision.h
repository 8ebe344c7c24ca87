#pragma once

namespace tolva {

// Whether the program may quit while pins hold annotations nobody saved.
enum class QuitDecision {
    terminateNow,
    // Ask "Discard annotated pins?"; only "Quit and Discard" quits.
    askToDiscard,
    // Nobody can answer (logout, shutdown, an update): keep the pins in the
    // recovery folder, then quit.
    saveToRecoveryThenTerminate,
};

struct QuitSituation {
    bool anyUnsavedAnnotations = false;
    bool confirmBeforeDiscarding = true;
    bool installingUpdate = false;
    // The user chose Quit in one of our menus.
    bool explicitQuit = false;
};

QuitDecision decideQuit(const QuitSituation& s);

}  // namespace tolva
