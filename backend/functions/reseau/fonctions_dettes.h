#pragma once

class RegistreFonctions;

// The platform-credit debts of the dealers: credit handed over as a debt, repayments recorded by the
// super-administrator and deductions from the dealer's wallet. Each booked once on its id.
void enregistrerFonctionsDettes(RegistreFonctions& registre);
