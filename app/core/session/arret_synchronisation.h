#pragma once

class Ref;

// The reset's "synchronisation" step: stops the mirror of the active shop's collections.
void arreterSynchronisation(const Ref& ref);
