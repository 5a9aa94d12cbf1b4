#pragma once
// The live-value windows under soak. Before every poll the simulator's world is pinned to a new
// random state, so a value shown from an answer to an earlier request would show the old state.

#include "tests/soak/SoakSession.h"

// Frequency, period and converted value against a pinned frequency.
void SoakFrequencyWindow(SoakSession& session, int polls);
// DIN0-DIN7 against pinned inputs.
void SoakInputsWindow(SoakSession& session, int polls);
// The status register against a set status word, clearing it after each good poll.
void SoakStatusRegisterWindow(SoakSession& session, int polls);
// DOUT0-DOUT7 written from random check boxes.
void SoakOutputsWindow(SoakSession& session, int writes);
