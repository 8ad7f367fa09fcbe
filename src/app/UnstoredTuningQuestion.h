#pragma once

#include "machine/tuning/UnstoredTuning.h"

namespace velmora::app {

class CMainFrame;

// Before quitting or leaving the Tuning view with applied but unstored parameters: asks the
// frame's question (Store / leave without storing / Cancel) and acts on the answer. True when
// the user may go on: nothing to ask, stored, or chosen not to store.
bool SettleUnstoredTuning(CMainFrame& frame, machine::Leaving leaving);

} // namespace velmora::app
