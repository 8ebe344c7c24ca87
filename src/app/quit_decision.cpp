/*
 * Maps the quit situation to an outcome through ordered early returns; an update under way
 * suppresses the discard question.
 */
#include "app/quit_decision.h"

namespace tolva {

QuitDecision decideQuit(const QuitSituation& s) {
    if (!s.anyUnsavedAnnotations) return QuitDecision::terminateNow;
    if (!s.confirmBeforeDiscarding) return QuitDecision::terminateNow;
    if (!s.installingUpdate && s.explicitQuit) return QuitDecision::askToDiscard;
    return QuitDecision::saveToRecoveryThenTerminate;
}

}  // namespace tolva
