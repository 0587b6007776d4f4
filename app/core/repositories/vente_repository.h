#pragma once

#include <memory>
#include <optional>

#include <QCoroTask>
#include <QList>
#include <QString>

#include "app/core/models/app_ligne_vente.h"
#include "app/data/models/app_paiement.h"
#include "app/data/models/app_repartition_lot.h"
#include "app/data/models/app_vente_resume.h"
#include "platform/values/nombre.h"

class AppDatabase;
class BaseDocuments;

// What the till hands to creerVente.
struct NouvelleVente {
    QString boutiqueId;
    QString auteurId;
    QString employeId;
    std::optional<QString> clientId;
    bool enLigne = true;
    QList<AppLigneVente> lignes;
    QList<AppPaiement> paiements;
    Nombre remiseGlobale;
    bool avecTva = false;
    QString modePrix = QStringLiteral("ht");
    int decimales = 0;
    std::optional<QString> sessionCaisseId; // none when the till mode is libre
    bool livraisonDifferee = false;         // paid now, delivered later
    std::optional<QString> notes;
    bool afficherNotesFacture = true;
    std::optional<Nombre> surplus; // change left as a credit note
};

// The shop's counter sales: lot allocation of sold quantities and the sales' creation. Every
// operation takes the shop id. Stateless.
class VenteRepository final
{
public:
    VenteRepository(BaseDocuments& documents, std::shared_ptr<AppDatabase> database);

    // What the article's stock document holds to take by hand, lot by lot then lot-less by location;
    // empty without a stock document.
    QCoro::Task<QList<AppRepartitionLot>> listerLotsDisponibles(QString articleId, QString boutiqueId) const;
    // The split of quantite by the stock-exit strategy (fefo, fifo, lifo, manuel); empty when the
    // stock cannot cover it all.
    QCoro::Task<QList<AppRepartitionLot>>
    suggererRepartition(QString articleId, QString boutiqueId, Nombre quantite, QString strategie) const;
    // A combination line with a split per stocked component (none for a service; a component not
    // cached is left out). Throws Erreur "Stock insuffisant pour composer "<nom>" — …." when a component
    // cannot be covered.
    QCoro::Task<AppLigneVente> preparerLigneCombinaison(QString articleId,
                                                        QString boutiqueId,
                                                        QList<Carte> composants,
                                                        bool estLocation,
                                                        QString nom,
                                                        Nombre prixUnitaire,
                                                        Nombre qte,
                                                        std::optional<QString> ref,
                                                        Nombre remiseLigne,
                                                        QString strategie,
                                                        bool estForfait = false,
                                                        std::optional<Nombre> nombreSeances = std::nullopt) const;

    // Online: the invoice number from the backend, then the sale, the client's receivable and credit
    // notes and the surplus credit note in one transaction; offline: a provisional number and a queued
    // creation_vente. Throws Erreur with the French message of a refused sale; nothing is written then.
    QCoro::Task<AppResultatCreationVente> creerVente(NouvelleVente vente) const;
    // The key of the shop's open sales list: "ventes/<b>/toutes", or "ventes/<b>/employe:<id>".
    static QString cleListeRest(const QString& boutiqueId, const std::optional<QString>& employeId = std::nullopt);
    // Whether the client is the shop's walk-in client: false without client or document. When the kit
    // cannot answer offline, the client's cached row tells (false without one).
    QCoro::Task<bool> resoudreEstClientDivers(QString boutiqueId, std::optional<QString> clientId) const;

private:
    QCoro::Task<AppResultatCreationVente> creerVenteEnLigne(NouvelleVente vente, Carte document, Nombre reste,
                                                            Nombre montantAvoir) const;
    QCoro::Task<AppResultatCreationVente> creerVenteHorsLigne(NouvelleVente vente, Carte payload) const;
    QCoro::Task<Carte> lireStock(QString articleId, QString boutiqueId) const;

    BaseDocuments& m_documents;
    std::shared_ptr<AppDatabase> m_database;
};
