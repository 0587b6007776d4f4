#pragma once

class RegistreFonctions;

// The platform operators' functions: pending withdrawals, bonus credit, shop sponsorship, corrective
// withdrawal, money creation and the delegated-administrator right. Operators are the callers with the
// supra_admin or admin_delegue claim; corrections, money creation and the right are the
// super-administrator's.
void enregistrerFonctionsAdministration(RegistreFonctions& registre);
