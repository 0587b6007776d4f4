#pragma once

class RegistreFonctions;

// The shop owner's functions: associerParrainage and associerBoutiqueDealer (the shop's sponsor from a
// referral code, the latter answering the sponsor's name) and reinitialiserBoutique (erases the shop's
// business data); and resoudreNomParrain (the sponsor's name, for the shop's members).
void enregistrerFonctionsBoutique(RegistreFonctions& registre);
