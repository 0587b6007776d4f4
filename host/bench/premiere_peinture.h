#pragma once

// For the start-up benchmark: once installed on the application, the first frame of a window (its
// first update handled) prints "peint" on the standard output and quits the application.
void signalerPremierePeinture();
