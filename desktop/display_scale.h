#pragma once

// Process-wide display scale factor; -1.0 until start-up assigns GetDPIScale().
extern float dpi;
// The factor GetDPIScale detected; 0.0 means none yet. Tests reset it.
extern float cachedScale;

float GetDPIScale();

// Cursor coordinates to scaled coordinates, one axis each.
int dx(int x);
int dy(int y);
// Scaled coordinates back to cursor coordinates.
int lx(int x);
int ly(int y);
