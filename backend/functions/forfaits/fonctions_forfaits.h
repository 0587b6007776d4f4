#pragma once

class ContexteFonction;
class RegistreFonctions;

// A shop's plan paid in platform credit: choosing a plan or an add-on, renewing now.
void enregistrerFonctionsForfaits(RegistreFonctions& registre);

// Renews one expired shop whose pending plan or automatic renewal allows it, reading the shop again in
// the transaction; a shop that is no longer expired, or lacks the credit, is left as it is.
void appliquerEcheanceForfait(ContexteFonction& contexte, const QString& boutiqueId);
