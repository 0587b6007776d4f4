#pragma once

class RegistreFonctions;

// A dealer's collaborators: creation with their login account, status, envelope, and the collaborator's
// distribution of the dealer's credit to a shop within its envelope.
void enregistrerFonctionsCollaborateursDealer(RegistreFonctions& registre);
