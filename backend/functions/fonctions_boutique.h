#pragma once

class RegistreFonctions;

// The shop owner's functions: associerParrainage (the shop's sponsor from a referral code) and
// reinitialiserBoutique (erases the shop's business data). Both are reserved to the shop's owner.
void enregistrerFonctionsBoutique(RegistreFonctions& registre);
