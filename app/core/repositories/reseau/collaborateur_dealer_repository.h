#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>

#include "app/data/models/reseau/app_collaborateur_dealer.h"

class BaseDocuments;
class Carte;
struct AppBoutiqueRecherchee;

// What the dealer's creation form sends; the repository trims the name, the e-mail and the phone.
struct NouveauCollaborateurDealer {
    QString nom;
    QString email;
    QString motDePasse;
    QString telephone;
    qint64 enveloppeInitiale = 0;
    bool rgpdInforme = false;
};

// A dealer's collaborators: one-time reads through the database client (whose failures pass
// unchanged) and the server functions, whose failures all arrive as CollaborateurDealerException.
// The database client must outlive it.
class CollaborateurDealerRepository final
{
public:
    explicit CollaborateurDealerRepository(BaseDocuments& documents);

    // At most 100, newest first, undated last.
    QCoro::Task<ListeCollaborateursDealer> lister(QString dealerId);
    // The 20 latest changes of the envelope, newest first.
    QCoro::Task<QList<AppLigneHistoriqueEnveloppe>> historique(QString collaborateurId, QString dealerId);

    // The new collaborator's id ("" when the answer names none).
    QCoro::Task<QString> creer(NouveauCollaborateurDealer collaborateur);
    // The status the server answers, else the one asked for.
    QCoro::Task<QString> changerStatut(QString collaborateurId, QString statut);
    // mode "fixer" or "ajouter"; the envelope left.
    QCoro::Task<qint64> modifierEnveloppe(QString collaborateurId, QString mode, qint64 montant);
    QCoro::Task<ResultatDistributionCollaborateur>
    distribuer(QString boutiqueId, QString cleIdempotence, qint64 montant);
    QCoro::Task<QList<AppBoutiqueRecherchee>> rechercherBoutiques(QString terme);

    // The shops of a search answer: the elements of resultats that are maps with a text id.
    static QList<AppBoutiqueRecherchee> boutiquesDepuisReponse(const Carte& reponse);
    // A server failure as shown: the generic text for transport codes and empty messages.
    static CollaborateurDealerException traduire(QString code, QString message);

private:
    static QCoro::Task<Carte> appeler(QString fonction, Carte arguments);

    BaseDocuments& m_documents;
};
