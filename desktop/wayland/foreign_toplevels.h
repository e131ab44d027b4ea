#pragma once
// The compositor's list of toplevel windows (wlr foreign toplevel
// management) on the main connection: which one is activated, on
// compositors that tell no client what lies under a point.
#include "desktop/window.h"

// Whether the compositor offers the list; it is bound on first use.
bool ForeignToplevelsOffered();
// The activated toplevel once the compositor has finished telling of every
// change so far; unknownWindow when none is activated, several are (one a
// seat) or the list is not offered. Each toplevel keeps its identity until
// it closes; no identity is given twice.
WindowIdentity ActivatedForeignToplevel();
