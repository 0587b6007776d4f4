#pragma once

// For the start-up benchmark: once installed on the application, the first paint of a window
// prints "peint" on the standard output and quits the application.
void signalerPremierePeinture();
