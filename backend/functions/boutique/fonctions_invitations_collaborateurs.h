#pragma once

class RegistreFonctions;

// Adding a collaborator to shops by account or by invitation, and the invitations' life
// (invitations_collaborateurs/{id}, backend only):
// - ajouterCollaborateurOuInviter: an unknown e-mail gets an account and an employee record in each
//   listed shop; a known one an invitation per shop where it is not a collaborator yet, listed in
//   invitations_en_attente of every employee record of that account;
// - lireInvitationCollaborateur, accepterInvitationCollaborateur, refuserInvitationCollaborateur: the
//   invited account only (anyone else: NOT_FOUND);
// - annulerInvitationCollaborateur, listerInvitationsBoutique: a caller who manages the shop's
//   collaborators (gerer_employes_permissions of administration_boutique).
// A pending invitation past its expiry (7 days) reads and acts as "expiree". Accepting makes an employee
// record whose rights are the proposed permissions; the shop's members are left as they are.
void enregistrerFonctionsInvitationsCollaborateurs(RegistreFonctions& registre);
