#pragma once

#include <optional>

#include <QCoroTask>
#include <QString>

#include "platform/values/nombre.h"

class QWidget;
struct AppSessionCaisse;

// The dialogs of the cash-session panel, opened modal on the panel (a panel that goes away closes them
// as cancelled). An amount field reads a comma or a point; a text that is not empty and is not a number
// keeps the dialog open with "Saisissez un montant valide." under the field.

struct ReponseOuverture {
    std::optional<Nombre> fond;
};
// "Ouvrir une session de caisse" ("dialogueOuvertureSession"); none when cancelled.
QCoro::Task<std::optional<ReponseOuverture>>
demanderOuvertureSession(QWidget* parent, bool modeFond, QString fondInitial);

struct ReponseCloture {
    std::optional<Nombre> montantCompte;
    QString commentaire;
};
// "Clôturer la session" ("dialogueClotureSession"); none when cancelled.
QCoro::Task<std::optional<ReponseCloture>>
demanderClotureSession(QWidget* parent, bool modeFond, std::optional<Nombre> attendu, Nombre seuil);
// "Commentaire obligatoire" ("dialogueCommentaireObligatoire"): the trimmed comment, none when cancelled.
QCoro::Task<std::optional<QString>> demanderCommentaireEcart(QWidget* parent);
// "Session clôturée" ("dialogueSessionCloturee") with the stored values and the counted amount.
QCoro::Task<> afficherSessionCloturee(QWidget* parent, AppSessionCaisse session, Nombre compte);

// Whether a discrepancy needs a comment: a threshold above 0 and the discrepancy strictly beyond it.
bool commentaireEcartRequis(Nombre ecart, Nombre seuil);
