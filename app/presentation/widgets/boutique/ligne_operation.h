#pragma once

#include <optional>

#include <QCoroTask>
#include <QString>

#include "app/data/local/tables/operations_en_attente_table.h"
#include "platform/state/vue_observatrice.h"

class QVBoxLayout;

// The card of one queued operation: its label ("libelleType"), its state chip ("puceStatut"), its
// creation time ("dateCreation"), the other-account note ("noteAutreCompte"), the conflict note
// ("noteConflit"), and for a failed row its error ("messageErreur") with "Relancer" ("boutonRelancer")
// and "Supprimer" ("boutonSupprimer") as the row's owner allows. A conflicting row is deleted from the
// queue once the conflict of its document is resolved.
class LigneOperation final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LigneOperation)

public:
    LigneOperation(Conteneur& conteneur,
                   OperationsEnAttenteTableData ligne,
                   QString boutiqueId,
                   QWidget* parent = nullptr);

    static QString libelleType(const QString& type);
    // "Créée le dd/MM/yyyy à HH:mm".
    static QString texteCreation(const QDateTime& dateCreation);
    // The row carries a uid that is not the signed-in user's (nobody signed in included).
    static bool estAutreCompte(const OperationsEnAttenteTableData& ligne, const std::optional<QString>& uid);
    // The texts of the deletion dialog.
    static QString texteSuppression(bool autreCompte);

private:
    void construireActions(Lecteur& l);
    void suivreConflit(Lecteur& l, const QString& documentId);
    QCoro::Task<> supprimer(bool autreCompte);

    OperationsEnAttenteTableData m_ligne;
    QString m_boutiqueId;
    QVBoxLayout* m_colonne = nullptr;
    QWidget* m_actions = nullptr;
    bool m_suppressionLancee = false;
};
