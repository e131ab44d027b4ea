#pragma once
// The desktop automation layer: everything the program does to the desktop.
#include "clipboard.h"
#include "console.h"
#include "coord.h"
#include "display_scale.h"
#include "input.h"
#include "screen.h"
#include "shell.h"
#include "wide_text.h"
#include "window.h"
