#pragma once

// The talvo program: the application object with the version metadata, the main window, then the
// application in it (lancerTalvo) with the entry arguments. Gives the exit code.
int lancerHote(int argc, char** argv);
