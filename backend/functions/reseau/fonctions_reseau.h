#pragma once

class RegistreFonctions;

// The network actors' functions: information read marker, credit and wallet transfers to a child,
// wallet conversion and withdrawal (an actor's or a shop's), withdrawal decision, actor creation, the
// actor's referral code.
void enregistrerFonctionsReseau(RegistreFonctions& registre);
