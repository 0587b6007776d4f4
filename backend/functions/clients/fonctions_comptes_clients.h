#pragma once

class RegistreFonctions;

// The client accounts' functions: resoudreEmailPourTelephone, callable before sign-in, gives the e-mail
// of the password credential of the client account of a phone number; at most 5 calls per number in 15
// minutes and 30 per caller address in an hour. lierCompteClientAuxFiches creates the signed-in caller's
// comptes_clients/{uid} for its verified phone and links the files under that number to it. For the
// platform's administrators only: rechercherFichesEtComptes, lierFicheManuellement and
// delierFicheManuellement.
void enregistrerFonctionsComptesClients(RegistreFonctions& registre);
