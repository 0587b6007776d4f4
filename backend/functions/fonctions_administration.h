#pragma once

class RegistreFonctions;

// The platform operators' functions: pending withdrawals, bonus credit, shop sponsorship and corrective
// withdrawal. Operators are the callers with the supra_admin or admin_delegue claim; the money-moving
// corrections are the super-administrator's.
void enregistrerFonctionsAdministration(RegistreFonctions& registre);
