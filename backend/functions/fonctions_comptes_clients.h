#pragma once

class RegistreFonctions;

// The client accounts' functions: resoudreEmailPourTelephone, callable before sign-in, gives the e-mail
// of the password credential of the client account of a phone number; at most 5 calls per number in 15
// minutes and 30 per caller address in an hour. For the platform's administrators only:
// rechercherFichesEtComptes, lierFicheManuellement and delierFicheManuellement.
void enregistrerFonctionsComptesClients(RegistreFonctions& registre);
