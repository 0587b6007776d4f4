#pragma once

class RegistreFonctions;

// The shop staff's client-account functions: verifierCompteClientParTelephone (the client account of a
// phone number, named only by this shop's file) and lierFicheClientExistant (links a file to an account
// of the same phone). Both need clients.creer_modifier_client (the owner and members hold it).
void enregistrerFonctionsClients(RegistreFonctions& registre);
