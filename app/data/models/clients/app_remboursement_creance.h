#pragma once

#include "app/data/models/achats/app_remboursement_dette.h"

// A repayment of a client's receivable, boutiques/{b}/clients/{c}/remboursements_creance/{id}: the
// fields, defaults, payment modes and labels of a supplier repayment (pdf_url is not read).
using AppRemboursementCreance = AppRemboursementDette;
