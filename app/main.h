#pragma once

// Entry of the application library; the host passes its arguments, which are ignored.
int lancerTalvo(int argc, char** argv);
