#pragma once

// One content-action source for the whole program: it is defined with the selection reader,
// which makes most of them; the HUD's input field makes the manual ones.
#include "insertion/selection/content_action_source_representation.h"
