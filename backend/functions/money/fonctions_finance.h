#pragma once

class RegistreFonctions;

// The treasury: enregistrerMouvementTresorerie records a movement between the till, the bank account
// and the administration, with its cash-session movement and the shop's bank balance, in one
// transaction; lierSortieTresorerieAReception links an unlinked exit to a reception of the shop;
// enregistrerPaiementCharge records a payment under an expense.
void enregistrerFonctionsFinance(RegistreFonctions& registre);
